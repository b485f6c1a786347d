#include "agenda/AgendaScreens.h"

#include "framework/ScreenRegistry.h"

namespace agenda {

using framework::ScreenKind;

void registerScreens(framework::ScreenRegistry& registry) {
    // Described screens; a factory joins each as its screen is built.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmAgenda"),
         .objectName = QStringLiteral("frmAgenda"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuAgenda"), QStringLiteral("btAgenda")}},
        {.key = QStringLiteral("TfrmLembreteAgenda"),
         .objectName = QStringLiteral("frmLembreteAgenda"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelReunioes")}},
        {.key = QStringLiteral("TfrmRelImpressaoAgenda"),
         .objectName = QStringLiteral("frmRelImpressaoAgenda"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuImpressaoAgenda")}},
    };
    for (const framework::ScreenEntry& e : screens) registry.add(e);
}

}  // namespace agenda
