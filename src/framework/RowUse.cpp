/*
 * Counts the records of other tables that refer to one row's key, then words the counts as a
 * Portuguese message. rowUses merges the caller's declared references with the database's
 * single-column foreign keys, read from the Firebird system tables. It keeps only columns that
 * exist and runs one COUNT per referring table. rowUseText and inUseMessage only format that list.
 * Every query runs on QProcura, so each replaces the previous result set.
 */
#include "framework/RowUse.h"

#include <QMap>

#include "core/DataAccess.h"

namespace framework {

namespace {

// Wraps the name as a quoted identifier, doubling inner quotes: ab"c becomes "ab""c". Quoted names
// are case-sensitive, which is why rowUses upper-cases them.
QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The single-column foreign keys of the database that refer to the table's
// primary key: referring table and column.
QList<std::pair<QString, QString>> foreignKeysTo(const QString& table) {
    QList<std::pair<QString, QString>> keys;
    // M is the table's primary key and R the foreign keys referring to it. D holds those keys' own
    // constraints and S their index columns. The subquery keeps keys whose index has exactly one
    // segment, so composite keys are left out. TRIM removes the padding of the system tables'
    // names.
    core::OpenQuery(
        core::QProcura,
        QStringLiteral("SELECT TRIM(D.RDB$RELATION_NAME) AS TABELA, TRIM(S.RDB$FIELD_NAME) AS COLUNA "
                       "FROM RDB$RELATION_CONSTRAINTS M "
                       "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONST_NAME_UQ = M.RDB$CONSTRAINT_NAME "
                       "JOIN RDB$RELATION_CONSTRAINTS D ON D.RDB$CONSTRAINT_NAME = R.RDB$CONSTRAINT_NAME "
                       "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = D.RDB$INDEX_NAME "
                       "WHERE M.RDB$RELATION_NAME = ? AND M.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                       "AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS C WHERE C.RDB$INDEX_NAME = "
                       "D.RDB$INDEX_NAME) = 1 ORDER BY 1, 2"),
        {table});
    // All rows are read before returning, as the next query on QProcura replaces them.
    for (; !core::AtEnd(core::QProcura); core::NextRow(core::QProcura))
        keys.append({core::FieldText(core::QProcura, QStringLiteral("TABELA")),
                     core::FieldText(core::QProcura, QStringLiteral("COLUNA"))});
    return keys;
}

// The columns of a table that exist in this database, of the names asked.
QStringList existingColumns(const QString& table, const QStringList& names) {
    QStringList found;
    // The table's fields are listed and filtered here, so the result follows the table's field
    // order, not the order of names.
    core::OpenQuery(core::QProcura,
                    QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) AS COLUNA FROM RDB$RELATION_FIELDS WHERE "
                                   "RDB$RELATION_NAME = ?"),
                    {table});
    for (; !core::AtEnd(core::QProcura); core::NextRow(core::QProcura)) {
        const QString c = core::FieldText(core::QProcura, QStringLiteral("COLUNA"));
        if (names.contains(c)) found << c;
    }
    return found;
}

QString countOf(int n, const QString& singular, const QString& plural) {
    // Only 1 takes the singular: 0 gives "0 registros".
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? singular : plural);
}

}  // namespace

QList<RowUse> rowUses(const QString& table, const QList<RowReference>& known, int id) {
    // Referring table -> its columns, and the words for its records.
    QMap<QString, QStringList> columns;
    QMap<QString, std::pair<QString, QString>> words;
    QStringList order;
    // Merges duplicates, so a column both declared and found as a foreign key is counted once.
    // order keeps declared tables first, then foreign-key tables not yet seen.
    const auto add = [&](const QString& t, const QString& c) {
        if (!order.contains(t)) order << t;
        if (!columns[t].contains(c)) columns[t] << c;
    };
    for (const RowReference& r : known) {
        add(r.table.toUpper(), r.column.toUpper());
        // For a table declared more than once, its last words win.
        words.insert(r.table.toUpper(), {r.singular, r.plural});
    }
    for (const auto& [t, c] : foreignKeysTo(table.toUpper())) add(t, c);

    QList<RowUse> uses;
    for (const QString& t : order) {
        QStringList wanted = columns.value(t);
        // DELETADO is asked along with the columns, so the same query tells whether the table has
        // a deletion mark.
        const QStringList present = existingColumns(t, wanted + QStringList{QStringLiteral("DELETADO")});
        const bool marks = present.contains(QStringLiteral("DELETADO"));
        // Columns this database lacks are dropped, and a table left with none is skipped, so a
        // declared reference to an absent column runs no query.
        wanted.removeIf([&](const QString& c) { return !present.contains(c); });
        if (wanted.isEmpty()) continue;
        QStringList conditions;
        QVariantList params;
        for (const QString& c : wanted) {
            conditions << quoted(c) + QStringLiteral(" = ?");
            // Each ? needs its own value, so id is bound once per column.
            params << id;
        }
        // A row that refers twice (two responsible-person columns) counts once.
        core::OpenQuery(
            core::QProcura,
            QStringLiteral("SELECT COUNT(*) AS REGISTROS, %1 AS MARCADOS FROM %2 WHERE %3")
                .arg(marks ? QStringLiteral("SUM(IIF(DELETADO = 'S', 1, 0))") : QStringLiteral("0"),
                     quoted(t), conditions.join(QStringLiteral(" OR "))),
            params);
        RowUse use;
        // COUNT always yields one row. With no match, the SUM is null and toInt gives 0, and the
        // table is skipped below.
        use.records = core::FieldValue(core::QProcura, QStringLiteral("REGISTROS")).toInt();
        use.marked = core::FieldValue(core::QProcura, QStringLiteral("MARCADOS")).toInt();
        if (use.records == 0) continue;
        const auto w = words.value(t);
        // Undeclared tables are worded by name: "registro da tabela PROJETO".
        use.singular = w.first.isEmpty() ? QStringLiteral("registro da tabela %1").arg(t) : w.first;
        use.plural = w.second.isEmpty() ? QStringLiteral("registros da tabela %1").arg(t) : w.second;
        uses << use;
    }
    return uses;
}

QString rowUseText(const QList<RowUse>& uses) {
    QStringList parts;
    for (const RowUse& u : uses) {
        QString part = countOf(u.records, u.singular, u.plural);
        // Records deleted by a mark are out of the lists, but still there.
        if (u.marked > 0 && u.marked == u.records)
            part += u.records == 1 ? QStringLiteral(" (registro excluído, que continua guardado)")
                                   : QStringLiteral(" (registros excluídos, que continuam guardados)");
        else if (u.marked > 0)
            part += u.marked == 1
                        ? QStringLiteral(" (contando 1 registro excluído, que continua guardado)")
                        : QStringLiteral(" (contando %1 registros excluídos, que continuam guardados)")
                              .arg(u.marked);
        parts << part;
    }
    // No uses gives an empty string, and one use gives that part alone.
    if (parts.size() <= 1) return parts.join(QString());
    const QString last = parts.takeLast();
    // Three parts "a", "b", "c" give "a, b e c".
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
}

QString inUseMessage(const QList<RowUse>& uses) {
    return QStringLiteral(
               "Este registro está em uso e não foi excluído: é usado em %1.\n\n"
               "Para que ele não seja mais oferecido nas listas, desmarque \"Ativo\" e salve.")
        .arg(rowUseText(uses));
}

}  // namespace framework
