/*
 * Reads the installed version from a program file's version record and the published one from a
 * MariaDB or Firebird database chosen by settings.protocol. It also turns version strings into
 * comparable integers. readPublishedVersion dispatches to one reader, records the client library
 * name, and forces version to "0" whenever error is set. connected tells the caller whether a
 * failure happened while connecting or after it.
 */
#include "updater/VersionCheck.h"

#include <mysql.h>
#include <QFileInfo>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/db/FbDatabase.h"
#include "platform/version/VersionRecord.h"

namespace updater {

namespace {

bool isMariaDb(const QString& protocol) {
    return protocol == QLatin1String("mysql") || protocol == QLatin1String("MariaDB-10");
}

// An empty protocol selects Firebird; both protocol checks are case-sensitive.
bool isFirebird(const QString& protocol) {
    return protocol.isEmpty() || protocol == QLatin1String("firebirdd-2.5");
}

// Deleters let unique_ptr close the connection and the statement on every return path, including
// each fail return. The statement is declared after the connection, so it is closed first.
struct MysqlCloser {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
struct StmtCloser {
    void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};

PublishedVersion readFromMariaDb(const Settings& s, const QString& program) {
    PublishedVersion r;
    std::unique_ptr<MYSQL, MysqlCloser> db(mysql_init(nullptr));
    if (!db) {
        r.error = QStringLiteral("sem memória para a conexão");
        return r;
    }
    // Connect and read waits are limited to 15 seconds each, so an unreachable server cannot hold
    // the blocked window indefinitely.
    const unsigned int timeout = 15;
    mysql_options(db.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(db.get(), MYSQL_OPT_READ_TIMEOUT, &timeout);
    mysql_options(db.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), password = s.password.toUtf8(),
                     database = s.database.toUtf8();
    // An empty host is passed as null, which the client library takes as the local host.
    if (!mysql_real_connect(db.get(), host.isEmpty() ? nullptr : host.constData(), user.constData(),
                            password.constData(), database.constData(), unsigned(s.port), nullptr, 0)) {
        r.error = QString::fromUtf8(mysql_error(db.get()));
        return r;
    }
    // Set before the queries, so a later failure reports connected with an error.
    r.connected = true;
    auto fail = [&](const char* text) {
        r.error = QString::fromUtf8(text);
        return r;
    };
    if (mysql_query(db.get(), "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED") != 0)
        return fail(mysql_error(db.get()));
    std::unique_ptr<MYSQL_STMT, StmtCloser> st(mysql_stmt_init(db.get()));
    if (!st) return fail(mysql_error(db.get()));
    // The program name is bound as a parameter, not spliced into the SQL.
    static const char sql[] = "SELECT versao FROM versoes WHERE executavel = ? LIMIT 1";
    if (mysql_stmt_prepare(st.get(), sql, sizeof sql - 1) != 0) return fail(mysql_stmt_error(st.get()));
    QByteArray name = program.toUtf8();
    unsigned long nameLength = static_cast<unsigned long>(name.size());
    MYSQL_BIND in;
    std::memset(&in, 0, sizeof in);
    in.buffer_type = MYSQL_TYPE_STRING;
    in.buffer = name.data();
    in.buffer_length = nameLength;
    in.length = &nameLength;
    if (mysql_stmt_bind_param(st.get(), &in) != 0 || mysql_stmt_execute(st.get()) != 0)
        return fail(mysql_stmt_error(st.get()));
    // buffer_length is one less than the buffer, so the zero-initialised array always keeps a
    // terminator. Longer values give MYSQL_DATA_TRUNCATED.
    char value[256] = {};
    unsigned long valueLength = 0;
    my_bool isNull = 0;
    MYSQL_BIND out;
    std::memset(&out, 0, sizeof out);
    out.buffer_type = MYSQL_TYPE_STRING;
    out.buffer = value;
    out.buffer_length = sizeof value - 1;
    out.length = &valueLength;
    out.is_null = &isNull;
    if (mysql_stmt_bind_result(st.get(), &out) != 0) return fail(mysql_stmt_error(st.get()));
    // 1 means an error. MYSQL_NO_DATA (no row) leaves version at "0".
    const int fetched = mysql_stmt_fetch(st.get());
    if (fetched == 1) return fail(mysql_stmt_error(st.get()));
    // A value longer than the buffer is no version number: it reads as 0 below.
    if ((fetched == 0 || fetched == MYSQL_DATA_TRUNCATED) && !isNull) {
        // "x" is not a number, so versionNumber turns a truncated value into 0.
        const QString text = fetched == MYSQL_DATA_TRUNCATED
                                 ? QStringLiteral("x")
                                 : QString::fromUtf8(value, qsizetype(valueLength)).trimmed();
        if (!text.isEmpty()) r.version = text;
    }
    return r;
}

// Any platform::db::Error ends up in error; connected stays false only when open itself threw.
PublishedVersion readFromFirebird(const Settings& s, const QString& program) {
    PublishedVersion r;
    try {
        platform::db::Connection connection;
        QString name = s.database;
        // Host "srv", port 3050 and database "/data/x.fdb" give "srv/3050:/data/x.fdb". A port of
        // 0 leaves out the "/3050" part, and an empty host uses the database alone.
        if (!s.host.isEmpty())
            name = s.host + (s.port > 0 ? QLatin1Char('/') + QString::number(s.port) : QString()) +
                   QLatin1Char(':') + s.database;
        connection.setDatabaseName(name);
        connection.setUser(s.user);
        connection.setPassword(s.password);
        connection.open();
        r.connected = true;
        platform::db::Transaction transaction(connection, platform::db::Isolation::ReadCommitted,
                                              QStringLiteral("versoes"));
        {
            platform::db::ReadGuard guard(transaction);
            platform::db::Query query(transaction);
            query.setSql(QStringLiteral("SELECT FIRST 1 versao FROM versoes WHERE executavel = ?"));
            query.setParams({program});
            query.open();
            if (!query.atEnd() && !query.isNull(QStringLiteral("versao"))) {
                const QString text = query.value(QStringLiteral("versao")).toString().trimmed();
                if (!text.isEmpty()) r.version = text;
            }
            query.close();
        }
        connection.close();
    } catch (const platform::db::Error& e) {
        r.error = e.message();
    }
    return r;
}

}  // namespace

// "1.2.3" gives 123 and "-5" gives -5. "+", "1.a" and "2147483648" give 0, but "-2147483648" is
// kept because a negative number's limit is one higher.
qint64 versionNumber(const QString& version) {
    const QString digits = QString(version).remove(QLatin1Char('.'));
    qsizetype i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == QLatin1Char('+') || digits[i] == QLatin1Char('-'))) {
        negative = digits[i] == QLatin1Char('-');
        ++i;
    }
    if (i == digits.size()) return 0;
    qint64 value = 0;
    for (; i < digits.size(); ++i) {
        const QChar c = digits[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
        value = value * 10 + (c.unicode() - '0');
        // Checked after every digit, so value stays near the 32-bit range and value * 10 cannot
        // overflow qint64.
        if (value > qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0)) return 0;
    }
    return negative ? -value : value;
}

QString localVersion(const QString& programFile) {
    // Anything that is not a regular file, such as a folder, counts as missing.
    if (!QFileInfo(programFile).isFile()) return QStringLiteral("0");
    const auto parts = platform::version::readFromFile(programFile);
    return parts ? platform::version::toStringNoBuild(*parts) : QStringLiteral("0");
}

QString clientLibraryFor(const QString& protocol) {
    if (isMariaDb(protocol)) return QStringLiteral("libmariadb.so.3");
    if (isFirebird(protocol)) return QStringLiteral("libfbclient.so.2");
    return QString();
}

// Reading clientLibrary after the dispatch means it is filled even for a failed or unknown
// protocol; for an unknown one it is empty.
PublishedVersion readPublishedVersion(const Settings& settings, const QString& program) {
    PublishedVersion r;
    if (isMariaDb(settings.protocol)) {
        r = readFromMariaDb(settings, program);
    } else if (isFirebird(settings.protocol)) {
        r = readFromFirebird(settings, program);
    } else {
        r.error = QStringLiteral("Protocolo desconhecido: %1").arg(settings.protocol);
    }
    r.clientLibrary = clientLibraryFor(settings.protocol);
    if (!r.error.isEmpty()) r.version = QStringLiteral("0");
    return r;
}

}  // namespace updater
