/*
 * Registers two child screens with the screen registry. Each entry gives its lookup key, its
 * window's object name, the menu command that opens it and a factory that builds the screen for a
 * session and parent widget.
 */
#include "framework/FrameworkScreens.h"

#include "framework/CompanyScreen.h"
#include "framework/ParametersScreen.h"
#include "framework/ScreenRegistry.h"

namespace framework {

using framework::ScreenKind;

void registerScreens(framework::ScreenRegistry& registry) {
    // Described screens; a factory joins each as its screen is built.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmCadastroEmpresa"),
         .objectName = QStringLiteral("frmCadastroEmpresa"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuCadEmpresas")},
         .permissionGroup = QStringLiteral("Cadastro de Empresa"),
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             return new framework::CompanyScreen(session, parent);
         }},
        {.key = QStringLiteral("TfrmCadastroParametro"),
         .objectName = QStringLiteral("frmCadastroParametro"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuConfiguracao")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             return new framework::ParametersScreen(session, parent);
         }},
    };
    // The entries go to the registry one at a time, in list order. Only the company screen names a
    // permission group.
    for (const framework::ScreenEntry& e : screens) registry.add(e);
}

}  // namespace framework
