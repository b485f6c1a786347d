/*
 * Writes a report sheet to the export folder, first as a legacy stream and then as an .xlsx
 * workbook. Each path and each cut cell goes to the trace log, and the user is told through
 * message boxes. exportFolder() uses the DIR_ARQUIVOS parameter only when it is an absolute,
 * non-network path, and otherwise defaultExportFolder(). exportSheet() checks for data, creates
 * the folder and writes the legacy file first, stopping there if that fails.
 */
#include "framework/SheetExport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/DataAccess.h"
#include "core/TraceLog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/sheet/LegacySheet.h"
#include "platform/sheet/XlsxSheet.h"

namespace framework {

namespace {

const QString kNoData = QStringLiteral("ATENÇÃO : Não existem dados para serem exportados.");
const QString kSaving = QStringLiteral("Salvando o arquivo");
const QString kErrorCaption = QStringLiteral("Erro ao salvar arquivo excel");

QString created(const QString& path) {
    return QStringLiteral("Arquivo ") + path + QStringLiteral(", criado com sucesso!");
}

// Each failure goes both to the trace log and to an error box under the same caption.
void failed(QWidget* owner, const QString& error) {
    core::WriteTraceValue(kErrorCaption, error);
    platform::dialogs::error(error, kErrorCaption, owner);
}

// Cells cut to fit their format, one value line each.
void traceCuts(const QString& path, const QList<platform::sheet::CellRef>& cut) {
    // Row and column are written one higher, so a CellRef of row 0, column 2 reads "linha 1 coluna
    // 3".
    for (const platform::sheet::CellRef& c : cut)
        core::WriteTraceValue(
            QStringLiteral("Texto cortado para caber na célula"),
            QStringLiteral("%1 linha %2 coluna %3").arg(path).arg(c.row + 1).arg(c.column + 1));
}

}  // namespace

QString defaultExportFolder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When the platform reports no documents location, the home folder is used.
    if (documents.isEmpty()) documents = QDir::homePath();
    return QDir::toNativeSeparators(QDir(documents).filePath(QStringLiteral("QUENTARO")));
}

QString exportFolder() {
    QString folder = core::ReadParameter(QStringLiteral("DIR_ARQUIVOS")).trimmed();
    // Backslashes become slashes so that a path such as \\server\share turns into //server/share
    // and is caught by the prefix test below.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A drive-letter, network or relative path names no folder of this
    // workstation: the exports go to the default folder.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || folder.startsWith(QStringLiteral("//")))
        return defaultExportFolder();
    // cleanPath drops "." and ".." parts and doubled separators before native separators are
    // restored.
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

ExportOutcome exportSheet(QWidget* owner, const platform::sheet::Sheet& sheet, const QString& fileName,
                          const platform::sheet::Sheet* xlsxSheet) {
    const QString folder = exportFolder();
    if (!sheet.hasData()) {
        platform::dialogs::warning(kNoData, QString(), owner);
        return ExportOutcome::NoData;
    }
    const QDir dir(QDir::fromNativeSeparators(folder));
    const QString legacyPath = QDir::toNativeSeparators(dir.filePath(fileName));
    // completeBaseName keeps every dot but the last, so "AGENDA.xls" gives "AGENDA.xlsx" and
    // "A.B.xls" gives "A.B.xlsx".
    const QString xlsxPath = QDir::toNativeSeparators(
        dir.filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".xlsx")));
    // A false result here ends the export before either file is tried.
    if (!core::CriaSubDir(folder)) {
        failed(owner, QStringLiteral("Não foi possível criar a pasta %1").arg(folder));
        return ExportOutcome::Failed;
    }

    core::WriteTraceValue(kSaving, legacyPath);
    const platform::sheet::WriteResult legacy = platform::sheet::writeLegacySheet(sheet, legacyPath);
    if (!legacy) {
        failed(owner, legacy.error);
        return ExportOutcome::Failed;
    }
    traceCuts(legacyPath, legacy.cut);

    core::WriteTraceValue(kSaving, xlsxPath);
    // The separate xlsxSheet is used when given; otherwise the same sheet goes into both files.
    const platform::sheet::WriteResult xlsx =
        platform::sheet::writeXlsx(xlsxSheet ? *xlsxSheet : sheet, xlsxPath);
    traceCuts(xlsxPath, xlsx.cut);
    // The information box is shown even when the .xlsx failed, naming only the legacy file. The
    // error box follows it.
    QString told = created(legacyPath);
    if (xlsx) told += QLatin1Char('\n') + created(xlsxPath);
    platform::dialogs::information(told, QString(), owner);
    if (!xlsx) {
        // Failed is returned although the legacy file has already been written.
        failed(owner, xlsx.error);
        return ExportOutcome::Failed;
    }
    return ExportOutcome::Saved;
}

}  // namespace framework
