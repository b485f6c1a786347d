#pragma once
// The screens of the projects: their class and component names, how the main
// window opens them, their permission groups and the controls under rights.
// These names are stored in the rights tables and written to the trace log.

#include <QList>

namespace framework {
class ScreenRegistry;
struct CatalogueSpec;
}  // namespace framework

namespace projects {

// Describes the subsystem's screens to the registry; screens that are part
// of the program come with their factories.
void registerScreens(framework::ScreenRegistry& registry);
// The project status catalogue, described by data.
framework::CatalogueSpec statusCatalogue();

}  // namespace projects
