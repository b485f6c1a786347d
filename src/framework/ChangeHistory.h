#pragma once
// The change history of a record kind: every save and every deletion of a
// record writes, inside the same change, one row per changed field (record
// code, date and time, login name, kind of change, field, old and new value)
// into the kind's history table. The table has the columns ID_ALTERACAO,
// CAMPO, <record column>, ID_EMPRESA, DATA_ALTERACAO, USUARIO,
// TIPO_ALTERACAO, VALOR_ANTERIOR and VALOR_NOVO; a generator numbers the
// changes.
//
// What a change writes:
// - insert: one row per non-empty field;
// - update: one row per field whose text changed; formatted texts (RTF) are
//   compared and written as plain text, so a change of formatting alone
//   writes nothing;
// - deletion: with a deletion mark column, one row for the mark ("N" to
//   "S"); without one (the row is deleted), one row per non-empty field with
//   its last value.
// The ids of catalogue fields are written as "id - DESCRIÇÃO", dates day
// first. ID, ID_EMPRESA, USUARIO and DATA_ALTERACAO are not recorded. The
// user and the company are the session's (core/SessionUser.h).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace framework {

// The kinds of change.
inline const QString kHistoryInsert = QStringLiteral("INCLUSÃO");
inline const QString kHistoryUpdate = QStringLiteral("ALTERAÇÃO");
inline const QString kHistoryDelete = QStringLiteral("EXCLUSÃO");

struct HistoryField {
    QString column;
    QString label;      // as on the record screen
    QString catalogue;  // the table whose DESCRICAO names the id; empty when none
    bool richText = false;
};

struct HistoryDescription {
    QString table;               // the history table
    QString generator;           // numbers the changes
    QString recordColumn;        // the history's column of the record code
    QString recordTable;         // the records' table (ID, ID_EMPRESA, title column)
    QString titleColumn;         // what names a record in the history screen
    QString deletionMark;        // the column a deletion marks; empty: the row is deleted
    QList<HistoryField> fields;  // in screen order

    QStringList columns() const;
    QString label(const QString& column) const;
    const HistoryField* field(const QString& column) const;
};

// One save may span transactions (the row, then each formatted text in a
// transaction of its own, written with that text): the calls of one save
// pass the same HistoryChange, whose number and time the first row written
// draws, so that every row of the save shares them.
struct HistoryChange {
    QVariant number;
    QVariant when;
};

// Writes the rows of one change of the record, inside the running change (a
// core::WorkTransaction of the caller; nothing is committed here). before
// and after map column names to values: the stored row before the change
// (empty for an insert) and the row as written; a column missing from after
// was not written. Returns the number of rows written; database errors
// reach the caller.
int RecordChange(const HistoryDescription& history, const QString& code, const QString& kind,
                 const QVariantMap& before, const QVariantMap& after, HistoryChange* change = nullptr);

// Stores one formatted text of a record (its stored form) into its column
// of the history's record table, in a transaction of its own together with
// its history row (old value: `before`), so that a refused text leaves no
// trace of a change. False when the database refused it: nothing of it is
// written, and the caller tells the user.
bool StoreTextWithHistory(const HistoryDescription& history, const QString& code, const QString& column,
                          const QString& text, const QString& kind, const QVariant& before,
                          HistoryChange* change);

}  // namespace framework
