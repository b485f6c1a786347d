// One copy per desktop log-on, with real processes: the guard itself, and the
// program started twice on a demo installation.

#include <QtTest>
#include <csignal>

#include "core/DbSetup.h"
#include "support/TestSupport.h"

class TestSingleInstance : public QObject {
    Q_OBJECT

    QString name() const { return QStringLiteral("VELTRA-TEST-%1").arg(QCoreApplication::applicationPid()); }

    static bool waitForOutput(QProcess& p, const QByteArray& what, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        QByteArray seen;
        while (t.elapsed() < ms) {
            p.waitForReadyRead(100);
            seen += p.readAllStandardOutput();
            if (seen.contains(what)) return true;
        }
        return false;
    }

private slots:
    // A second copy asks the first to come to the front and ends with code 0.
    void secondCopyRaisesTheFirst() {
        QProcess first;
        first.start(QStringLiteral(GUARD_HELPER), {name(), QStringLiteral("20000")});
        QVERIFY(waitForOutput(first, "FIRST"));
        QProcess second;
        second.start(QStringLiteral(GUARD_HELPER), {name(), QStringLiteral("20000")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("SECOND"));
        QVERIFY(waitForOutput(first, "RAISED"));
        // A copy that dies leaves no stale guard behind.
        first.kill();
        first.waitForFinished();
        QProcess third;
        third.start(QStringLiteral(GUARD_HELPER), {name(), QStringLiteral("100")});
        QVERIFY(waitForOutput(third, "FIRST"));
        third.waitForFinished();
    }

    // Copies started at the same instant: exactly one runs.
    void simultaneousStartsLetOneRun() {
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < 6; ++i) {
            procs.push_back(std::make_unique<QProcess>());
            procs.back()->start(QStringLiteral(GUARD_HELPER),
                                {name() + QStringLiteral("-sim"), QStringLiteral("3000")});
        }
        int first = 0, second = 0;
        for (auto& p : procs) {
            QVERIFY(p->waitForFinished(15000));
            QByteArray out = p->readAllStandardOutput();
            if (out.contains("FIRST")) ++first;
            if (out.contains("SECOND")) ++second;
        }
        QCOMPARE(first, 1);
        QCOMPARE(second, 5);
    }

    // The program itself: the second start ends at once with code 0 and writes
    // nothing to the trace log; a request to stop ends the first in order.
    void programStartedTwice() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(PROGRAM_FILE), dir.filePath(QStringLiteral("VELTRANOSIUM"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("VELTRANOSIUM")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString dbPath = dir.filePath(QStringLiteral("DEMO.FDB"));
        core::createDatabase(dbPath, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        QFile ini(dir.filePath(QStringLiteral("QUENTARO.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[VELTRANOSIUM]\r\nBANCO=%1\r\nUSUARIO=SYSDBA\r\nSENHA=x\r\n")
                      .arg(dbPath)
                      .toUtf8());
        ini.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELTRA_INSTANCE_SUFFIX"),
                   QStringLiteral("-%1").arg(QCoreApplication::applicationPid()));
        const QString exe = dir.filePath(QStringLiteral("VELTRANOSIUM"));
        const QString log = dir.filePath(QStringLiteral("LOGS/VELTRANOSIUM_%1.log")
                                             .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(exe, {});
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(log) &&
                [&] {
                    QFile f(log);
                    // The first copy waits at its login window.
                    return f.open(QIODevice::ReadOnly) &&
                           f.readAll().contains("SELECT NOME_FANTASIA FROM EMPRESAS");
                }(),
            30000);
        QTest::qWait(300);
        const qint64 before = QFileInfo(log).size();

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(exe, {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        {
            QFile f(log);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray all = f.readAll();
            const QByteArray added = all.mid(before);
            // The second copy writes nothing; the first one, brought to the front, notes its activation.
            for (const QByteArray& line : added.split('\n'))
                QVERIFY2(line.isEmpty() || line.endsWith("|FormActivate\r"), added.constData());
        }

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(15000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }
};

VELTRA_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
