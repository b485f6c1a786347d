/*
 * Adds the agenda's three entry screens to the registry: the month browser as a child screen, and
 * the day list and the filtered print report as modal ones. Each entry has its key, object name,
 * commands and a factory that builds a new screen per call.
 */
#include "agenda/AgendaScreens.h"

#include "agenda/AgendaReportScreens.h"
#include "agenda/AgendaScreen.h"
#include "agenda/DayListScreen.h"
#include "framework/ScreenRegistry.h"

namespace agenda {

using framework::ScreenKind;

void registerScreens(framework::ScreenRegistry& registry) {
    // The event screen, the e-mails and the agenda list report open from these.
    const QList<framework::ScreenEntry> screens = {
        {.key = QStringLiteral("TfrmAgenda"),
         .objectName = QStringLiteral("frmAgenda"),
         .kind = ScreenKind::Child,
         .commands = {QStringLiteral("mnuAgenda"), QStringLiteral("btAgenda")},
         .factory = [](framework::Session& session, QWidget*) -> QWidget* {
             // This factory ignores the parent it is given and builds the browser without one.
             return new AgendaScreen(session);
         }},
        {.key = QStringLiteral("TfrmLembreteAgenda"),
         .objectName = QStringLiteral("frmLembreteAgenda"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuRelReunioes")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             // The day list comes already wrapped in its ListDialog.
             return DayListScreen::dialog(session, parent);
         }},
        {.key = QStringLiteral("TfrmRelImpressaoAgenda"),
         .objectName = QStringLiteral("frmRelImpressaoAgenda"),
         .kind = ScreenKind::Modal,
         .commands = {QStringLiteral("mnuImpressaoAgenda")},
         .factory = [](framework::Session& session, QWidget* parent) -> QWidget* {
             return new AgendaPrintReportScreen(session, parent);
         }},
    };
    for (const framework::ScreenEntry& e : screens) registry.add(e);
}

}  // namespace agenda
