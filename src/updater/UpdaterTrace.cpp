#include "updater/UpdaterTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>

#include "platform/dialogs/Dialogs.h"

namespace updater {

namespace {

// Same modes as the main program's log: the installation's users share it.
constexpr mode_t kFolderMode = 0770;
constexpr mode_t kFileMode = 0660;

int openForAppend(const QByteArray& path) {
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd >= 0) {
        (void)::fchmod(fd, kFileMode);
        return fd;
    }
    if (errno != EEXIST) return -1;
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

bool& folderWarningShown() {
    static bool shown = false;
    return shown;
}

}  // namespace

QString traceFilePath(const QString& programFolder, const QDate& day) {
    return QDir(programFolder)
        .filePath(QStringLiteral("LOGS/VELTRANOSIUM_") + day.toString(QStringLiteral("yyyyMMdd")) +
                  QStringLiteral(".log"));
}

QString traceLine(const QDateTime& when, const QString& text) {
    const QLocale locale = QLocale::system();
    return QLatin1Char('|') + locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char('|') +
           locale.toString(when.time(), QLocale::LongFormat) + QLatin1Char('|') +
           QLatin1String(kTraceScreen) + QLatin1Char('|') + text + QStringLiteral("\r\n");
}

bool WriteTrace(const QString& programFolder, const QString& text) {
    const QDateTime when = QDateTime::currentDateTime();
    const QString folder = QDir(programFolder).filePath(QStringLiteral("LOGS"));
    if (!QFileInfo(folder).isDir()) {
        if (!QDir(programFolder).mkdir(QStringLiteral("LOGS"))) {
            if (!folderWarningShown()) {
                folderWarningShown() = true;
                platform::dialogs::error(QStringLiteral("Não foi possível criar o sub-diretório de log: %1")
                                             .arg(QDir::toNativeSeparators(folder)));
            }
            return false;
        }
        (void)::chmod(QFile::encodeName(folder).constData(), kFolderMode);
    }
    const QByteArray bytes = traceLine(when, text).toLocal8Bit();
    const int fd = openForAppend(QFile::encodeName(traceFilePath(programFolder, when.date())));
    if (fd < 0) return false;
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    const bool closed = ::close(fd) == 0;
    return written == ssize_t(bytes.size()) && closed;
}

}  // namespace updater
