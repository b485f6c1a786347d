#include "TraceLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <filesystem>

#include "AppInfo.h"
#include "MainValues.h"
#include "dialogs/Dialogs.h"

namespace core {

namespace {

bool appendLine(const QString& text) {
    if (!CriaSubDir(traceFolder())) {
        dlg::error(QStringLiteral("Não foi possível criar o sub-diretório de log: %1")
                       .arg(QDir::toNativeSeparators(traceFolder())));
        return false;
    }
    const QDateTime when = now();
    QString line = traceLine(when, mainValues().panel(1), text);
    QStringEncoder enc(QStringConverter::System);
    QByteArray bytes = enc.encode(line);
    QFile f(traceFilePath(when.date()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
}

}  // namespace

QString traceFolder() { return programPath(QStringLiteral("LOGS")); }

QString traceFilePath(const QDate& day) {
    QDate d = day.isValid() ? day : now().date();
    return QDir(traceFolder()).filePath(systemName() + QLatin1Char('_') + d.toString(QStringLiteral("yyyyMMdd")) +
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

bool WriteTrace(const QString& text) { return appendLine(text); }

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
