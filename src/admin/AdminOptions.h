#pragma once
// Options of the administration commands' command lines.

#include <QStringList>
#include <QTextStream>

#include "platform/db/FbDatabase.h"

namespace admin {

// Value of "--name value" in args; removes both from the list.
inline QString takeOption(QStringList& args, const QString& name, const QString& def = QString()) {
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size()) return def;
    QString v = args.at(i + 1);
    args.remove(i, 2);
    return v;
}

inline bool takeFlag(QStringList& args, const QString& name) {
    return args.removeAll(name) > 0;
}

// The database account of a command: --user (else ISC_USER, else SYSDBA);
// the password from standard input with --password-stdin, else ISC_PASSWORD.
struct Account {
    QString user;
    QString password;
};

inline Account takeAccount(QStringList& args, QTextStream& in) {
    Account a;
    const QString envUser = qEnvironmentVariable("ISC_USER");
    a.user =
        takeOption(args, QStringLiteral("--user"), envUser.isEmpty() ? QStringLiteral("SYSDBA") : envUser);
    const bool fromStdin = takeFlag(args, QStringLiteral("--password-stdin"));
    a.password = fromStdin ? in.readLine() : qEnvironmentVariable("ISC_PASSWORD");
    return a;
}

// Opens the connection to the database `name` with the account. Throws
// platform::db::Error.
inline void openAs(platform::db::Connection& c, const QString& name, const Account& a) {
    c.setDatabaseName(name);
    c.setUser(a.user);
    c.setPassword(a.password);
    c.open();
}

}  // namespace admin
