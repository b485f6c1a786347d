// VELTRANOSIUM: the association's work register.
//
// Start-up order: single-instance guard, application object, main window,
// data module (configuration and connection), splash with the database
// update, message loop with the login.

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/AllScreens.h"
#include "core/AppInfo.h"
#include "core/Application.h"
#include "core/DataModule.h"
#include "core/DbUpdate.h"
#include "core/SingleInstance.h"
#include "core/SplashScreen.h"
#include "core/Termination.h"
#include "core/TraceLog.h"
#include "framework/ScreenRegistry.h"
#include "platform/access/AccessControl.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "shell/MainWindow.h"

namespace {

// Releases the database client. Work still waiting on a server that does not
// answer would hold the process at its exit: it ends at once then.
void endDatabaseClient(int rc) {
    if (platform::db::shutdown()) return;
    core::WriteTrace(
        QStringLiteral("Servidor do banco de dados sem resposta: o programa termina sem esperá-lo"));
    std::fflush(nullptr);
    std::_Exit(rc);
}

}  // namespace

int main(int argc, char** argv) {
    core::Application app(argc, argv);
    app.setApplicationName(core::systemName());
    platform::dialogs::useProgramIcon();
    app.setQuitOnLastWindowClosed(false);
    // The program's message boxes carry its title, the single-instance refusal's too.
    platform::dialogs::setApplicationTitle(core::applicationTitle());
    // A request to stop is taken from here on, through every box and wait of the start.
    core::installTerminationHandling();

    // One copy per desktop log-on. Side-by-side installations of support (and
    // the tests) may name a distinct instance.
    core::SingleInstance guard(core::systemName() + qEnvironmentVariable("VELTRA_INSTANCE_SUFFIX"));
    switch (guard.check()) {
        case core::SingleInstance::Result::AnotherRunning:
            return 0;
        case core::SingleInstance::Result::Failed:
            core::WriteTrace(guard.failureReason());
            platform::dialogs::error(QStringLiteral("Erro criando memória compartilhada"));
            return 1;
        case core::SingleInstance::Result::First:
            break;
    }
    platform::dialogs::installPortugueseTranslations();

    // Every subsystem describes its screens; the menu, the toolbar and the
    // user control's rights follow the registry.
    framework::ScreenRegistry screens;
    app::registerAllScreens(screens);

    int rc = 0;
    {
        shell::MainWindow mainWindow(screens);
        QObject::connect(&guard, &core::SingleInstance::activationRequested, &mainWindow,
                         &shell::MainWindow::bringToFront);
        // Ending the program ends every event loop, a login window's too.
        QObject::connect(&mainWindow, &shell::MainWindow::closing, &app, [] { QCoreApplication::exit(0); });

        QObject::connect(&mainWindow, &shell::MainWindow::loginCancelled, &app, [&mainWindow] {
            mainWindow.accessControl()->setEnding(true);
            QCoreApplication::exit(0);
        });
        QObject::connect(&mainWindow, &shell::MainWindow::closing, &mainWindow,
                         [&mainWindow] { mainWindow.accessControl()->setEnding(true); });

        core::DataModule dataModule;
        mainWindow.attachDataModule(dataModule);
        const bool connected = dataModule.DataModuleCreate();
        // The client library took the signals at the attachment: they are the program's again.
        core::installTerminationHandling();
        if (!connected) {
            // One box says why, in plain words, and what to do; the details stand in the trace log.
            if (!core::terminationRequested()) platform::dialogs::error(dataModule.startFailure());
            endDatabaseClient(1);
            return 1;
        }
        auto endStart = [&dataModule](int code) {
            try {
                dataModule.close();
            } catch (const platform::db::Error&) {
            }
            endDatabaseClient(code);
        };

        // The splash brings the database up to date and shows the versions.
        core::SplashScreen splash;
        splash.show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A failed update (no version row, a version that is no number, an
        // unreadable script, the connection lost) is shown, and the program ends.
        bool updateFailed = false;
        QString updateFailure;
        try {
            splash.FormShow();
        } catch (const core::UpdateError& e) {
            updateFailed = true;
            updateFailure = e.message();
        } catch (const platform::db::Error& e) {
            updateFailed = true;
            updateFailure = e.message();
        }
        if (updateFailed) {
            core::WriteTrace(updateFailure.simplified());
            if (!core::terminationRequested()) platform::dialogs::error(updateFailure);
            endStart(1);
            return 1;
        }
        splash.FormClose();
        if (core::terminationRequested()) {
            endStart(0);
            return 0;
        }

        core::onTerminationRequest([&mainWindow] {
            mainWindow.accessControl()->setEnding(true);
            mainWindow.setCloseWithoutQuestion(true);
            mainWindow.close();
        });
        // Maximised; without a window manager the window takes the screen's area itself.
        platform::dialogs::fillScreen(&mainWindow);
        mainWindow.showMaximized();
        // With the message loop running, the user control finds the connection
        // open and shows the login.
        mainWindow.accessControl()->start();
        rc = app.exec();
        // Transactions still open end with their default action: commit.
        try {
            dataModule.close();
        } catch (const platform::db::Error&) {
        }
    }
    endDatabaseClient(rc);
    return rc;
}
