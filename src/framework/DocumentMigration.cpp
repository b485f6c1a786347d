/*
 * Finds the documents of one work-plan item whose stored path lies in a legacy shared folder. It
 * copies each such file into a folder named after the item's code and rewrites the row's path. The
 * rows are read first in one query; then each legacy row is copied and updated in turn, each
 * update in its own transaction. A failure part way through leaves the earlier rows moved and the
 * later ones untouched. The counts and a stop flag are returned in DocumentMigrationResult.
 */
#include "framework/DocumentMigration.h"

#include <QDir>
#include <QFile>
#include <QList>

#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "framework/DocumentPlacing.h"
#include "framework/Session.h"
#include "platform/dialogs/Dialogs.h"

namespace framework {

namespace {

QString legacyRoot(const QString& serverName, const QString& share) {
    return QStringLiteral("\\\\") + serverName + QLatin1Char('\\') + share +
           QStringLiteral("\\DOCS\\QUENTARO\\DOCUMENTOS");
}

// The new folder: the second legacy folder (share DOCS) and the item code.
QString newFolderOf(const QString& serverName, const QString& code) {
    // For server FS and code 42 this gives \\FS\DOCS\QUENTARO\DOCUMENTOS\42, without a trailing
    // backslash.
    return QStringLiteral("\\\\") + serverName + QStringLiteral("\\DOCS\\QUENTARO\\DOCUMENTOS\\") + code;
}

}  // namespace

QStringList legacyDocumentFolders(const QString& serverName) {
    const QString underD = legacyRoot(serverName, QStringLiteral("d"));
    // Directly under the share DOCS: \\SERVER\DOCS\QUENTARO\DOCUMENTOS.
    const QString underDocs =
        QStringLiteral("\\\\") + serverName + QStringLiteral("\\DOCS\\QUENTARO\\DOCUMENTOS");
    // Both endings are listed because folderPart keeps a doubled separator that comes before the
    // file name.
    const QString one = QStringLiteral("\\");
    const QString two = QStringLiteral("\\\\");
    return {underD + one, underD + two, underDocs + one, underDocs + two};
}

QString folderPart(const QString& caminho) {
    const qsizetype last = caminho.lastIndexOf(QLatin1Char('\\'));
    if (last < 0) return QString();
    if (last > 0 && caminho.at(last - 1) == QLatin1Char('\\')) return caminho.left(last + 1);
    return caminho.left(last);
}

bool isLegacyPath(const QString& caminho, const QString& serverName) {
    // With a blank server name no path counts as legacy.
    if (serverName.trimmed().isEmpty()) return false;
    const QString folder = folderPart(caminho);
    if (folder.isEmpty()) return false;
    for (const QString& legacy : legacyDocumentFolders(serverName.trimmed())) {
        if (folder.compare(legacy, Qt::CaseInsensitive) == 0) return true;
        // The path's own separator before the file name counts as the folder's trailing one.
        if ((folder + QLatin1Char('\\')).compare(legacy, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

DocumentMigrationResult migrateLegacyDocuments(Session& session, const QString& itemCode, QWidget* owner) {
    namespace dialogs = platform::dialogs;
    DocumentMigrationResult result;
    const QString code = itemCode.trimmed();
    // The code is bound as the numeric ID_CODIGO and becomes a folder name. If it is not a whole
    // number or not a plain part, the empty result is returned and stopped stays false.
    bool numeric = false;
    code.toLongLong(&numeric);
    if (!numeric || !documents::isPlainPart(code)) return result;
    const documents::FileServer server = documents::fileServerSetting();
    if (!server.configured()) return result;
    // Error reports name the owner screen, or the work-plan screen when none is given.
    const QString frame = owner ? owner->objectName() : QStringLiteral("frmCadPlanoTrabalho");

    struct Row {
        qlonglong id;
        QString caminho;
    };
    // All rows are read and the query is left before any file is copied or any row is updated.
    QList<Row> rows;
    try {
        core::Lookup look;
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT ID, CAMINHO FROM ARQ_DOCUMENTO "
                                       "WHERE ID_EMPRESA = ? AND ID_CODIGO = ? AND ID_TIPO = ?"),
                        {session.user().company, code.toLongLong(), documents::kWorkPlanItem});
        for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1))
            rows.append({core::FieldValue(core::Query1, QStringLiteral("ID")).toLongLong(),
                         core::FieldText(core::Query1, QStringLiteral("CAMINHO"))});
    } catch (const platform::db::Error& e) {
        core::ReportError(owner, frame, core::LastStatement(), e.message());
        result.stopped = true;
        return result;
    }

    // A null data module is not checked here; the first update throws and reports it.
    core::DataModule* dm = session.data ? session.data : core::DataModule::instance();
    for (const Row& row : rows) {
        if (!isLegacyPath(row.caminho, server.name)) continue;
        ++result.legacy;
        // The file name is everything after the last backslash. It is reused unchanged in the new
        // folder.
        const QString fileName = row.caminho.mid(row.caminho.lastIndexOf(QLatin1Char('\\')) + 1);
        const QString newFolder = newFolderOf(server.name, code);
        const QString newPath = newFolder + QLatin1Char('\\') + fileName;
        const std::optional<QString> localOld = documents::localPathOf(row.caminho, server);
        const std::optional<QString> localFolder = documents::localPathOf(newFolder, server);
        bool copied = false;
        // The copy is tried only when both paths map to local paths, the file name is a plain part
        // and the target folder exists or can be created. Otherwise the row fails as an uncopied
        // file.
        if (localOld && localFolder && documents::isPlainPart(fileName) && core::CriaSubDir(*localFolder)) {
            const QString localNew = QDir::toNativeSeparators(QDir::fromNativeSeparators(*localFolder) +
                                                              QLatin1Char('/') + fileName);
            core::WriteTraceValue(QStringLiteral("CopyFile"), *localOld + QStringLiteral(" - ") + localNew);
            // QFile::copy does not overwrite, so a file of the same name already in the target
            // folder counts as a failed copy.
            copied = QFile::copy(*localOld, localNew);
        }
        // The first failure ends the run. Rows updated before it keep their new path, and their
        // copied files stay.
        if (!copied) {
            dialogs::message(QStringLiteral("Não foi possível copiar o arquivo: ") + row.caminho +
                                 QStringLiteral(" para o destino ") + newPath,
                             QStringLiteral("ATENÇÃO"), dialogs::Icon::Information, dialogs::Ok, dialogs::Ok,
                             owner);
            result.stopped = true;
            return result;
        }

        // The new path, in a transaction of its own.
        const QString sql = QStringLiteral("UPDATE ARQ_DOCUMENTO SET CAMINHO = ? WHERE ID = ?");
        try {
            if (!dm) throw platform::db::Error(QStringLiteral("Módulo de dados não criado"));
            platform::db::TransactionGuard tx(dm->snapshotTransaction);
            platform::db::Query q(dm->snapshotTransaction);
            core::WriteTrace(sql);
            q.setSql(sql);
            q.setParams({newPath, row.id});
            q.exec();
            q.close();
            tx.commit();
        } catch (const platform::db::Error& e) {
            core::ReportError(owner, frame, sql, e.message());
            result.stopped = true;
            return result;
        }
        // A row counts as moved only after its update was committed.
        ++result.moved;
    }
    return result;
}

}  // namespace framework
