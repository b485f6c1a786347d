#pragma once
// Where the rows of other tables use a row: before a catalogue row is deleted
// the screen counts the records that refer to it and, where there are any,
// says so in the user's words ("usado em 3 itens do plano de trabalho") and
// keeps the row, instead of letting the database refuse the delete.
//
// The referring columns are the database's foreign keys to the table's key
// and the columns a catalogue declares as referring to it (so that a
// database whose keys were never declared is counted the same). A referring
// table with a deletion mark (DELETADO) counts its marked rows apart: they
// are out of the lists but still hold the row.

#include <QList>
#include <QString>

namespace framework {

// A column of another table that holds the key of a row, with the words for
// that table's records.
struct RowReference {
    QString table;
    QString column;
    QString singular;  // "item do plano de trabalho"
    QString plural;    // "itens do plano de trabalho"
};

// The records of one table that use a row.
struct RowUse {
    QString singular;
    QString plural;
    int records = 0;  // every referring record, marked deleted or not
    int marked = 0;   // of them, the ones marked deleted
};

// The uses of the row of table with key id; empty when nothing refers to it.
// Reads on QProcura inside the caller's look-up.
QList<RowUse> rowUses(const QString& table, const QList<RowReference>& known, int id);

// The uses in words: "3 itens do plano de trabalho e 1 projeto".
QString rowUseText(const QList<RowUse>& uses);

// The message of a delete refused because the row is in use.
QString inUseMessage(const QList<RowUse>& uses);

}  // namespace framework
