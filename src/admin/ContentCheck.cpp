/*
 * Reads every row of every user table once to find damage the engine's own validation lets
 * through. catalogue lists the tables, their columns and primary keys in one read-only snapshot.
 * readExpression turns each text column into a cast to raw bytes, and readEverything passes each
 * text value to textProblem, which looks for control bytes, malformed UTF-8 and RTF whose groups
 * do not close. Every finding goes through one counter that lists the first kListed and counts the
 * rest. Each table is read in its own transaction, so a refused record ends only that table.
 */
#include "admin/ContentCheck.h"

#include <QMap>
#include <QStringDecoder>
#include <QVariant>

#include "platform/db/FbDatabase.h"

namespace admin {

namespace {

using platform::db::Access;
using platform::db::Connection;
using platform::db::Error;
using platform::db::Isolation;
using platform::db::Query;
using platform::db::Transaction;

// How many findings are listed; the rest are counted.
constexpr int kListed = 100;

// The engine's field types and character sets this reads specially.
constexpr int kChar = 14;
constexpr int kVarchar = 37;
constexpr int kBlob = 261;
constexpr int kOctets = 1;
constexpr int kUnicodeFss = 3;
constexpr int kUtf8 = 4;

// Text and TextBlob values are checked by textProblem; Other values are only read, so a failure to
// read them is still found.
enum class Kind { Text, TextBlob, Other };

struct ColumnInfo {
    QString name;
    Kind kind = Kind::Other;
    bool utf8 = false;
    int bytes = 0;  // the stored length of a text column
};

struct TableInfo {
    QStringList key;  // primary-key columns (empty: the row's number is said)
    QList<ColumnInfo> columns;
};

// Double quotes inside the name are doubled, so a"b becomes "a""b".
QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Tables, their columns and primary keys, from the catalogue.
QMap<QString, TableInfo> catalogue(Connection& c) {
    QMap<QString, TableInfo> tables;
    Transaction tr(c, Isolation::Snapshot, QStringLiteral("leitura"));
    tr.start(Access::ReadOnly);
    Query q(tr);
    // Only user tables are listed: system tables, views, relations whose type is not 0 and
    // computed columns are left out, so every column listed is stored.
    q.setSql(QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
        "COALESCE(F.RDB$FIELD_SUB_TYPE, 0), COALESCE(F.RDB$CHARACTER_SET_ID, 0), F.RDB$FIELD_LENGTH "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
        "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
        "AND COALESCE(R.RDB$RELATION_TYPE, 0) = 0 AND F.RDB$COMPUTED_BLR IS NULL "
        "ORDER BY 1, RF.RDB$FIELD_POSITION"));
    for (q.open(); !q.atEnd(); q.next()) {
        ColumnInfo col;
        col.name = q.value(1).toString();
        const int type = q.value(2).toInt(), subType = q.value(3).toInt(), charset = q.value(4).toInt();
        // A CHAR or VARCHAR in the octets set already holds bytes, not text, so it is read as
        // Other.
        if ((type == kVarchar || type == kChar) && charset != kOctets) {
            col.kind = Kind::Text;
            // At least 1, so the cast in readExpression always gets a usable length, even when the
            // stored length is 0.
            col.bytes = std::max(1, q.value(5).toInt());
        } else if (type == kBlob && subType == 1) {
            col.kind = Kind::TextBlob;
        }
        // Set from the character set alone, whatever the kind; textProblem only uses it for Text
        // and TextBlob values.
        col.utf8 = charset == kUtf8 || charset == kUnicodeFss;
        // The ORDER BY puts each table's columns in position order; operator[] makes the table's
        // entry when its first column arrives.
        tables[q.value(0).toString()].columns << col;
    }
    q.setSql(QStringLiteral(
        "SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
        "WHERE RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY 1, S.RDB$FIELD_POSITION"));
    for (q.open(); !q.atEnd(); q.next()) {
        // Keys of tables that the first query left out are ignored; a table with no primary key
        // keeps an empty key.
        auto it = tables.find(q.value(0).toString());
        if (it != tables.end()) it->key << q.value(1).toString();
    }
    q.close();
    tr.commit();
    return tables;
}

// The expression that reads a column: texts as their stored bytes.
QString readExpression(const ColumnInfo& c) {
    switch (c.kind) {
        case Kind::Text:
            // Casting to octets hands back the stored bytes unconverted, so textProblem sees what
            // was written; a 60-byte column NOME is read as CAST("NOME" AS VARCHAR(60) CHARACTER
            // SET OCTETS).
            return QStringLiteral("CAST(%1 AS VARCHAR(%2) CHARACTER SET OCTETS)")
                .arg(quoted(c.name))
                .arg(c.bytes);
        case Kind::TextBlob:
            return QStringLiteral("CAST(%1 AS BLOB SUB_TYPE BINARY)").arg(quoted(c.name));
        case Kind::Other:
            break;
    }
    return quoted(c.name);
}

// Whether the groups of an RTF text open and close in order (escaped braces
// and \binN data skipped).
bool rtfCloses(const QByteArray& b) {
    int depth = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b.at(i);
        if (c == '\\') {
            if (i + 1 < b.size() && (b.at(i + 1) == '{' || b.at(i + 1) == '}' || b.at(i + 1) == '\\')) {
                ++i;
            } else if (b.mid(i + 1, 3) == "bin") {
                qsizetype j = i + 4;
                qint64 n = 0;
                while (j < b.size() && b.at(j) >= '0' && b.at(j) <= '9') n = n * 10 + (b.at(j++) - '0');
                if (j < b.size() && b.at(j) == ' ') ++j;
                i = j + n - 1;
            }
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0) return false;
            // The outermost group has closed, and the text is whole only if nothing but whitespace
            // follows: {\rtf1 {\b x}} gives true, and {\rtf1 x} y gives false.
            if (depth == 0) return b.mid(i + 1).trimmed().isEmpty();
        }
    }
    // The end was reached with a group still open, or with no group at all.
    return false;
}

