#pragma once
// What the screens share, in one place: the data module (the connection, its
// transactions and shared queries), the main-window values, the user
// control, the screen registry and the window that owns modal windows and
// message boxes (which go through platform/dialogs). The main window owns the
// one session of the program and fills it; each screen receives it from its
// factory and reads it, without knowing the main window.

#include <QString>
#include <functional>

#include "core/MainValues.h"
#include "core/SessionUser.h"
#include "framework/HeldState.h"

class QWidget;

namespace core {
class DataModule;
class MainValues;
}  // namespace core
namespace platform::access {
class AccessControl;
}

namespace framework {

class ScreenRegistry;

struct Session {
    core::DataModule* data = nullptr;                   // null until the data module is attached
    core::MainValues* values = nullptr;                 // the main-window values
    platform::access::AccessControl* access = nullptr;  // null until the data module is attached
    ScreenRegistry* screens = nullptr;
    QWidget* mainWindow = nullptr;  // parent of modal windows and boxes
    // What the screens keep for the program run (cleared at a logoff).
    HeldState held;

    // Opens a child screen by its key, or brings the open one to the front; nullptr when
    // the program does not have it.
    std::function<QWidget*(const QString& key)> openChildScreen;
    // Shows a modal screen by its key; -1 when the program does not have it.
    std::function<int(const QString& key)> showModalScreen;

    // Who is logged in, for which company.
    const core::SessionUser& user() const { return core::sessionUser(); }
};

// The main-window values of a session; the process-wide stand-in when the
// session has none (tools, tests of single units).
inline core::MainValues& values(const Session& s) {
    return s.values ? *s.values : core::mainValues();
}

}  // namespace framework
