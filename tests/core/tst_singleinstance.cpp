// One copy per desktop log-on, with real processes: the guard itself, and the
// program started twice on a demo installation.

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QtTest>
#include <csignal>

#include "core/DbSetup.h"
#include "support/TestSupport.h"

class TestSingleInstance : public QObject {
    Q_OBJECT

    QString name() const { return QStringLiteral("VELTRA-TEST-%1").arg(QCoreApplication::applicationPid()); }

    static uid_t nobody() {
        const passwd* pw = ::getpwnam("nobody");
        return pw ? pw->pw_uid : uid_t(65534);
    }

    // Runs the guard with the given runtime folder (none when empty) and cache folder.
    static QByteArray runGuard(const QString& guardName, const QString& runtime, const QString& cache) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GUARD_HELPER), {guardName, QStringLiteral("100")});
        if (!p.waitForFinished(15000)) return QByteArray("TIMEOUT");
        return p.readAllStandardOutput().trimmed();
    }

private slots:
    // Another local user cannot stop the program: the lock lives in a folder
    // of the user's own, and a lock file or folder of somebody else is refused
    // with the reason.
    void lockOfAnotherUser_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QByteArray>("expected");  // start of the guard's answer
        QTest::addColumn<QByteArray>("reason");    // a part of it
        QTest::newRow("held in the shared temporary folder")
            << QStringLiteral("shared-temp") << QByteArray("FIRST") << QByteArray("/veltranosium/");
        QTest::newRow("runtime folder writable by others")
            << QStringLiteral("open-runtime") << QByteArray("FIRST") << QByteArray("/veltranosium/");
        QTest::newRow("planted in the runtime folder")
            << QStringLiteral("planted-runtime") << QByteArray("FAILED")
            << QByteArray("pertence a outro usuário");
        QTest::newRow("cache folder of somebody else")
            << QStringLiteral("foreign-cache") << QByteArray("FAILED")
            << QByteArray("pertence a outro usuário");
    }
    void lockOfAnotherUser() {
        QFETCH(QString, situation);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, reason);
        if (::geteuid() != 0) QSKIP("planting another user's file needs root");
        const QString guardName = name() + QStringLiteral("-") + situation;
        QTemporaryDir runtime, cache;
        QString runtimeDir;
        int held = -1;
        QString planted;
        if (situation == QLatin1String("shared-temp")) {
            // The name the lock had in the shared folder, taken and held by another user.
            planted =
                QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2.lock").arg(guardName).arg(::geteuid()));
            held = ::open(QFile::encodeName(planted).constData(), O_RDWR | O_CREAT, 0644);
            QVERIFY(held >= 0);
            QCOMPARE(::fchown(held, nobody(), nobody()), 0);
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        } else if (situation == QLatin1String("open-runtime")) {
            runtimeDir = runtime.path();
            QCOMPARE(::chmod(QFile::encodeName(runtimeDir).constData(), 0777), 0);
        } else if (situation == QLatin1String("planted-runtime")) {
            runtimeDir = runtime.path();
            QCOMPARE(::chmod(QFile::encodeName(runtimeDir).constData(), 0700), 0);
            planted = QDir(runtimeDir).filePath(QStringLiteral("%1-%2.lock").arg(guardName).arg(::geteuid()));
            QFile f(planted);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QCOMPARE(::chown(QFile::encodeName(planted).constData(), nobody(), nobody()), 0);
        } else {
            const QString foreign = QDir(cache.path()).filePath(QStringLiteral("veltranosium"));
            QVERIFY(QDir().mkpath(foreign));
            QCOMPARE(::chown(QFile::encodeName(foreign).constData(), nobody(), nobody()), 0);
        }
        const QByteArray out = runGuard(guardName, runtimeDir, cache.path());
        if (held >= 0) ::close(held);
        if (situation == QLatin1String("shared-temp")) QFile::remove(planted);
        QVERIFY2(out.startsWith(expected), out.constData());
        QVERIFY2(out.contains(reason), out.constData());
        if (expected == "FIRST") {
            // The lock's folder is the user's alone.
            const QString folder = QFileInfo(QString::fromUtf8(out.mid(6))).path();
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
            QCOMPARE(st.st_uid, ::geteuid());
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }
    }

    // The program says in its trace log why it does not start.
    void programTracesARefusedLock() {
        if (::geteuid() != 0) QSKIP("planting another user's file needs root");
        QTemporaryDir dir, runtime;
        QVERIFY(QFile::copy(QStringLiteral(PROGRAM_FILE), dir.filePath(QStringLiteral("VELTRANOSIUM"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("VELTRANOSIUM")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
        const QString suffix = QStringLiteral("-%1-planted").arg(QCoreApplication::applicationPid());
        const QString planted =
            QDir(runtime.path())
                .filePath(QStringLiteral("VELTRANOSIUM%1-%2.lock").arg(suffix).arg(::geteuid()));
        {
            QFile f(planted);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(::chown(QFile::encodeName(planted).constData(), nobody(), nobody()), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("VELTRA_INSTANCE_SUFFIX"), suffix);
        env.insert(QStringLiteral("VELTRA_DIALOG_RECORD"), dir.filePath(QStringLiteral("dialogs.jsonl")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(dir.filePath(QStringLiteral("VELTRANOSIUM")), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QFile rec(dir.filePath(QStringLiteral("dialogs.jsonl")));
        QVERIFY(rec.open(QIODevice::ReadOnly));
        QVERIFY(rec.readAll().contains("Erro criando memória compartilhada"));
        QFile log(dir.filePath(QStringLiteral("LOGS/VELTRANOSIUM_%1.log")
                                   .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(log.readAll());
        QVERIFY2(text.contains(planted) && text.contains(QStringLiteral("pertence a outro usuário")),
                 qPrintable(text));
    }

    // A second copy asks the first to come to the front and ends with code 0.
    void secondCopyRaisesTheFirst() {
        QProcess first;
        first.start(QStringLiteral(GUARD_HELPER), {name(), QStringLiteral("20000")});
        QVERIFY(testing::waitForOutput(first, "FIRST", 10000));
        QProcess second;
        second.start(QStringLiteral(GUARD_HELPER), {name(), QStringLiteral("20000")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("SECOND"));
        QVERIFY(testing::waitForOutput(first, "RAISED", 10000));
        // A copy that dies leaves no stale guard behind.
        first.kill();
        first.waitForFinished();
        QProcess third;
        third.start(QStringLiteral(GUARD_HELPER), {name(), QStringLiteral("100")});
        QVERIFY(testing::waitForOutput(third, "FIRST", 10000));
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
        // The windows the program opens are noted there (the login window is
        // still left to the person).
        const QString dialogs = dir.filePath(QStringLiteral("janelas.jsonl"));
        env.insert(QStringLiteral("VELTRA_DIALOG_RECORD"), dialogs);
        const QString exe = dir.filePath(QStringLiteral("VELTRANOSIUM"));
        const QString log = dir.filePath(QStringLiteral("LOGS/VELTRANOSIUM_%1.log")
                                             .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(exe, {});
        const auto contains = [](const QString& path, const QByteArray& what) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains(what);
        };
        // The first copy waits at its login window: the companies read for it,
        // and the window noted once it is up (from its own event loop), after
        // the copy's start-up has written all it writes.
        QTRY_VERIFY_WITH_TIMEOUT(
            contains(log, "SELECT NOME_FANTASIA FROM EMPRESAS") && contains(dialogs, "\"text\":\"LOG0001\""),
            30000);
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
