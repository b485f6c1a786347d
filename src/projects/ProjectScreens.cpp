/*
 * Registers the project subsystem's screens with the screen registry: four entries whose factories
 * build the record, list, report and history screens, plus the status catalogue, which is
 * described only by data. Each entry ties a class key and an object name to the menu or toolbar
 * commands that open it. The main window runs Modal entries as dialogs through ShowModalScreen and
 * opens Child entries as sub-windows of its MDI area.
 */
#include "projects/ProjectScreens.h"

#include "framework/CatalogueScreen.h"
#include "framework/ScreenRegistry.h"
#include "projects/ProjectHistoryScreen.h"
#include "projects/ProjectListScreen.h"
#include "projects/ProjectRecordScreen.h"
#include "projects/ProjectReportScreen.h"

namespace projects {

using framework::ScreenKind;

// Describes the status catalogue by table, id generator and permission group. usedBy names
// PROJETO.ID_STATUS as the column that refers to this table, together with two words for the
// referring records. The commands list ties it to the "Status de Projetos" menu item.
framework::CatalogueSpec statusCatalogue() {
    return {.key = QStringLiteral("TfrmCadStatusProjetos"),
            .objectName = QStringLiteral("frmCadStatusProjetos"),
            .commands = {QStringLiteral("mnuStatusProjetos")},
            .permissionGroup = QStringLiteral("Cadastro de Status"),
            .title = QStringLiteral("CADASTRO DE STATUS PROJETOS"),
            .table = QStringLiteral("STATUS_PROJETO"),
            .generator = QStringLiteral("GEN_STATUS_PROJETO_ID"),
            .usedBy = {{QStringLiteral("PROJETO"), QStringLiteral("ID_STATUS"), QStringLiteral("projeto"),
                        QStringLiteral("projetos")}},
            .searchKind = 102};
}

void registerScreens(framework::ScreenRegistry& registry) {
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmCadProjeto"),
         .objectName = QStringLiteral("frmCadProjeto"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuProjetos")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             return new ProjectRecordScreen(session, parent);
         }},
        {.key = QStringLiteral("TfrmListaProjetos"),
         .objectName = QStringLiteral("frmListaProjetos"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("btProjetos"), QStringLiteral("mnuConsultaProjetos")},
         .factory = [](framework::Session& session, QWidget*) -> QWidget* {
             // The parent is ignored. OpenChildScreen passes nullptr anyway, and the MDI area
             // adopts the widget when it is added as a sub-window.
             return new ProjectListScreen(session);
         }},
        {.key = QStringLiteral("TfrmRelProjetos"),
         .objectName = QStringLiteral("frmRelProjetos"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelProjetos")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // ShowModalScreen passes the main window as parent and returns -1 without showing
             // anything unless the widget is a QDialog.
             return new ProjectReportScreen(session, parent);
         }},
        // Reached from the project record's "Histórico".
        {.key = QStringLiteral("TfrmAudCadProjeto"),
         .objectName = QStringLiteral("frmAudCadProjeto"),
         .kind = ScreenKind::Child,
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // With no commands, no menu item or toolbar button is bound to this entry; it opens
             // only by its key.
             return new ProjectHistoryScreen(session, parent);
         }},
    };
    // The four screens are added first, then the catalogue's entry built from its spec.
    for (const framework::ScreenEntry& e : screens) registry.add(e);
    registry.add(statusCatalogue().entry());
}

}  // namespace projects
