#pragma once
// Splits an SQL script (the form isql reads) into single statements:
// statements end with the current terminator (";" unless "SET TERM x ;"
// changes it), comments ("--" and "/* */") and quoted texts are respected.
// "COMMIT" and "SET ..." commands of the tool are not returned as statements.

#include <QString>
#include <QStringList>

namespace platform::db {

QStringList splitScript(const QString& script);

}  // namespace platform::db
