#include "projects/ProjectScreens.h"

#include "framework/ScreenRegistry.h"

namespace projects {

using framework::ScreenKind;

void registerScreens(framework::ScreenRegistry& registry) {
    // Described screens; a factory joins each as its screen is built.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmCadProjeto"),
         .objectName = QStringLiteral("frmCadProjeto"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuProjetos")}},
        {.key = QStringLiteral("TfrmCadStatusProjetos"),
         .objectName = QStringLiteral("frmCadStatusProjetos"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuStatusProjetos")},
         .permissionGroup = QStringLiteral("Cadastro de Status")},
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
}

}  // namespace projects
