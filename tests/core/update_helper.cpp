// Runs the database update of one workstation, for the tests:
//   update_helper DATABASE USER PASSWORD PROGRAM_FOLDER [MODE]
// Exit code 0 when the update ran through. Modes:
//   (none)       no box may be shown (exit code 5 when one was)
//   hold-report  an error report prints "REPORT" and stays open until a line
//                arrives on the standard input
//   lock         runs no update: locks the version row as a workstation
//                running a script does, prints "LOCKED" and holds the row
//                until a line arrives on the standard input

#include <poll.h>
#include <unistd.h>
#include <QApplication>
#include <cstdio>

#include "core/AppInfo.h"
#include "core/DataModule.h"
#include "core/DbUpdate.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"

namespace {
// Waits for a line on the standard input, a minute at most: a test that
// fails must not leave a workstation holding the database.
void waitForLine() {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) return;
    char buf[16];
    if (::read(0, buf, sizeof buf) < 0) return;
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 5) return 2;
    const QString mode = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    platform::dialogs::Recorder answers;  // no box waits for anybody
    if (mode == QLatin1String("hold-report"))
        answers.onModal = [](QDialog*) {
            std::printf("REPORT\n");
            std::fflush(stdout);
            waitForLine();
        };
    core::setProgramFolder(QString::fromLocal8Bit(argv[4]));
    int rc = 0;
    {
        core::DataModule dm;
        try {
            dm.connect(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                       QString::fromLocal8Bit(argv[3]));
            if (mode == QLatin1String("lock")) {
                platform::db::Transaction t(dm.connection, platform::db::Isolation::ReadCommitted,
                                            QStringLiteral("holder"));
                platform::db::Query q(t);
                q.setSql(QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1 WITH LOCK"));
                q.open();
                q.close();
                std::printf("LOCKED\n");
                std::fflush(stdout);
                waitForLine();
                t.commit();
            } else {
                core::AtualizaBanco(core::systemName(), nullptr, [](const QString& status) {
                    std::printf("STATUS %s\n", status.toUtf8().constData());
                    std::fflush(stdout);
                });
            }
        } catch (const core::UpdateError&) {
            rc = 3;
        } catch (const platform::db::Error&) {
            rc = 4;
        }
        if (mode.isEmpty() && !answers.requests.isEmpty()) rc = 5;
    }
    platform::db::shutdown();
    return rc;
}
