/*
 * Fills one screen registry with the framework's screens and then each subsystem's, calling their
 * registerScreens in a fixed order.
 */
#include "app/AllScreens.h"

#include "activities/ActivityScreens.h"
#include "agenda/AgendaScreens.h"
#include "framework/FrameworkScreens.h"
#include "framework/ScreenRegistry.h"
#include "projects/ProjectScreens.h"
#include "workplan/WorkPlanScreens.h"

namespace app {

void registerAllScreens(framework::ScreenRegistry& screens) {
    framework::registerScreens(screens);
    workplan::registerScreens(screens);
    projects::registerScreens(screens);
    agenda::registerScreens(screens);
    activities::registerScreens(screens);
}

}  // namespace app
