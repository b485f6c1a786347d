/*
 * Appends timestamped lines to a trace file for each day in the LOGS folder of the program folder.
 * WriteTrace builds the line and the path, then lets appendToLog create LOGS if needed and append.
 * On failure it shows an error dialog only the first time for that folder in this run; later
 * failures just return false.
 */
#include "updater/UpdaterTrace.h"

#include <QDir>
#include <QSet>

#include "platform/dialogs/Dialogs.h"
#include "platform/log/LogFile.h"
#include "platform/text/DateTimeFormats.h"
#include "updater/SystemReason.h"

namespace updater {

namespace {

// Trace folders whose trouble the user has been told of in this run.
QSet<QString>& warnedFolders() {
    static QSet<QString> s;
    return s;
}

}  // namespace

QString traceFilePath(const QString& programFolder, const QDate& day) {
    return QDir(programFolder)
        .filePath(QStringLiteral("LOGS/VELTRANOSIUM_") + day.toString(QStringLiteral("yyyyMMdd")) +
                  QStringLiteral(".log"));
}

QString traceLine(const QDateTime& when, const QString& text) {
    return platform::log::traceLine(when, platform::text::dayFirstDateFormat(), QLatin1String(kTraceScreen),
                                    text);
}

bool WriteTrace(const QString& programFolder, const QString& text) {
    const QDateTime when = QDateTime::currentDateTime();
    const QString folder = QDir(programFolder).filePath(QStringLiteral("LOGS"));
    const QString file = traceFilePath(programFolder, when.date());
    const platform::log::AppendResult r = platform::log::appendToLog(
        folder, file, traceLine(when, text).toLocal8Bit(), [](const QString& f) { return QDir().mkdir(f); });
    // A folder already in the set is not warned about again. The set is never emptied, so each
    // folder gets at most one warning per run.
    if (r.ok || warnedFolders().contains(folder)) return r.ok;
    warnedFolders().insert(folder);
    if (r.folderFailed)
        platform::dialogs::error(QStringLiteral("Não foi possível criar o sub-diretório de log: %1")
                                     .arg(QDir::toNativeSeparators(folder)));
    else
        platform::dialogs::error(QStringLiteral("Não foi possível gravar no arquivo de log %1: %2")
                                     .arg(QDir::toNativeSeparators(file), systemReason(r.error)));
    return false;
}

}  // namespace updater
