/*
 * Scans the script one character at a time, collecting the text of a statement in current and
 * handing it to flush whenever the terminator appears outside a quote or comment. flush trims the
 * text, applies SET TERM, drops the tool's commands and appends the rest. Line comments are
 * dropped, while block comments and quoted texts are copied whole, so a terminator inside them
 * never ends a statement.
 */
#include "platform/db/SqlScript.h"

#include <QRegularExpression>

namespace platform::db {

QStringList splitScript(const QString& script) {
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;

    // Captures term by reference, so a SET TERM seen here changes what the loop matches next. For
    // example, "SET TERM ^ ;" reaches flush as "SET TERM ^" and sets term to "^"; a later "SET
    // TERM ; ^" reaches it as "SET TERM ;" and restores ";".
    auto flush = [&](const QString& stmt) {
        QString s = stmt.trimmed();
        if (s.isEmpty()) return;
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        static const QRegularExpression tool(
            QStringLiteral("^(COMMIT(\\s+WORK)?|SET\\s+\\w+.*)$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        // SET GENERATOR and SET STATISTICS are kept as statements even though the pattern matches
        // them.
        if (tool.match(s).hasMatch() && !s.startsWith(QLatin1String("SET GENERATOR"), Qt::CaseInsensitive) &&
            !s.startsWith(QLatin1String("SET STATISTICS"), Qt::CaseInsensitive))
            return;
        out.append(s);
    };

    while (i < n) {
        QChar c = script.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n')) ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            qsizetype stop = end < 0 ? n : end + 2;
            current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            // A doubled quote is part of the text; without a closing quote the text runs to the
            // end of the script.
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            qsizetype stop = std::min(n, j + 1);
            current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (script.mid(i, term.size()) == term) {
            flush(current);
            current.clear();
            i += term.size();
            continue;
        }
        current += c;
        ++i;
    }
    flush(current);
    return out;
}

}  // namespace platform::db
