// VELTRANOSIUM: the association's work register.
//
// Start-up order: single-instance guard, application object, main window,
// data module (configuration and connection), splash with the database
// update, message loop with the login.

#include <QApplication>

#include "core/AppInfo.h"
#include "core/DataModule.h"
#include "core/SingleInstance.h"
#include "core/Termination.h"
#include "db/FbDatabase.h"
#include "dialogs/Dialogs.h"
#include "shell/TfrmPrincipal.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(core::systemName());
    app.setQuitOnLastWindowClosed(false);

    // One copy per desktop log-on. Side-by-side installations of support (and
    // the tests) may name a distinct instance.
    core::SingleInstance guard(core::systemName() + qEnvironmentVariable("VELTRA_INSTANCE_SUFFIX"));
    switch (guard.check()) {
        case core::SingleInstance::Result::AnotherRunning:
            return 0;
        case core::SingleInstance::Result::Failed:
            dlg::error(QStringLiteral("Erro criando memória compartilhada"));
            return 1;
        case core::SingleInstance::Result::First:
            break;
    }
    dlg::setApplicationTitle(core::applicationTitle());

    int rc = 0;
    {
        shell::TfrmPrincipal mainWindow;
        QObject::connect(&guard, &core::SingleInstance::activationRequested, &mainWindow,
                         &shell::TfrmPrincipal::bringToFront);
        QObject::connect(&mainWindow, &shell::TfrmPrincipal::closing, &app, &QApplication::quit);

        core::TDM dataModule;
        if (!dataModule.DataModuleCreate()) {
            fbdb::shutdown();
            return 1;
        }
        core::onTerminationRequest([&mainWindow] {
            mainWindow.setCloseWithoutQuestion(true);
            mainWindow.close();
        });
        mainWindow.showMaximized();
        rc = app.exec();
        // Transactions still open end with their default action: commit.
        try {
            dataModule.close();
        } catch (const fbdb::Error&) {
        }
    }
    fbdb::shutdown();
    return rc;
}
