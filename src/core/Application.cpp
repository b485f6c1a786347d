#include "core/Application.h"

#include <exception>

#include "core/DataModule.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"

namespace core {

namespace {

// Work left running on the shared transaction by a handler that failed
// without a guard; a guarded change has already been rolled back.
void abandonOpenWork() {
    DataModule* dm = DataModule::instance();
    if (!dm) return;
    platform::db::Transaction& t = dm->workTransaction;
    if (!t.active() || t.guarded()) return;
    try {
        t.rollback();
    } catch (const platform::db::Error&) {
    }
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // A click or a key begins a new user action: a lost connection met in it is told again.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) NewUserAction();
    try {
        return QApplication::notify(receiver, event);
    } catch (const platform::db::Error& e) {
        // A lost connection is told as such, once per action, with the offer to connect again.
        abandonOpenWork();
        if (!HandleLostConnection(nullptr, mainValues().panel(1), e)) ShowUncaughtError(e.message());
    } catch (const std::exception& e) {
        ShowUncaughtError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void ShowUncaughtError(const QString& message) {
    abandonOpenWork();
    WriteTrace(message);
    platform::dialogs::showException(message);
}

}  // namespace core
