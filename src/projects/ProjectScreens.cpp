#include "projects/ProjectScreens.h"

#include "framework/CatalogueScreen.h"
#include "framework/ScreenRegistry.h"

namespace projects {

using framework::ScreenKind;

framework::CatalogueSpec statusCatalogue() {
    return {.key = QStringLiteral("TfrmCadStatusProjetos"),
            .objectName = QStringLiteral("frmCadStatusProjetos"),
            .commands = {QStringLiteral("mnuStatusProjetos")},
            .permissionGroup = QStringLiteral("Cadastro de Status"),
            .title = QStringLiteral("CADASTRO DE STATUS PROJETOS"),
            .table = QStringLiteral("STATUS_PROJETO"),
            .generator = QStringLiteral("GEN_STATUS_PROJETO_ID"),
            .searchKind = 102};
}

void registerScreens(framework::ScreenRegistry& registry) {
    // Described screens; a factory joins each as its screen is built.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmCadProjeto"),
         .objectName = QStringLiteral("frmCadProjeto"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuProjetos")}},
        {.key = QStringLiteral("TfrmListaProjetos"),
         .objectName = QStringLiteral("frmListaProjetos"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("btProjetos")}},
        {.key = QStringLiteral("TfrmRelProjetos"),
         .objectName = QStringLiteral("frmRelProjetos"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelProjetos")}},
    };
    for (const framework::ScreenEntry& e : screens) registry.add(e);
    registry.add(statusCatalogue().entry());
}

}  // namespace projects
