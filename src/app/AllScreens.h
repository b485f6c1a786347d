#pragma once
// Every screen of the program, each subsystem describing its own: the one
// registration the program and the tests' session make.

namespace framework {
class ScreenRegistry;
}

namespace app {

void registerAllScreens(framework::ScreenRegistry& screens);

}  // namespace app
