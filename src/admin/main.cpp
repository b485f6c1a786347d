// veltra-admin: creates databases and installations, protects passwords.

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "AdminCommands.h"
#include "db/FbDatabase.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream in(stdin), out(stdout), err(stderr);
    QStringList args = app.arguments();
    args.removeFirst();
    int rc = admin::run(args, in, out, err);
    out.flush();
    err.flush();
    fbdb::shutdown();
    return rc;
}
