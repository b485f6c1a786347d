/*
 * Turns the stored and written values of a record into history rows and inserts them into the
 * history table. RecordChange upper-cases both maps and reduces each value to plain text with
 * plainValue. It then builds one Row per changed column, or a single deletion-mark row. One change
 * number and server time are drawn from the generator once per HistoryChange, and each row is
 * written with describe naming catalogue ids. StoreTextWithHistory puts one column update and its
 * RecordChange in a WorkTransaction of their own; passing the same HistoryChange lets rows from
 * separate transactions share the number and time.
 */
#include "framework/ChangeHistory.h"

#include <QDate>
#include <QDateTime>

#include "core/DataAccess.h"
#include "core/MainValues.h"
#include "core/SessionUser.h"
#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichText.h"

namespace framework {

namespace {

using core::SharedQuery;

// Bookkeeping columns that change with every save.
bool isBookkeeping(const QString& column) {
    // Compared against upper-cased keys, so only these exact upper-case names are skipped.
    static const QStringList skip = {QStringLiteral("ID"), QStringLiteral("ID_EMPRESA"),
                                     QStringLiteral("USUARIO"), QStringLiteral("DATA_ALTERACAO")};
    return skip.contains(column);
}

// Callers' maps may use any letter case. RecordChange looks up HistoryField columns with these
// upper-case names, so a field declared in lower case is never found and gets no label, catalogue
// or rich-text handling.
QVariantMap upperKeys(const QVariantMap& m) {
    QVariantMap out;
    for (auto it = m.cbegin(); it != m.cend(); ++it) out.insert(it.key().toUpper(), it.value());
    return out;
}

// A value as the history compares and keeps it (without the catalogue description).
QString plainValue(const HistoryField* field, const QVariant& v) {
    // Invalid and null both give an empty text, so a change from NULL to an empty string compares
    // equal and writes no row.
    if (!v.isValid() || v.isNull()) return {};
    if (field && field->richText) {
        // Trailing blanks left by the conversion are chopped, so two texts that differ only there
        // compare equal.
        QString text = platform::richtext::storedToPlainText(v.toString());
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        return text;
    }
    switch (v.typeId()) {
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        default:
            break;
    }
    // Other types are trimmed, so a value padded with spaces and the same value unpadded compare
    // equal.
    return v.toString().trimmed();
}

// "id - DESCRIÇÃO" for a catalogue id (the id alone when the row is gone).
QString describe(const HistoryField* field, const QString& value) {
    // The value comes back unchanged when there is no field, the field names no catalogue, the
    // value is empty, or (next lines) it is not a whole number.
    if (!field || field->catalogue.isEmpty() || value.isEmpty()) return value;
    bool ok = false;
    const qlonglong id = value.toLongLong(&ok);
    if (!ok) return value;
    // The table name is one of ours, never user input.
    core::OpenQuery(SharedQuery::QProcura,
                    QStringLiteral("SELECT DESCRICAO FROM %1 WHERE ID = ?").arg(field->catalogue), {id});
    // For example, value "12" whose row has DESCRICAO "CAIXA" gives "12 - CAIXA"; a missing row or
    // a blank description gives "12".
    const QString d = core::AtEnd(SharedQuery::QProcura)
                          ? QString()
                          : core::FieldText(SharedQuery::QProcura, QStringLiteral("DESCRICAO"));
    return d.isEmpty() ? value : value + QStringLiteral(" - ") + d;
}

// One column's change as plain texts, before describe adds catalogue descriptions.
struct Row {
    QString column, before, after;
};

}  // namespace

QStringList HistoryDescription::columns() const {
    QStringList l;
    for (const HistoryField& f : fields) l << f.column;
    return l;
}

// Linear search that returns the first match. The pointer points into fields and stays valid only
// while the description and its list are unchanged.
const HistoryField* HistoryDescription::field(const QString& column) const {
    for (const HistoryField& f : fields)
        if (f.column == column) return &f;
    return nullptr;
}

// A column without a declared field is shown by its own name.
QString HistoryDescription::label(const QString& column) const {
    const HistoryField* f = field(column);
    return f ? f->label : column;
}

int RecordChange(const HistoryDescription& history, const QString& code, const QString& kind,
                 const QVariantMap& beforeIn, const QVariantMap& afterIn, HistoryChange* sharedChange) {
    const QVariantMap before = upperKeys(beforeIn);
    const QVariantMap after = upperKeys(afterIn);
    const auto value = [&](const QString& column, const QVariantMap& row) {
        return plainValue(history.field(column), row.value(column));
    };
    QList<Row> rows;
    // For example, before DELETADO NULL and after not given gives one row DELETADO "N" to "S";
    // given values replace the defaults.
    if (kind == kHistoryDelete && !history.deletionMark.isEmpty()) {
        const QString mark = history.deletionMark;
        const QString was = value(mark, before);
        const QString now = value(mark, after);
        rows.append(
            {mark, was.isEmpty() ? QStringLiteral("N") : was, now.isEmpty() ? QStringLiteral("S") : now});
    } else {
        // Known columns in screen order, then any other column given.
        const QVariantMap& given = kind == kHistoryDelete ? before : after;
        QStringList columns = history.columns();
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            if (!columns.contains(it.key())) columns << it.key();
        for (const QString& c : columns) {
            // A column missing from the given map was not written, so it gets no row.
            if (isBookkeeping(c) || !given.contains(c)) continue;
            const QString now = kind == kHistoryDelete ? QString() : value(c, after);
            // An insert compares the new value with empty, so only non-empty fields give rows; a
            // deletion does the same with the old values.
            const QString was = kind == kHistoryInsert ? QString() : value(c, before);
            if (now == was) continue;
            rows.append({c, was, now});
        }
    }
    // Nothing changed: no generator value is drawn and no number is used up.
    if (rows.isEmpty()) return 0;

    // One change number and one server time for every row of the change.
    HistoryChange own;
    HistoryChange& c = sharedChange ? *sharedChange : own;
    // Only the first call with a shared HistoryChange draws; later calls reuse its number and
    // time.
    if (c.number.isNull()) {
        // The generator's name is one of ours, never user input.
        core::OpenQuery(SharedQuery::QProcura,
                        QStringLiteral("SELECT GEN_ID(%1, 1) AS N, CURRENT_TIMESTAMP AS T FROM RDB$DATABASE")
                            .arg(history.generator));
        c.number = core::FieldValue(SharedQuery::QProcura, QStringLiteral("N"));
        c.when = core::FieldValue(SharedQuery::QProcura, QStringLiteral("T"));
    }
    const core::SessionUser& who = core::sessionUser();
    // A blank company is stored as NULL.
    const QVariant company = who.company.trimmed().isEmpty() ? QVariant() : QVariant(who.company.trimmed());
    const QString user = who.login;
    const QString insert =
        QStringLiteral(
            "INSERT INTO %1 (ID_ALTERACAO, CAMPO, %2, ID_EMPRESA, DATA_ALTERACAO, USUARIO, "
            "TIPO_ALTERACAO, VALOR_ANTERIOR, VALOR_NOVO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(history.table, history.recordColumn);
    for (const Row& r : rows) {
        const HistoryField* field = history.field(r.column);
        const QString was = describe(field, r.before);
        const QString now = describe(field, r.after);
        // The record code is stored as an integer; Qt's toLongLong gives 0 for a non-numeric code.
        // Empty texts are stored as NULL.
        core::ExecStatement(
            insert, {c.number, r.column, code.trimmed().toLongLong(), company, c.when, user, kind,
                     was.isEmpty() ? QVariant() : QVariant(was), now.isEmpty() ? QVariant() : QVariant(now)});
    }
    return int(rows.size());
}

bool StoreTextWithHistory(const HistoryDescription& history, const QString& code, const QString& column,
                          const QString& text, const QString& kind, const QVariant& before,
                          HistoryChange* change) {
    try {
        core::WorkTransaction tx;
        // The names are the history's own, never user input.
        core::ExecStatement(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(history.recordTable, column),
            {text, code.trimmed().toLongLong()});
        RecordChange(history, code, kind, {{column, before}}, {{column, text}}, change);
        tx.commit();
    } catch (const platform::db::Error&) {
        return false;
    }
    return true;
}

}  // namespace framework
