#include "updater/UpdaterTrace.h"

#include <QDir>
#include <QLocale>

#include "platform/dialogs/Dialogs.h"
#include "platform/log/LogFile.h"

namespace updater {

namespace {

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
    const platform::log::AppendResult r = platform::log::appendToLog(
        folder, traceFilePath(programFolder, when.date()), traceLine(when, text).toLocal8Bit(),
        [](const QString& f) { return QDir().mkdir(f); });
    if (r.folderFailed && !folderWarningShown()) {
        folderWarningShown() = true;
        platform::dialogs::error(QStringLiteral("Não foi possível criar o sub-diretório de log: %1")
                                     .arg(QDir::toNativeSeparators(folder)));
    }
    return r.ok;
}

}  // namespace updater
