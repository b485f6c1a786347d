#pragma once
// Creating an installation's database: an empty Firebird database (UTF8,
// dialect 3) with the schema and the seed rows shipped in db/.

#include <QString>
#include <QStringList>

namespace core {

// The statements of the schema and of the seed rows, in order.
QStringList schemaStatements();
QStringList seedStatements();

// The database version a new database starts at (the kind-1 row of VERSAO_BANCO).
int schemaVersion();

// Creates the database and fills it. Throws platform::db::Error.
void createDatabase(const QString& name, const QString& user, const QString& password);
// Fills an empty database with the schema and the seed rows, as `user` (who
// owns what is made). Each statement is committed on its own; a failure
// names its statement. Throws platform::db::Error.
void fillDatabase(const QString& name, const QString& user, const QString& password);

}  // namespace core
