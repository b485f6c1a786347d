// The program's start-up paths, run as the real program in a folder of its
// own: boxes are recorded through the dialog layer's VELTRA_DIALOG_RECORD
// file, the rest is read from the trace log and the exit code.

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

#include "core/DataAccess.h"
#include "core/DbSetup.h"
#include "core/TraceLog.h"
#include "platform/db/FbDatabase.h"
#include "support/TestSupport.h"

class TestStartup : public QObject {
    Q_OBJECT

    // A server that takes connections and never answers them (the kernel
    // completes the connection; nobody reads it).
    QTcpServer silent;

    struct Outcome {
        bool finished = false;
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QList<QJsonObject> dialogs;
        QStringList trace;  // texts of the trace lines
    };

    // Copies the program into a folder with the given QUENTARO.INI; its path.
    static QString prepare(const QTemporaryDir& dir, const QString& iniText) {
        const QString exe = dir.filePath(QStringLiteral("VELTRANOSIUM"));
        if (!QFileInfo::exists(exe)) {
            QFile::copy(QStringLiteral(PROGRAM_FILE), exe);
            QFile::setPermissions(exe,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QFile ini(dir.filePath(QStringLiteral("QUENTARO.INI")));
        if (!iniText.isNull() && ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ini.write(iniText.toUtf8());
        ini.close();
        QDir(dir.filePath(QStringLiteral("LOGS"))).removeRecursively();
        return exe;
    }
    // The texts of the day's trace lines of the folder.
    static QStringList traceOf(const QTemporaryDir& dir) {
        QStringList out;
        QFile tf(dir.filePath(QStringLiteral("LOGS/VELTRANOSIUM_%1.log")
                                  .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
        if (tf.open(QIODevice::ReadOnly))
            for (const QString& l : QString::fromLocal8Bit(tf.readAll()).split(QStringLiteral("\r\n")))
                if (!l.isEmpty()) out << testing::traceText(l);
        return out;
    }
    // The program's environment: offscreen, a single-instance name of its own;
    // the boxes recorded and answered when record is given, real otherwise.
    static QProcessEnvironment environment(const QString& record) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (record.isEmpty())
            env.remove(QStringLiteral("VELTRA_DIALOG_RECORD"));
        else
            env.insert(QStringLiteral("VELTRA_DIALOG_RECORD"), record);
        env.insert(QStringLiteral("VELTRA_INSTANCE_SUFFIX"),
                   QStringLiteral("-startup-%1").arg(QCoreApplication::applicationPid()));
        return env;
    }
    // Waits for the end (killing a program that does not end) and takes its outcome.
    static void finish(QProcess& p, Outcome& o, int ms) {
        o.finished = p.waitForFinished(ms);
        if (!o.finished) {
            p.kill();
            p.waitForFinished();
        }
        o.exitCode = p.exitCode();
        o.status = p.exitStatus();
    }

    // Runs the program in a folder with the given QUENTARO.INI, its boxes recorded.
    static Outcome runProgram(const QTemporaryDir& dir, const QString& iniText) {
        const QString exe = prepare(dir, iniText);
        const QString record = dir.filePath(QStringLiteral("dialogs.jsonl"));
        QFile::remove(record);
        QProcess p;
        p.setProcessEnvironment(environment(record));
        p.setWorkingDirectory(dir.path());
        p.start(exe, {});
        Outcome o;
        finish(p, o, 60000);
        QFile rf(record);
        if (rf.open(QIODevice::ReadOnly))
            for (const QByteArray& line : rf.readAll().split('\n'))
                if (!line.isEmpty()) o.dialogs << QJsonDocument::fromJson(line).object();
        o.trace = traceOf(dir);
        return o;
    }

    // Starts the program with real boxes (nothing answers them), waits for a
    // trace line, asks it to stop as the updater or `timeout` does, and
    // gives it time to end.
    static Outcome stopProgram(const QTemporaryDir& dir, const QString& iniText, const QString& waitFor) {
        const QString exe = prepare(dir, iniText);
        QProcess p;
        p.setProcessEnvironment(environment(QString()));
        p.setWorkingDirectory(dir.path());
        p.start(exe, {});
        Outcome o;
        if (!p.waitForStarted(10000)) return o;
        bool seen = false;
        for (int i = 0; i < 600 && !seen && p.state() == QProcess::Running; ++i) {
            p.waitForFinished(100);
            seen = traceOf(dir).contains(waitFor);
        }
        if (seen) {
            p.terminate();  // SIGTERM
            finish(p, o, 30000);
        } else {
            p.kill();
            p.waitForFinished();
        }
        o.trace = traceOf(dir);
        return o;
    }

    static QString ini(const QString& db) {
        return QStringLiteral("[VELTRANOSIUM]\r\nBANCO=%1\r\nUSUARIO=SYSDBA\r\nSENHA=x\r\n").arg(db);
    }

    static void change(const QString& db, const QString& sql) {
        platform::db::Connection c;
        c.setDatabaseName(db);
        c.setUser(QStringLiteral("SYSDBA"));
        c.setPassword(QStringLiteral("x"));
        c.open();
        {
            platform::db::Transaction t(c, platform::db::Isolation::ReadCommitted, QStringLiteral("t"));
            platform::db::Query q(t);
            q.setSql(sql);
            q.exec();
            q.close();
            t.commit();
        }
        c.close();
    }

private slots:
    void initTestCase() { QVERIFY(silent.listen(QHostAddress::LocalHost)); }

    // A start that cannot connect: one box says why in plain words and what
    // to do; the details stand in the trace log; no splash, no login; the
    // program ends. A server that takes the connection and never answers
    // is told after the installation's response time (TEMPO_RESPOSTA).
    void failedConnectionIsToldAndEnds_data() {
        QTest::addColumn<QString>("iniText");
        QTest::addColumn<QStringList>("told");  // parts of the box's text
        QTest::newRow("no ini") << QString()
                                << QStringList{QStringLiteral("QUENTARO.INI não está na pasta do programa"),
                                               QStringLiteral("sudo veltra-admin setup-server"),
                                               QStringLiteral("sudo veltra-admin init-demo %1"),
                                               QStringLiteral("log de rastreamento")};
        QTest::newRow("no database named")
            << QStringLiteral("[VELTRANOSIUM]\r\nUSUARIO=SYSDBA\r\n")
            << QStringList{QStringLiteral("não diz qual é o banco de dados (chave BANCO"),
                           QStringLiteral("sudo veltra-admin init-demo %1")};
        QTest::newRow("missing database")
            << ini(QStringLiteral("/nao/existe/VELTRA.FDB"))
            << QStringList{QStringLiteral("Não foi possível abrir o banco de dados /nao/existe/VELTRA.FDB: o "
                                          "arquivo do banco de dados não foi encontrado"),
                           QStringLiteral("confira o caminho do arquivo do banco em BANCO"),
                           QStringLiteral("%1/QUENTARO.INI")};
        // A port nobody listens on: a server that is down.
        int closedPort = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            closedPort = probe.serverPort();
        }
        QTest::newRow("server down")
            << QStringLiteral(
                   "[VELTRANOSIUM]\r\nIP_SERVIDOR=127.0.0.1/%1\r\nBANCO=/dados/VELTRA.FDB\r\n"
                   "USUARIO=SYSDBA\r\nSENHA=x\r\n")
                   .arg(closedPort)
            << QStringList{QStringLiteral("o servidor do banco de dados (127.0.0.1/%1) não aceitou a conexão")
                               .arg(closedPort),
                           QStringLiteral("verifique se o servidor está ligado")};
        QTest::newRow("silent server")
            << QStringLiteral(
                   "[VELTRANOSIUM]\r\nIP_SERVIDOR=127.0.0.1/%1\r\nBANCO=/dados/VELTRA.FDB\r\n"
                   "USUARIO=SYSDBA\r\nSENHA=x\r\nTEMPO_RESPOSTA=2\r\n")
                   .arg(silent.serverPort())
            << QStringList{QStringLiteral("o servidor do banco de dados (127.0.0.1/%1) não respondeu a tempo")
                               .arg(silent.serverPort())};
    }
    void failedConnectionIsToldAndEnds() {
        QFETCH(QString, iniText);
        QFETCH(QStringList, told);
        QTemporaryDir dir;
        const Outcome o = runProgram(dir, iniText);
        QVERIFY(o.finished);
        QCOMPARE(o.status, QProcess::NormalExit);
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.dialogs.size(), 1);
        const QJsonObject box = o.dialogs.first();
        QCOMPARE(box.value(QStringLiteral("kind")).toString(), QStringLiteral("message"));
        QCOMPARE(box.value(QStringLiteral("icon")).toString(), QStringLiteral("error"));
        const QString text = box.value(QStringLiteral("text")).toString();
        for (const QString& part : told)
            QVERIFY2(text.contains(part.contains(QLatin1String("%1")) ? part.arg(dir.path()) : part),
                     qPrintable(text));
        QVERIFY2(text.contains(dir.filePath(QStringLiteral("LOGS"))), qPrintable(text));
        const int at = o.trace.indexOf(QStringLiteral("Erro na conexão com o banco de dados"));
        QVERIFY2(at >= 0, qPrintable(o.trace.join(QLatin1Char('\n'))));
        QVERIFY(o.trace.value(at + 1).startsWith(QStringLiteral("Motivo")));
        QCOMPARE(o.trace.size(), at + 2);  // nothing after it: no splash, no login
        QVERIFY(!o.trace.contains(QStringLiteral("Entrando no Splash..")));
    }

    // An update that cannot run is shown, and the program ends before the login.
    void updateFailureIsShownAndEnds_data() {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("shown");  // a part of the box's text
        QTest::newRow("no VERSAO_BANCO")
            << QStringLiteral("DROP TABLE VERSAO_BANCO") << QStringLiteral("VERSAO_BANCO");
        QTest::newRow("version not a number")
            << QStringLiteral("UPDATE VERSAO_BANCO SET VALOR = 'dois' WHERE TIPO = 1")
            << QStringLiteral("'dois' não é um valor inteiro válido");
        QTest::newRow("no version row") << QStringLiteral("DELETE FROM VERSAO_BANCO WHERE TIPO = 1")
                                        << QStringLiteral("não é um valor inteiro válido");
    }
    void updateFailureIsShownAndEnds() {
        QFETCH(QString, breakage);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("VELTRA.FDB"));
        core::createDatabase(db, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        change(db, breakage);
        const Outcome o = runProgram(dir, ini(db));
        QVERIFY(o.finished);
        QCOMPARE(o.status, QProcess::NormalExit);
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.dialogs.size(), 1);
        const QJsonObject box = o.dialogs.first();
        QCOMPARE(box.value(QStringLiteral("kind")).toString(), QStringLiteral("message"));
        QCOMPARE(box.value(QStringLiteral("icon")).toString(), QStringLiteral("error"));
        QVERIFY2(box.value(QStringLiteral("text")).toString().contains(shown),
                 qPrintable(box.value(QStringLiteral("text")).toString()));
        QVERIFY(o.trace.contains(box.value(QStringLiteral("text")).toString().simplified()));
        QVERIFY(o.trace.contains(QStringLiteral("Entrando no Splash..")));
        QVERIFY(!o.trace.contains(QStringLiteral("Saindo no Splash..")));
        QVERIFY(!o.trace.contains(QStringLiteral("FormActivate")));
    }

    // A request to stop (SIGTERM) while the start-up's error box is up or
    // while the splash holds ends the program, traced, before any login.
    void terminationDuringTheStart_data() {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("waitFor");
        QTest::newRow("error box") << true << QStringLiteral("'dois' não é um valor inteiro válido");
        QTest::newRow("splash hold") << false << QStringLiteral("Saindo no Splash..");
    }
    void terminationDuringTheStart() {
        QFETCH(bool, broken);
        QFETCH(QString, waitFor);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("VELTRA.FDB"));
        core::createDatabase(db, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        if (broken) change(db, QStringLiteral("UPDATE VERSAO_BANCO SET VALOR = 'dois' WHERE TIPO = 1"));
        const Outcome o = stopProgram(dir, ini(db), waitFor);
        QVERIFY2(o.finished, qPrintable(o.trace.join(QLatin1Char('\n'))));
        QCOMPARE(o.status, QProcess::NormalExit);
        QVERIFY2(
            o.trace.contains(QStringLiteral("Encerramento solicitado pelo sistema operacional (sinal 15)")),
            qPrintable(o.trace.join(QLatin1Char('\n'))));
        QVERIFY(!o.trace.contains(QStringLiteral("FormActivate")));
    }
};

VELTRA_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
