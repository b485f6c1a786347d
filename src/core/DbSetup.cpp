/*
 * Reads the schema and seed SQL scripts from the program's resources and splits them into
 * statements, which are then run against a new or empty database. schemaVersion scans the seed
 * statements for the VERSAO_BANCO kind-1 insert and takes its quoted number. fillDatabase opens a
 * connection of its own with one transaction and commits after each statement.
 */
#include "core/DbSetup.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/db/FbDatabase.h"
#include "platform/db/SqlScript.h"

namespace core {

namespace {

QString resourceText(const QString& name) {
    QFile f(QStringLiteral(":/db/") + name);
    // A missing resource throws the same db Error type as a failed statement, so callers handle a
    // single exception type.
    if (!f.open(QIODevice::ReadOnly))
        throw platform::db::Error(QStringLiteral("Script %1 ausente do programa").arg(name));
    return QString::fromUtf8(f.readAll());
}

}  // namespace

QStringList schemaStatements() {
    return platform::db::splitScript(resourceText(QStringLiteral("schema.sql")));
}

QStringList seedStatements() {
    return platform::db::splitScript(resourceText(QStringLiteral("seed.sql")));
}

int schemaVersion() {
    static const QRegularExpression row(
        QStringLiteral("INSERT INTO VERSAO_BANCO\\s*\\(TIPO, DESCRICAO, "
                       "VALOR\\)\\s*VALUES\\s*\\(1,\\s*'[^']*',\\s*'(\\d+)'\\)"));
    for (const QString& s : seedStatements()) {
        auto m = row.match(s);
        // The first matching statement decides: for example, "VALUES (1, 'x', '42')" gives 42.
        // With no match the result is 0.
        if (m.hasMatch()) return m.captured(1).toInt();
    }
    return 0;
}

void createDatabase(const QString& name, const QString& user, const QString& password) {
    platform::db::Connection::createDatabase(name, user, password);
    fillDatabase(name, user, password);
}

void fillDatabase(const QString& name, const QString& user, const QString& password) {
    platform::db::Connection con;
    con.setDatabaseName(name);
    con.setUser(user);
    con.setPassword(password);
    con.open();
    platform::db::Transaction tr(con, platform::db::Isolation::ReadCommitted, QStringLiteral("setup"));
    platform::db::Query q(tr);
    // Each statement is committed on its own: later statements use the
    // objects earlier ones created.
    for (const QStringList& part : {schemaStatements(), seedStatements()}) {
        for (const QString& stmt : part) {
            q.setSql(stmt);
            try {
                q.exec();
                q.close();
                tr.commit();
            } catch (const platform::db::Error& e) {
                if (tr.active()) tr.rollback();
                // The rethrown error keeps the server's SQL and GDS codes and appends the failing
                // statement on a new line.
                throw platform::db::Error(e.message() + QStringLiteral("\n") + stmt, e.sqlCode(),
                                          e.gdsCode());
            }
        }
    }
    con.close();
}

}  // namespace core
