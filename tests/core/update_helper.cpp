// Runs the database update of one workstation, for the tests:
//   update_helper DATABASE USER PASSWORD PROGRAM_FOLDER
// Exit code 0 when the update ran through.

#include <QApplication>

#include "core/AppInfo.h"
#include "core/DataModule.h"
#include "core/DbUpdate.h"
#include "db/FbDatabase.h"
#include "dialogs/Dialogs.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 5) return 2;
    dlg::Recorder answers;  // no box waits for anybody
    core::setProgramFolder(QString::fromLocal8Bit(argv[4]));
    int rc = 0;
    {
        core::TDM dm;
        try {
            dm.connect(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                       QString::fromLocal8Bit(argv[3]));
            core::AtualizaBanco(core::systemName());
        } catch (const core::UpdateError&) {
            rc = 3;
        } catch (const fbdb::Error&) {
            rc = 4;
        }
        if (!answers.requests.isEmpty()) rc = 5;
    }
    fbdb::shutdown();
    return rc;
}
