#include "updater/ProcessCloser.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <optional>

namespace updater {

namespace {

// The start time of a process (field 22 of its stat line) tells a process
// from a later one that got the same id; a zombie counts as ended.
struct Identity {
    pid_t pid = 0;
    QByteArray startTime;
};

std::optional<QByteArray> startTimeIfRunning(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = f.readAll();
    // The command in parentheses may hold blanks: the fields follow its last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is the state (field 3); the start time is field 22.
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") return std::nullopt;
    return fields[19];
}

// The program file a process runs, as the system resolved it when the
// process started (a file replaced or removed since keeps its old path).
QString programFileOf(pid_t pid) {
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
    return exe;
}

// A program file's path as /proc shows it: links resolved. A missing file
// (removed while its copies run) keeps its name in the resolved folder.
QString resolvedProgramFile(const QString& programFile) {
    const QFileInfo info(programFile);
    const QString resolved = info.canonicalFilePath();
    if (!resolved.isEmpty()) return resolved;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

bool ours(pid_t pid) {
    if (::geteuid() == 0) return true;
    struct stat st;
    const QByteArray path = QStringLiteral("/proc/%1").arg(pid).toLatin1();
    return ::stat(path.constData(), &st) == 0 && st.st_uid == ::geteuid();
}

}  // namespace

QList<pid_t> findProcesses(const QString& programFile) {
    QList<pid_t> found;
    const QString wanted = resolvedProgramFile(programFile);
    if (wanted.isEmpty()) return found;
    const pid_t self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (!ok || pid <= 0 || pid == self || !ours(pid)) continue;
        if (programFileOf(pid) != wanted) continue;
        if (!startTimeIfRunning(pid)) continue;
        found.append(pid);
    }
    return found;
}

int closeProcesses(const QString& programFile, int graceMs) {
    QList<Identity> running;
    for (pid_t pid : findProcesses(programFile)) {
        const auto start = startTimeIfRunning(pid);
        if (!start) continue;
        // A process we may not signal is left running.
        if (::kill(pid, SIGTERM) == 0) running.append({pid, *start});
    }
    const int count = int(running.size());
    auto stillRunning = [](const Identity& p) { return startTimeIfRunning(p.pid) == p.startTime; };
    QDeadlineTimer deadline(graceMs);
    while (!running.isEmpty()) {
        running.removeIf([&](const Identity& p) { return !stillRunning(p); });
        if (running.isEmpty() || deadline.hasExpired()) break;
        QThread::msleep(20);
    }
    for (const Identity& p : running)
        if (stillRunning(p)) (void)::kill(p.pid, SIGKILL);
    // Wait briefly until the killed ones are gone, so their files are free.
    QDeadlineTimer killed(2000);
    while (!running.isEmpty() && !killed.hasExpired()) {
        running.removeIf([&](const Identity& p) { return !stillRunning(p); });
        if (!running.isEmpty()) QThread::msleep(10);
    }
    return count;
}

}  // namespace updater
