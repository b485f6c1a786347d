#pragma once
// The screens of the activity management plan: their class and component names, how the main
// window opens them, their permission groups and the controls under rights.
// These names are stored in the rights tables and written to the trace log.

#include <QList>

namespace framework {
class ScreenRegistry;
struct CatalogueSpec;
}  // namespace framework

namespace activities {

// Describes the subsystem's screens to the registry; screens that are part
// of the program come with their factories.
void registerScreens(framework::ScreenRegistry& registry);
// The three activity catalogues, described by data: topics, situations, PGA responsibles.
QList<framework::CatalogueSpec> catalogueSpecs();

}  // namespace activities
