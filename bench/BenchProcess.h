#pragma once
// What the screen benchmarks share: the process's memory peaks and a run of
// isql-fb over a script.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <initializer_list>

#include "BenchTiming.h"
#include "support/TestSession.h"

namespace bench {

// kB of a line of /proc/self/status ("VmHWM", "VmRSS").
inline long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray k = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(k)) return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// isql-fb's arguments for a script on a database: quiet, UTF-8.
inline QStringList isqlArgs(const QString& user, const QString& password, const QString& script,
                            const QString& database) {
    return {QStringLiteral("-q"),
            QStringLiteral("-ch"),
            QStringLiteral("UTF8"),
            QStringLiteral("-user"),
            user,
            QStringLiteral("-password"),
            password,
            QStringLiteral("-i"),
            script,
            database};
}

// One run of isql-fb, stdout discarded; false on a failure (its errors in *errors).
inline bool runIsql(const QStringList& args, QByteArray* errors) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("isql-fb"), args);
    if (!p.waitForFinished(-1)) return false;
    *errors = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && errors->trimmed().isEmpty();
}

// isql-fb running one script of SQL on the session's database `runs` times,
// timed; the embedded engine holds its file alone, so the session's
// connection is closed meanwhile. False on a failure (its errors in *errors).
inline bool timeIsql(testing::TestSession& s, const QString& sql, const QString& scriptPath, int runs,
                     Spread* spread, QByteArray* errors) {
    {
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(sql.toUtf8()) < 0) return false;
    }
    const testing::TestDatabase& db = s.installation().db();
    if (!db.target().server) s.dm().close();
    const QStringList args = isqlArgs(db.user(), db.password(), scriptPath, db.name());
    bool ok = true;
    *spread = spreadOfRuns(runs, [&] { ok = runIsql(args, errors) && ok; });
    if (!db.target().server) s.dm().connection.open();
    return ok;
}

// Whether every tool a benchmark compares with is on the PATH (a missing one is told).
inline bool toolsFound(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s not found\n", tool);
            return false;
        }
    return true;
}

// Opens the benchmark's logged-in session on a new database (a failure is told).
inline bool openSession(testing::TestSession& s, const QString& tag) {
    s.open(tag);
    if (!s.loggedIn()) std::fprintf(stderr, "the session could not log in\n");
    return s.loggedIn();
}

}  // namespace bench
