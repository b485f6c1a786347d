/*
 * Writes the trace log. oneLine escapes line breaks so a value stays on its own line, and
 * traceLine assembles a pipe-separated record from them. appendToLog opens, writes and closes the
 * day file once per call. When the folder is missing, it makes it through the caller's callback
 * and tries the open once more. openForAppend creates exclusively, so only a file it made itself
 * gets its mode changed.
 */
#include "platform/log/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/text/DateTimeFormats.h"

namespace platform::log {

namespace {

constexpr mode_t kFolderMode = 0770;
constexpr mode_t kFileMode = 0660;

// Opens the file for appending; a file made now gets the log's mode whatever the umask.
int openForAppend(const QByteArray& path) {
    // With O_EXCL the open fails with EEXIST when the file already exists; the mode passed to open
    // is cut by the umask, hence the fchmod.
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd >= 0) {
        (void)::fchmod(fd, kFileMode);
        return fd;
    }
    if (errno != EEXIST) return -1;
    // The file existed, perhaps made by another process since the first open; its mode is left as
    // it is.
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

}  // namespace

QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
            case u'\r':
                // A CR LF pair is one break.
                if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
                out += QStringLiteral("\\n");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case 0x0B:
            case 0x0C:
            case 0x85:
            case 0x2028:
            case 0x2029:
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
                break;
            default:
                out += QChar(c);
        }
    }
    return out;
}

QString traceLine(const QDateTime& when, const QString& dateFormat, const QString& screen,
                  const QString& text) {
    return QLatin1Char('|') + when.date().toString(dateFormat) + QLatin1Char('|') +
           when.time().toString(text::longTimeFormat()) + QLatin1Char('|') + oneLine(screen) +
           QLatin1Char('|') + oneLine(text) + QStringLiteral("\r\n");
}

AppendResult appendToLog(const QString& folder, const QString& file, const QByteArray& bytes,
                         const std::function<bool(const QString& folder)>& makeFolder) {
    AppendResult r;
    const QByteArray path = QFile::encodeName(file);
    int fd = openForAppend(path);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const bool existed = QFileInfo(folder).isDir();
        // A null makeFolder counts as a failure to make the folder.
        if (!existed && !(makeFolder && makeFolder(folder))) {
            r.folderFailed = true;
            return r;
        }
        if (!existed) (void)::chmod(QFile::encodeName(folder).constData(), kFolderMode);
        fd = openForAppend(path);
    }
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    // Saved before close, which may change errno.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    // A short write with no error of its own is reported as ENOSPC.
    if (written != ssize_t(bytes.size()))
        r.error = written < 0 ? writeError : ENOSPC;
    else if (!closed)
        r.error = errno;
    r.ok = r.error == 0;
    return r;
}

}  // namespace platform::log
