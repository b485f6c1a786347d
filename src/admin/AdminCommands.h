#pragma once
// Commands of the administration program, kept apart from main() so that
// tests can run them.

#include <QStringList>
#include <QTextStream>

namespace admin {

// Runs one command line (without the program name). Returns the exit code.
int run(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);

QString usage();

}  // namespace admin
