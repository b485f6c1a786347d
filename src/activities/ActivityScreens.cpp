#include "activities/ActivityScreens.h"

#include "framework/ScreenRegistry.h"

namespace activities {

using framework::ScreenKind;

namespace {

// The catalogue's buttons under rights.
const QList<framework::ControlRight> kCatalogueRights = {
    {QStringLiteral("Salvar"), QStringLiteral("Salvar")},
    {QStringLiteral("Excluir"), QStringLiteral("Excluir")}};

}  // namespace

void registerScreens(framework::ScreenRegistry& registry) {
    // Described screens; a factory joins each as its screen is built.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmListaAtividades"),
         .objectName = QStringLiteral("frmListaAtividades"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuAtividades")}},
        {.key = QStringLiteral("TfrmCadAtividadeTopico"),
         .objectName = QStringLiteral("frmCadAtividadeTopico"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuAtividadePrincipal")}},
        {.key = QStringLiteral("TfrmCadResponsavelPGA"),
         .objectName = QStringLiteral("frmCadResponsavelPGA"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuResponsavelPGA")},
         .permissionGroup = QStringLiteral("Cadastro de Responsável PGA"),
         .rights = kCatalogueRights},
        {.key = QStringLiteral("TfrmCadAtividadeStatus"),
         .objectName = QStringLiteral("frmCadAtividadeStatus"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuSituacao")}},
        {.key = QStringLiteral("TfrmRelatorioPGA"),
         .objectName = QStringLiteral("frmRelatorioPGA"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelAtividades")}},
        {.key = QStringLiteral("TfrmAtividadesVencDia"),
         .objectName = QStringLiteral("frmAtividadesVencDia"),
         .kind = ScreenKind::Modal,
         .commands = {}},
    };
    for (const framework::ScreenEntry& e : screens) registry.add(e);
}

}  // namespace activities