QString rowName(const TableInfo& t, const QStringList& keyValues, qint64 number) {
    // Falls back to the row's 1-based number in the select when the table has no primary key or
    // when the key values were not all read.
    if (t.key.isEmpty() || keyValues.size() != t.key.size())
        return QStringLiteral("registro nº %1").arg(number);
    QStringList parts;
    for (int i = 0; i < t.key.size(); ++i) parts << t.key.at(i) + QStringLiteral(" = ") + keyValues.at(i);
    return QStringLiteral("registro ") + parts.join(QStringLiteral(", "));
}

}  // namespace

QString textProblem(const QByteArray& raw, bool utf8) {
    // Older formatted texts end with a NUL of the editor that wrote them.
    QByteArray bytes = raw;
    while (bytes.endsWith('\0')) bytes.chop(1);
    for (const char ch : bytes) {
        const auto u = static_cast<unsigned char>(ch);
        // Tab, line feed, vertical tab, form feed and carriage return are allowed; every other
        // byte below 0x20 is a finding.
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\v' && u != '\f')
            return QStringLiteral("bytes de controle no meio do texto (alterado ou apagado)");
    }
    if (utf8) {
        // The engine takes no malformed UTF-8 into these columns: bytes that
        // are not UTF-8 were changed after they were written.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);  // converted here: decode() alone defers it
        Q_UNUSED(text);
        if (decoder.hasError()) return QStringLiteral("bytes que não formam texto (alterados)");
    }
    // Only texts beginning with {\rtf are checked as RTF, and only after the byte checks above
    // have passed.
    if (bytes.startsWith("{\\rtf") && !rtfCloses(bytes))
        return QStringLiteral("texto formatado incompleto (a formatação não se fecha)");
    return {};
}

ContentReport readEverything(Connection& connection, const std::function<void(const QString&)>& progress) {
    ContentReport report;
    // Every finding is counted in unreadable, but only the first kListed are kept as text.
    const auto find = [&report](const QString& text) {
        ++report.unreadable;
        if (report.findings.size() < kListed) report.findings << text;
    };
    // Read before any table, so a failure here leaves the function as a thrown Error rather than
    // as a finding.
    const QMap<QString, TableInfo> tables = catalogue(connection);
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        const QString& table = it.key();
        const TableInfo& info = it.value();
        if (progress) progress(table);
        ++report.tables;
        QStringList expressions;
        // The key columns come first in the select, followed by every column, so column i of
        // info.columns is at value keys + i; a key column is therefore read twice.
        for (const QString& k : info.key) expressions << quoted(k);
        for (const ColumnInfo& c : info.columns) expressions << readExpression(c);
        const int keys = int(info.key.size());
        // Each table has its own transaction: a refused record rolls back only this table's
        // reading, and the loop moves on to the next table.
        Transaction tr(connection, Isolation::Snapshot, QStringLiteral("leitura"));
        QStringList lastKey;
        qint64 number = 0;
        try {
            tr.start(Access::ReadOnly);
            Query q(tr);
            q.setSql(QStringLiteral("SELECT %1 FROM %2")
                         .arg(expressions.join(QStringLiteral(", ")), quoted(table)));
            for (q.open(); !q.atEnd(); q.next()) {
                ++number;
                ++report.rows;
                QStringList keyValues;
                for (int k = 0; k < keys; ++k) keyValues << q.value(k).toString();
                // Kept outside the try so that the catch can name the last row read.
                lastKey = keyValues;
                for (int i = 0; i < info.columns.size(); ++i) {
                    const ColumnInfo& c = info.columns.at(i);
                    QVariant v;
                    try {
                        // A value the engine cannot read becomes a finding for that column, and
                        // the row's other columns are still read.
                        v = q.value(keys + i);
                    } catch (const Error& e) {
                        find(QStringLiteral("tabela %1, %2: a coluna %3 não pode ser lida (Firebird: %4)")
                                 .arg(table, rowName(info, keyValues, number), c.name,
                                      e.message().simplified()));
                        continue;
                    }
                    // Nulls and non-text columns are not counted in texts.
                    if (c.kind == Kind::Other || v.isNull()) continue;
                    ++report.texts;
                    const QString problem = textProblem(v.toByteArray(), c.utf8);
                    if (!problem.isEmpty())
                        find(QStringLiteral("tabela %1, %2: coluna %3 com %4")
                                 .arg(table, rowName(info, keyValues, number), c.name, problem));
                }
            }
            q.close();
            tr.commit();
        } catch (const Error& e) {
            // The rest of the table cannot be read past a record the engine refuses.
            find(QStringLiteral("tabela %1: a leitura parou %2 (Firebird: %3)")
                     .arg(table,
                          number == 0 ? QStringLiteral("no primeiro registro")
                                      : QStringLiteral("depois do %1").arg(rowName(info, lastKey, number)),
                          e.message().simplified()));
            try {
                // Errors from the rollback are swallowed so that the next table is still read.
                if (tr.active()) tr.rollback();
            } catch (const Error&) {
            }
        }
    }
    return report;
}

}  // namespace admin
