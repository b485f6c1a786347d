#include "TraceLog.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>

#include "AppInfo.h"
#include "MainValues.h"
#include "dialogs/Dialogs.h"

namespace core {

namespace {

// One open-append-close per line; the folder is made when it is missing.
bool appendLine(const QString& text) {
    const QDateTime when = now();
    const QByteArray bytes = traceLine(when, mainValues().panel(1), text).toLocal8Bit();
    const QByteArray path = QFile::encodeName(traceFilePath(when.date()));
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        if (!CriaSubDir(traceFolder())) {
            dlg::error(QStringLiteral("Não foi possível criar o sub-diretório de log: %1")
                           .arg(QDir::toNativeSeparators(traceFolder())));
            return false;
        }
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) return false;
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
    return written == ssize_t(bytes.size());
}

}  // namespace

QString traceFolder() {
    return programPath(QStringLiteral("LOGS"));
}

QString traceFilePath(const QDate& day) {
    QDate d = day.isValid() ? day : now().date();
    return QDir(traceFolder())
        .filePath(systemName() + QLatin1Char('_') + d.toString(QStringLiteral("yyyyMMdd")) +
                  QStringLiteral(".log"));
}

QString traceLine(const QDateTime& when, const QString& screen, const QString& text) {
    return QLatin1Char('|') + when.date().toString(shortDateFormat()) + QLatin1Char('|') +
           when.time().toString(longTimeFormat()) + QLatin1Char('|') + screen + QLatin1Char('|') + text +
           QStringLiteral("\r\n");
}

QString traceValueText(const QString& label, const QString& value) {
    return label.leftJustified(50, QLatin1Char(' '), true) + QStringLiteral(": [") + value + QLatin1Char(']');
}

bool WriteTrace(const QString& text) {
    return appendLine(text);
}

bool WriteTraceValue(const QString& label, const QString& value) {
    return appendLine(traceValueText(label, value));
}

bool CriaSubDir(const QString& folder) {
    const QString path = QDir::fromNativeSeparators(folder);
    if (QFileInfo(path).isDir()) return true;
    // Lines about folders are written only when the trace log's own folder exists.
    const bool logReady = QFileInfo(traceFolder()).isDir();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), ec);
    if (!ec && QFileInfo(path).isDir()) {
        if (logReady) WriteTraceValue(QStringLiteral("CriaSubDir - Criando caminho"), folder);
        return true;
    }
    if (logReady) {
        WriteTraceValue(QStringLiteral("CriaSubDir - Erro ao Criar caminho"), folder);
        WriteTraceValue(QStringLiteral("CriaSubDir - Erro ao Criar caminho"),
                        ec ? QString::fromStdString(ec.message()) : QStringLiteral("a pasta não foi criada"));
    }
    return false;
}

}  // namespace core
