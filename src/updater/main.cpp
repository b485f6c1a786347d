// VeltraRenovax: keeps an installation current and starts the main program.
#include <curl/curl.h>
#include <QApplication>

#include "platform/dialogs/Dialogs.h"
#include "updater/UpdaterWindow.h"

// libcurl is initialised before anything else starts and cleaned up only after the event loop
// ends. The window's finished signal is queued into quit, so the loop stops once the run has
// returned.
int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    platform::dialogs::useProgramIcon();
    platform::dialogs::installPortugueseTranslations();
    platform::dialogs::setApplicationTitle(QStringLiteral("VeltraRenovax"));
    updater::UpdaterOptions options;
    // The program folder is the updater's own folder; the main program is looked for there.
    options.programFolder = QCoreApplication::applicationDirPath();
    updater::UpdaterWindow window(options);
    QObject::connect(&window, &updater::UpdaterWindow::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    const int rc = app.exec();
    curl_global_cleanup();
    return rc;
}
