#include "Application.h"

#include <exception>

#include "DataModule.h"
#include "TraceLog.h"
#include "db/FbDatabase.h"
#include "dialogs/Dialogs.h"

namespace core {

namespace {

// Work left running on the shared transaction by a handler that failed
// without a guard; a guarded change has already been rolled back.
void abandonOpenWork() {
    TDM* dm = TDM::instance();
    if (!dm) return;
    fbdb::Transaction& t = dm->IBTransaction1;
    if (!t.active() || t.guarded()) return;
    try {
        t.rollback();
    } catch (const fbdb::Error&) {
    }
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const fbdb::Error& e) {
        ShowUncaughtError(e.message());
    } catch (const std::exception& e) {
        ShowUncaughtError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void ShowUncaughtError(const QString& message) {
    abandonOpenWork();
    WriteTrace(message);
    dlg::showException(message);
}

}  // namespace core
