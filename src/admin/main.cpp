// veltra-admin: creates databases and installations, protects passwords.

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "admin/AdminCommands.h"
#include "platform/db/FbDatabase.h"

int main(int argc, char** argv) {
    // No windows: formatted texts are laid out off screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream in(stdin), out(stdout), err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    QStringList args = app.arguments();
    args.removeFirst();
    int rc = admin::run(args, in, out, err);
    out.flush();
    err.flush();
    platform::db::shutdown();
    return rc;
}
