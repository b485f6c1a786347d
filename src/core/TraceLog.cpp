#include "core/TraceLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <filesystem>

#include "core/AppInfo.h"
#include "core/MainValues.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/log/LogFile.h"

namespace core {

namespace {

// Trace folders whose trouble the user has been told of in this run.
QSet<QString>& warnedFolders() {
    static QSet<QString> s;
    return s;
}

// Tells the user once per run and folder that lines cannot be written; later
// lines are dropped without a word. The box waits for the event loop: a line
// is often written in the middle of a change, and no box may show while a
// transaction is held.
void warnOnce(const QString& text) {
    if (warnedFolders().contains(traceFolder())) return;
    warnedFolders().insert(traceFolder());
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [text] { platform::dialogs::error(text); }, Qt::QueuedConnection);
    else
        platform::dialogs::error(text);
}

// One open-append-close per line; the folder is made when it is missing.
bool appendLine(const QString& text) {
    const QDateTime when = now();
    const QByteArray bytes = traceLine(when, mainValues().panel(1), text).toLocal8Bit();
    const QString path = traceFilePath(when.date());
    const platform::log::AppendResult r = platform::log::appendToLog(traceFolder(), path, bytes, CriaSubDir);
    if (r.ok) return true;
    if (r.folderFailed)
        warnOnce(QStringLiteral("Não foi possível criar o sub-diretório de log: %1")
                     .arg(QDir::toNativeSeparators(traceFolder())));
    else
        warnOnce(QStringLiteral("Não foi possível gravar no arquivo de log %1: %2")
                     .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(r.error))));
    return false;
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
    return platform::log::traceLine(when, shortDateFormat(), screen, text);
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
