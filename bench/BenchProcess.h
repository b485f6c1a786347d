#pragma once
// What the screen benchmarks share: the process's memory peaks and a run of
// isql-fb over a script.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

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

}  // namespace bench
