// A small program holding the single-instance guard, for the tests:
//   guard_helper NAME LIFETIME_MS
// prints FIRST and the lock file's path (and RAISED when another copy asks it
// to come to the front), SECOND when another copy already runs, or FAILED and
// the reason.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "core/SingleInstance.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    core::SingleInstance guard(QString::fromLocal8Bit(argv[1]));
    switch (guard.check()) {
        case core::SingleInstance::Result::AnotherRunning:
            std::printf("SECOND\n");
            return 0;
        case core::SingleInstance::Result::Failed:
            std::printf("FAILED %s\n", guard.failureReason().toUtf8().constData());
            return 3;
        case core::SingleInstance::Result::First:
            break;
    }
    std::printf("FIRST %s\n", guard.lockPath().toUtf8().constData());
    std::fflush(stdout);
    QObject::connect(&guard, &core::SingleInstance::activationRequested, [] {
        std::printf("RAISED\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(QString::fromLocal8Bit(argv[2]).toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
