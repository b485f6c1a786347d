// The updater program, driven through its real window: versions from a real
// MariaDB instance (and from a Firebird database), downloads from a real HTTP
// server on loopback, archives made and signed here, stand-ins of the main
// program as real processes. This suite: the window, the versions and the
// run from start to restart.

#include <sys/stat.h>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "UpdaterFixture.h"
#include "core/AppInfo.h"
#include "core/TraceLog.h"
#include "platform/db/FbDatabase.h"
#include "updater/UpdaterSettings.h"
#include "updater/UpdaterTrace.h"
#include "updater/UpdaterWindow.h"
#include "updater/VersionCheck.h"

using namespace updater_test;

// A Qt Test object on top of Fixture: each private slot is one test, run in declaration order, and
// a slot ending in _data supplies the rows its namesake runs once each. The state the cases use
// (work_, webRoot_, key_, caseNo_ and the helpers) comes from Fixture.
class TestUpdater : public Fixture {
    Q_OBJECT

private slots:
    // Runs once before the first test and once after the last, so every case works inside the same
    // fixture set up by setUpFixture.
    void initTestCase() { setUpFixture(); }
    void cleanupTestCase() { tearDownFixture(); }

    // The window as designed, and nothing runs before the timer.
    void windowLayout() {
        const Install in = newInstall(QString(), {{QStringLiteral("PORTA"), QStringLiteral("1")}});
        updater::UpdaterOptions options;
        options.programFolder = in.folder;
        options.mainProgram = kMain;
        // A minute's delay keeps the start timer from firing while the test looks at the window,
        // so no status may appear during the whole case.
        options.startDelayMs = 60000;
        updater::UpdaterWindow w(options);
        // The spy is attached before show(), so a status emitted by the showing itself would be
        // counted too.
        QSignalSpy shown(&w, &updater::UpdaterWindow::statusShown);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(501, 319));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        // One row per label: its object name, expected text, font pixel size and the alignment
        // flag it must carry; every label must also be bold.
        struct Expect {
            const char* name;
            const char* text;
            int pixels;
            Qt::Alignment align;
        };
        for (const Expect& e : {Expect{"sistema", "VELTRANOSIUM", 27, Qt::AlignRight},
                                Expect{"descr_sistema", "Mardevolo", 13, Qt::AlignRight},
                                Expect{"Label1", "QUENTARO", 27, Qt::AlignLeft},
                                Expect{"LBLStatus", "", 13, Qt::AlignHCenter}}) {
            // Labels are looked up by object name; QVERIFY2 ends the case, printing the name,
            // before a missing label could be dereferenced.
            auto* l = w.findChild<QLabel*>(QLatin1String(e.name));
            QVERIFY2(l, e.name);
            QCOMPARE(l->text(), QString::fromUtf8(e.text));
            QCOMPARE(l->font().pixelSize(), e.pixels);
            QVERIFY(l->font().bold());
            QVERIFY(l->alignment() & e.align);
        }
        QProgressBar* bar = w.progressBar();
        QCOMPARE(bar->size(), QSize(501, 17));
        // QRect::bottom() is top + height - 1, so a 17-pixel bar flush with a 319-pixel window has
        // its top at 302 and its bottom at 318, which is 319 - 1.
        QCOMPARE(bar->geometry().bottom(), w.height() - 1);
        // The colours are checked only as text inside the bar's style sheet, not by drawing it.
        QVERIFY(bar->styleSheet().contains(QLatin1String("#FFA766")));  // $66A7FF
        QVERIFY(bar->styleSheet().contains(QLatin1String("#1F1225")));  // $25121F
        // A tolerance of one pixel allows for the rounding when the space left around the window
        // is odd.
        const QRect screen = w.screen()->availableGeometry();
        QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(w.frameGeometry().center().y() - screen.center().y()) <= 1);
        // Whatever the show set going has run once a call queued behind it comes
        // back; the start timer (a minute) is still to come, and nothing has shown.
        bool handled = false;
        // The lambda is queued behind whatever show() has already posted, so once handled is true
        // those events have been processed.
        QMetaObject::invokeMethod(
            &w, [&] { handled = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(handled);
        QCOMPARE(shown.count(), 0);
        // The picture is drawn: the background is not a single flat colour.
        const QImage img = w.grab().toImage();
        // A single flat fill would give the same colour at both points; different colours show an
        // image is painted.
        QVERIFY(img.pixelColor(5, 5) != img.pixelColor(img.width() - 5, 250));
    }

    // Dots are dropped and the digits read as one number, as the row names show: 2023.101.102
    // reads 2023101102, 1.10.0 reads 1100 and 1.9.9 reads 199. The update is offered only when the
    // published number is greater than the local one.
    void versions_data() {
        QTest::addColumn<QString>("local");  // empty: no main program file
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer release") << "2023.101.102"
                                       << "2023.101.103" << true;
        QTest::newRow("same release") << "2023.101.102"
                                      << "2023.101.102" << false;
        QTest::newRow("older release") << "2023.101.102"
                                       << "2023.101.101" << false;
        QTest::newRow("1.10.0 against 1.9.9 (1100 > 199)") << "1.10.0"
                                                           << "1.9.9" << false;
        QTest::newRow("1.2.3 against 1.10.0 (123 < 1100)") << "1.2.3"
                                                           << "1.10.0" << true;
        QTest::newRow("2150.1.1 read as 215011 (above 215010)") << "2150.1.0"
                                                                << "2150.1.1" << true;
        QTest::newRow("2150.1.1 read as 215011 (below 2023101102)") << "2023.101.102"
                                                                    << "2150.1.1" << false;
        // 21501100100 is above 2147483647, the largest value accepted, so it reads 0; the local
        // 0.0.1 reads 1 and 0 is not greater.
        QTest::newRow("21501.100.100 beyond 32 bits reads 0") << "0.0.1"
                                                              << "21501.100.100" << false;
        QTest::newRow("empty published version reads 0") << "0.0.1"
                                                         << "" << false;
        // With no main program file the local side reads 0, and the published 0.0.1 reads 1, which
        // is greater.
        QTest::newRow("no main program file reads 0") << ""
                                                      << "0.0.1" << true;
    }

    // Answering No downloads nothing; the main program starts all the same.
    void versions() {
        QFETCH(QString, local);
        QFETCH(QString, published);
        QFETCH(bool, offered);
        // Without the MariaDB instance the case ends here and checks nothing.
        if (!requireMaria()) return;
        setPublished(published);
        const Install in = newInstall(local);
        // The second argument gives the answers to the questions, in order; this one answers No.
        const Run r = runUpdater(in, {platform::dialogs::No});
        QCOMPARE(questions(r), offered
                                   ? QStringList{QStringLiteral("Existe uma nova versão. Deseja atualizar ?")}
                                   : QStringList{});
        // The question is the only message, so declining produces nothing more.
        QCOMPARE(r.messages.size(), offered ? 1 : 0);
        QCOMPARE(r.statuses.value(0), QStringLiteral("Conectando ao servidor..."));
        // No request reached the web server: answering No, or not being asked, downloads neither
        // archive nor signature.
        QCOMPARE(requestsOf(in), QStringList{});
        QVERIFY(!QFile::exists(QDir(in.folder).filePath(QStringLiteral("Veltrapak.zip"))));
        // Only rows with a main program file check the restart, since with none there is no
        // program to start.
        if (!local.isEmpty()) verifyRestarted(in);
        QCOMPARE(traceLines(in), QStringList{});  // nothing to report
    }

    void versionNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::newRow("dotted") << "2023.101.102" << qint64(2023101102);
        // 2147483647 is the largest 32-bit signed value; one more does not fit and reads 0, as
        // text that is not a version does.
        QTest::newRow("largest") << "2147.483.647" << qint64(2147483647);
        QTest::newRow("one above") << "2147.483.648" << qint64(0);
        QTest::newRow("letters") << "1.0a" << qint64(0);
        QTest::newRow("blank inside") << "1. 0" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        // Only dots leaves no digits at all, which reads 0 like the empty text.
        QTest::newRow("only dots") << ".." << qint64(0);
    }

    // Texts that are not version numbers read as 0, on both sides.
    void versionNumbers() {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        // The number is a qint64, so a value beyond 32 bits would show as itself and not wrap.
        QCOMPARE(updater::versionNumber(text), number);
    }

    void goodArchive_data() {
        QTest::addColumn<bool>("announcesSize");
        QTest::newRow("server announces the size") << true;
        QTest::newRow("server announces no size") << false;
    }

    // A signed archive is unpacked over the program folder and the new
    // program started.
    void goodArchive() {
        QFETCH(bool, announcesSize);
        if (!requireMaria()) return;
        setPublished(QStringLiteral("2023.101.103"));
        const Install in = newInstall(QStringLiteral("2023.101.102"));
        // Written before the run so the later check proves the run removes this file.
        writeFile(QDir(in.folder).filePath(QStringLiteral("VeltraverFTP.ini")), "[x]\r\n");
        QVERIFY(QDir(in.folder).mkpath(QStringLiteral("docs")));
        // Not in the archive: it must survive, showing the archive is unpacked over the folder and
        // not in place of it.
        QVERIFY(writeFile(QDir(in.folder).filePath(QStringLiteral("docs/antigo.txt")), "fica"));
        QByteArray big(3 * 1024 * 1024, '\0');
        // A three-megabyte pattern compared byte for byte after the run; byte i is (i * 7919) >> 3
        // cut to eight bits, so byte 1 is 989, which keeps 221.
        for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7919) >> 3);
        // Each entry is a name, its bytes and its permission bits; the bits are checked on disk
        // after the run.
        QVERIFY(makeZip(archivePath(in),
                        {{kMain.toUtf8(), standinWithVersion(QStringLiteral("2023.101.103")), 0755},
                         {"docs/leia-me.txt", "Nova versão\n", 0644},
                         {"bin/ferramenta.sh", "#!/bin/sh\necho ok\n", 0750},
                         {"dados/grande.bin", big, 0640}}));
        // Signed with the fixture's own key, so the signature matches and the archive is accepted.
        sign(in, key_);
        // While the web root holds this flag the server sends no Content-Length.
        const QString noLength = webRoot_ + QStringLiteral("/.no-length");
        // The flag makes the server omit Content-Length, which the progress checks below tell
        // apart.
        if (!announcesSize) QVERIFY(writeFile(noLength, ""));

        // Measured before the run because the run deletes the archive, as checked further down.
        const qint64 archiveSize = QFileInfo(archivePath(in)).size();
        const Run r = runUpdater(in, {platform::dialogs::Yes});
        // Removed right after the run, before any check can end the case, so later cases get the
        // size announced again.
        QFile::remove(noLength);
        QCOMPARE(questions(r), QStringList{QStringLiteral("Existe uma nova versão. Deseja atualizar ?")});
        QCOMPARE(r.messages.last().text, QStringLiteral("Sistema Atualizado! !"));
        QCOMPARE(r.messages.last().icon, platform::dialogs::Icon::Information);

        const QDir d(in.folder);
        QCOMPARE(updater::localVersion(d.filePath(kMain)), QStringLiteral("2023.101.103"));
        QCOMPARE(readFile(d.filePath(QStringLiteral("docs/leia-me.txt"))), QByteArray("Nova versão\n"));
        QCOMPARE(readFile(d.filePath(QStringLiteral("docs/antigo.txt"))), QByteArray("fica"));
        QCOMPARE(readFile(d.filePath(QStringLiteral("dados/grande.bin"))), big);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(d.filePath(kMain)).constData(), &st), 0);
        // Masking with 0777 keeps only the permission bits: a regular file with mode 0100755 gives
        // 0755.
        QCOMPARE(st.st_mode & 0777, 0755u);
        QCOMPARE(::stat(QFile::encodeName(d.filePath(QStringLiteral("bin/ferramenta.sh"))).constData(), &st),
                 0);
        QCOMPARE(st.st_mode & 0777, 0750u);
        QCOMPARE(::stat(QFile::encodeName(d.filePath(QStringLiteral("dados/grande.bin"))).constData(), &st),
                 0);
        QCOMPARE(st.st_mode & 0777, 0640u);
        QVERIFY(!d.exists(QStringLiteral("Veltrapak.zip")));
        QVERIFY(!d.exists(QStringLiteral("VeltraverFTP.ini")));
        // No file name under the folder may contain "tmp", so nothing temporary from unpacking is
        // left behind.
        for (const QString& f : filesUnder(in.folder))
            QVERIFY2(!f.contains(QLatin1String("tmp")), qPrintable(f));

        // Archive and signature fetched with the designed User-Agent.
        const QString prefix = in.webPrefix + QStringLiteral("/oplem/Veltrapak.zip");
        // Exactly two requests, archive first and signature second, each logged as the path, a tab
        // and the User-Agent.
        QCOMPARE(requestsOf(in),
                 (QStringList{prefix + '\t' + kUserAgent, prefix + QStringLiteral(".sig\t") + kUserAgent}));

        // Progress in the status line: megabytes, with a percentage only when the size is known.
        static const QRegularExpression withPct(
            QStringLiteral("^Baixando \\.\\.\\. \\d+[.,]\\d{3} MBs Download em \\.\\.\\. (\\d+)%$"));
        static const QRegularExpression noPct(QStringLiteral("^Baixando \\.\\.\\. \\d+[.,]\\d{3} MBs$"));
        QStringList downloading;
        for (const QString& s : r.statuses)
            if (s.startsWith(QLatin1String("Baixando"))) downloading.append(s);
        QVERIFY(!downloading.isEmpty());
        // Before the answer's headers arrive the size is not known yet.
        static const QRegularExpression nothingYet(QStringLiteral("^Baixando \\.\\.\\. 0[.,]000 MBs$"));
        for (const QString& s : downloading) {
            if (announcesSize)
                QVERIFY2(withPct.match(s).hasMatch() || nothingYet.match(s).hasMatch(), qPrintable(s));
            else
                QVERIFY2(noPct.match(s).hasMatch(), qPrintable(s));
        }
        // The last figure is the whole archive in megabytes (bytes divided by 1024 twice).
        const QString amount = QLocale::system().toString(double(archiveSize) / 1048576.0, 'f', 3);
        QVERIFY2(
            downloading.last().startsWith(QStringLiteral("Baixando ... ") + amount + QStringLiteral(" MBs")),
            qPrintable(downloading.last()));
        // The last update of a sized download reports the whole archive, 100%.
        if (announcesSize) QCOMPARE(withPct.match(downloading.last()).captured(1), QStringLiteral("100"));
        QVERIFY(r.statuses.contains(QStringLiteral("Download Finalizado ...")));
        // The bar is back at 0 when the run ends.
        QCOMPARE(r.progressAtEnd, 0);
        verifyRestarted(in);
    }

    // The firebird column says whether the case builds its own Firebird file; the empty protocol
    // goes that way too.
    void protocols_data() {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("firebird");
        QTest::newRow("mysql") << "mysql" << false;
        QTest::newRow("MariaDB-10") << "MariaDB-10" << false;
        QTest::newRow("firebirdd-2.5") << "firebirdd-2.5" << true;
        QTest::newRow("empty protocol") << "" << true;
    }

    // Each protocol of the table reaches its database and reads the version.
    void protocols() {
        QFETCH(QString, protocol);
        QFETCH(bool, firebird);
        QMap<QString, QString> overrides{{QStringLiteral("PROTOCOLO"), protocol}};
        if (firebird) {
            // caseNo_ in the name gives every row its own database file.
            const QString db = work_.filePath(QStringLiteral("versoes%1.fdb").arg(caseNo_));
            platform::db::Connection::createDatabase(db, QStringLiteral("SYSDBA"),
                                                     QStringLiteral("masterkey"));
            platform::db::Connection c;
            c.setDatabaseName(db);
            c.setUser(QStringLiteral("SYSDBA"));
            c.setPassword(QStringLiteral("masterkey"));
            c.open();
            {
                // The table is committed in its own transaction before the rows are inserted in a
                // second one.
                platform::db::Transaction t(c, platform::db::Isolation::ReadCommitted, QStringLiteral("t"));
                platform::db::TransactionGuard g(t);
                platform::db::Query q(t);
                q.setSql(QStringLiteral("CREATE TABLE versoes (executavel VARCHAR(60), versao VARCHAR(60))"));
                q.exec();
                g.commit();
            }
            {
                platform::db::Transaction t(c, platform::db::Isolation::ReadCommitted, QStringLiteral("t"));
                platform::db::TransactionGuard g(t);
                platform::db::Query q(t);
                q.setSql(QStringLiteral("INSERT INTO versoes VALUES (?, ?)"));
                // Two rows, so only the row for VELTRANOSIUM gives the version: its 3.0.0 (300) is
                // above the local 2.9.9 (299), while OUTRO's 0.0.1 (1) would not be, and no
                // question would be asked.
                q.setParams({QStringLiteral("OUTRO"), QStringLiteral("0.0.1")});
                q.exec();
                q.setParams({QStringLiteral("VELTRANOSIUM"), QStringLiteral("3.0.0")});
                q.exec();
                g.commit();
            }
            c.close();
            // An empty host and the file's path as BANCO point the updater at the local Firebird
            // file.
            overrides[QStringLiteral("HOST")] = QString();
            overrides[QStringLiteral("BANCO")] = db;
            overrides[QStringLiteral("USUARIO")] = QStringLiteral("SYSDBA");
        } else {
            if (!requireMaria()) return;
            setPublished(QStringLiteral("3.0.0"));
        }
        const Install in = newInstall(QStringLiteral("2.9.9"), overrides);
        const Run r = runUpdater(in, {platform::dialogs::No});
        // One question proves the version was read over this protocol; the answer No keeps the run
        // short.
        QCOMPARE(questions(r).size(), 1);
        QCOMPARE(traceLines(in), QStringList{});
        verifyRestarted(in);
    }

    // The library column is the client library name expected in the second trace line; an unknown
    // protocol names none.
    void unreachableDatabase_data() {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("library");
        QTest::newRow("mysql") << "mysql"
                               << "libmariadb.so.3";
        QTest::newRow("firebirdd-2.5") << "firebirdd-2.5"
                                       << "libfbclient.so.2";
        QTest::newRow("unknown protocol") << "outro"
                                          << "";
    }

    // No connection: two trace lines, never the password, the program restarted.
    void unreachableDatabase() {
        QFETCH(QString, protocol);
        QFETCH(QString, library);
        // Listening and closing again picks a loopback port with nothing accepting on it, so the
        // connection fails.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString port = QString::number(probe.serverPort());
        probe.close();
        const Install in =
            newInstall(QStringLiteral("1.0.0"), {{QStringLiteral("PORTA"), port},
                                                 {QStringLiteral("PROTOCOLO"), protocol},
                                                 {QStringLiteral("BANCO"), QStringLiteral("quentaro01")},
                                                 {QStringLiteral("USUARIO"), QStringLiteral("quentaro01")}});
        // LOGS is absent before the run, so any trace file found afterwards was written by this
        // run.
        QVERIFY(!QFileInfo::exists(QDir(in.folder).filePath(QStringLiteral("LOGS"))));
        // No answers: no question is expected when the version cannot be read.
        const Run r = runUpdater(in, {});
        QCOMPARE(r.messages.size(), 0);
        // Connecting is the only status shown; the run goes no further than the failed connection.
        QCOMPARE(r.statuses, QStringList{QStringLiteral("Conectando ao servidor...")});
        const QStringList trace = traceLines(in);
        QCOMPARE(trace.size(), 2);
        // Each line starts with the date day first, the time and the program name between bars.
        static const QRegularExpression form(
            QStringLiteral("^\\|\\d\\d/\\d\\d/\\d{4}\\|\\d\\d:\\d\\d:\\d\\d\\|VeltraRenovax\\|"));
        for (const QString& line : trace) QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
        QVERIFY(
            traceText(trace[0]).startsWith(QStringLiteral("Erro ao tentar conectar no banco de dados! ")));
        // Longer than the fixed prefix, so a reason follows the prefix.
        QVERIFY(traceText(trace[0]).size() >
                QStringLiteral("Erro ao tentar conectar no banco de dados! ").size());
        // The second line lists the connection settings with the library, protocol and port; the
        // password is not among them, and the next loop checks every trace file for it.
        QCOMPARE(traceText(trace[1]),
                 QStringLiteral("127.0.0.1 quentaro01 %1 %2 quentaro01 %3").arg(library, protocol, port));
        const QString logs = QDir(in.folder).filePath(QStringLiteral("LOGS"));
        for (const QString& f : QDir(logs).entryList(QDir::Files)) {
            const QByteArray bytes = readFile(QDir(logs).filePath(f));
            QVERIFY(!bytes.contains(kPassword.toUtf8()));
        }
        verifyRestarted(in);
    }

    // The message column carries %1 for the day file's path; strerror(ENOSPC) is read at run time
    // so the text matches this system's wording.
    void traceCannotBeWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");  // %1: the day's trace file
        QTest::newRow("LOGS is a file") << "file"
                                        << "Não foi possível criar o sub-diretório de log";
        QTest::newRow("day file on a full device")
            << "full"
            << QStringLiteral("Não foi possível gravar no arquivo de log %1: ") +
                   QString::fromLocal8Bit(std::strerror(ENOSPC));
    }

    // A trace folder that cannot be made, or a day file that cannot be
    // written, is reported once, with the system's reason; the run goes on.
    void traceCannotBeWritten() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString port = QString::number(probe.serverPort());
        probe.close();
        const Install in = newInstall(QStringLiteral("1.0.0"), {{QStringLiteral("PORTA"), port}});
        const QString logs = QDir(in.folder).filePath(QStringLiteral("LOGS"));
        // A plain file named LOGS makes the trace folder impossible to create.
        if (kind == QLatin1String("file")) QVERIFY(writeFile(logs, "um arquivo no lugar da pasta"));
        if (kind == QLatin1String("full")) {
            // Writes to /dev/full fail with ENOSPC; the day file is a link to it, so every trace
            // write fails, and the case is skipped where the device is not writable.
            if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) QSKIP("/dev/full is not usable here");
            QVERIFY(QDir().mkpath(logs));
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), QDir(in.folder).filePath(traceFileName())));
        }
        const Run r = runUpdater(in, {});  // two trace lines: the connection fails
        // Two trace lines fail, yet a single error message appears: the failure is reported once.
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].icon, platform::dialogs::Icon::Error);
        // Only the start is compared, since more text may follow the system's reason.
        QVERIFY2(r.messages[0].text.startsWith(
                     message.arg(QDir::toNativeSeparators(QDir(in.folder).filePath(traceFileName())))),
                 qPrintable(r.messages[0].text));
        verifyRestarted(in);
    }

    // The updater's lines have the main program's form, since both write the
    // same day file: the date day first ("dd/MM/yyyy"), the long time.
    void traceLineForm() {
        // The date order is set before both lines are built, so they share it.
        core::useDayFirstDates();
        // The 31st cannot be a month, so 31/01 proves the day comes first; 23:59:58 gives hour,
        // minute and second distinct values.
        const QDateTime when(QDate(2024, 1, 31), QTime(23, 59, 58));
        QCOMPARE(updater::traceLine(when, QStringLiteral("texto")),
                 core::traceLine(when, QStringLiteral("VeltraRenovax"), QStringLiteral("texto")));
        // The line ends in CR LF.
        QCOMPARE(updater::traceLine(when, QStringLiteral("texto")),
                 QStringLiteral("|31/01/2024|23:59:58|VeltraRenovax|texto\r\n"));
    }

    // Empty port means 0; absent keys keep the defaults.
    void settingsDefaults() {
        QTemporaryDir dir;
        // Only HOST is set, so every other field shows its default.
        writeFile(QDir(dir.path()).filePath(updater::settingsFileName()), "[VeltraRenovax]\r\nHOST=h\r\n");
        updater::Settings s = updater::loadSettings(dir.path());
        QCOMPARE(s.port, 3306);
        QCOMPARE(s.database, QStringLiteral("quentaro01"));
        QCOMPARE(s.user, QStringLiteral("quentaro01"));
        QCOMPARE(s.protocol, QStringLiteral("mysql"));
        // Keys present with empty values: PORTA becomes 0 and PROTOCOLO the empty string, not
        // their defaults.
        writeFile(QDir(dir.path()).filePath(updater::settingsFileName()),
                  "[VeltraRenovax]\r\nPORTA=\r\nPROTOCOLO=\r\nSENHA=simples\r\n");
        s = updater::loadSettings(dir.path());
        QCOMPARE(s.port, 0);
        QCOMPARE(s.protocol, QString());
        QCOMPARE(s.password, QStringLiteral("simples"));
    }

    void boundSettings_data() {
        QTest::addColumn<QByteArray>("ini");  // lines of [VeltraRenovax]
        QTest::addColumn<QList<qint64>>("bounds");
        // archive bytes, unpacked bytes, bytes a second, window and deadline seconds
        const qint64 mb = 1024 * 1024;
        QTest::newRow("absent: the defaults")
            << QByteArray() << QList<qint64>{1024 * mb, 4096 * mb, 1024, 60, 1800};
        // Megabytes times 1048576 and kilobytes a second times 1024: 5 gives 5242880 bytes and 3
        // gives 3072 bytes a second; the blanks around 7 are accepted.
        QTest::newRow("set") << QByteArray(
                                    "TAMANHO_MAXIMO_PACOTE_MB=5\r\nTAMANHO_MAXIMO_EXTRAIDO_MB= 7 \r\n"
                                    "VELOCIDADE_MINIMA_KBS=3\r\nJANELA_VELOCIDADE_SEGUNDOS=4\r\n"
                                    "PRAZO_DOWNLOAD_SEGUNDOS=9\r\n")
                             << QList<qint64>{5 * mb, 7 * mb, 3072, 4, 9};
        // 0 is kept for the minimum speed, while the other bounds replace 0 with the default.
        QTest::newRow("no minimum speed")
            << QByteArray("VELOCIDADE_MINIMA_KBS=0\r\n") << QList<qint64>{1024 * mb, 4096 * mb, 0, 60, 1800};
        // 0, -1, letters and 1.5 all fall back to the defaults.
        QTest::newRow("not whole numbers above 0: the defaults")
            << QByteArray(
                   "TAMANHO_MAXIMO_PACOTE_MB=0\r\nTAMANHO_MAXIMO_EXTRAIDO_MB=-1\r\n"
                   "VELOCIDADE_MINIMA_KBS=x\r\nJANELA_VELOCIDADE_SEGUNDOS=0\r\nPRAZO_DOWNLOAD_SEGUNDOS=1."
                   "5\r\n")
            << QList<qint64>{1024 * mb, 4096 * mb, 1024, 60, 1800};
    }

    // The download's and the unpacking's bounds, from the settings file.
    void boundSettings() {
        QFETCH(QByteArray, ini);
        QFETCH(QList<qint64>, bounds);
        QTemporaryDir dir;
        // The section header is prepended, so each row holds only its key lines.
        writeFile(QDir(dir.path()).filePath(updater::settingsFileName()), "[VeltraRenovax]\r\n" + ini);
        const updater::Settings s = updater::loadSettings(dir.path());
        // The list is built in the column's order: archive, unpacked, speed, window, deadline.
        QCOMPARE((QList<qint64>{s.download.maxBytes, s.unpack.maxUnpackedBytes, s.download.minBytesPerSecond,
                                s.download.speedWindowSeconds, s.download.deadlineSeconds}),
                 bounds);
    }

    // Only the main program of the updater's own folder is closed, even
    // without an update, and one that ignores the request is killed. A copy
    // of the same name running from another folder (a second installation),
    // in any letter case, and other programs are left running.
    void closesRunningMainProgram() {
        if (!requireMaria()) return;
        setPublished(QStringLiteral("1.0.0"));
        const Install in = newInstall(QStringLiteral("1.0.0"));
        enum class Fate { Ends, Killed, Runs };
        struct Copy {
            QString folder;  // empty: the installation's own program file
            QString name;
            QString mode;
            Fate fate;
            std::unique_ptr<QProcess> process = {};
            QString file = {};
        };
        std::vector<Copy> copies;
        // Five copies: the installation's own file twice, once taking SIGTERM and once ignoring
        // it, then a same-named copy elsewhere, a lower-case copy and an unrelated program.
        copies.push_back({{}, kMain, QStringLiteral("--wait"), Fate::Ends});
        copies.push_back({{}, kMain, QStringLiteral("--ignore"), Fate::Killed});
        copies.push_back({QStringLiteral("segunda"), kMain, QStringLiteral("--wait"), Fate::Runs});
        copies.push_back(
            {QStringLiteral("minusculas"), kMain.toLower(), QStringLiteral("--wait"), Fate::Runs});
        copies.push_back({QStringLiteral("outro"), QStringLiteral("outro_programa"), QStringLiteral("--wait"),
                          Fate::Runs});
        int n = 0;
        for (Copy& c : copies) {
            ++n;
            QString exe = QDir(in.folder).filePath(kMain);
            if (!c.folder.isEmpty()) {
                const QString dir = work_.filePath(QStringLiteral("copia%1_%2").arg(caseNo_).arg(c.folder));
                QDir().mkpath(dir);
                exe = QDir(dir).filePath(c.name);
                QVERIFY(QFile::copy(QStringLiteral(STANDIN_PATH), exe));
            }
            // The state file is emptied first, so "started" can only come from this copy, written
            // once its SIGTERM handling is set up.
            c.file = work_.filePath(QStringLiteral("estado%1_%2.txt").arg(caseNo_).arg(n));
            QVERIFY(writeFile(c.file, ""));
            c.process = std::make_unique<QProcess>();
            c.process->start(exe, {c.mode, c.file});
            QVERIFY(c.process->waitForStarted());
            QTRY_COMPARE_WITH_TIMEOUT(readFile(c.file), QByteArray("started"), 10000);
        }
        const Run r = runUpdater(in, {}, 1000);
        QCOMPARE(r.messages.size(), 0);
        verifyRestarted(in);

        for (Copy& c : copies) {
            const QString what = c.folder.isEmpty() ? c.mode : c.folder;
            // An ended copy may have been noticed already while the run went on.
            const bool ended = c.process->state() == QProcess::NotRunning ||
                               (c.fate != Fate::Runs && c.process->waitForFinished(10000));
            switch (c.fate) {
                case Fate::Ends:
                    QVERIFY2(ended, qPrintable(what));
                    // The handler writes "term" and leaves with _exit(0), a normal exit.
                    QCOMPARE(c.process->exitStatus(), QProcess::NormalExit);
                    QCOMPARE(readFile(c.file), QByteArray("term"));
                    break;
                case Fate::Killed:
                    QVERIFY2(ended, qPrintable(what));
                    // The copy ignoring SIGTERM is ended by a signal, which QProcess reports as a
                    // crash, and its file still says "started".
                    QCOMPARE(c.process->exitStatus(), QProcess::CrashExit);
                    QCOMPARE(readFile(c.file), QByteArray("started"));
                    break;
                case Fate::Runs:  // never asked to end: a --wait copy would have written "term"
                    QVERIFY2(!ended, qPrintable(what));
                    QCOMPARE(readFile(c.file), QByteArray("started"));
                    break;
            }
        }
        // Every copy still running, the ones expected to run among them, is killed so none
        // outlives the case.
        for (Copy& c : copies) {
            c.process->kill();
            c.process->waitForFinished();
        }
    }

    // The maker's commands refuse what they cannot do.
    void signingCommands() {
        // Running with --help lists both commands.
        const AdminRun help = runAdmin({QStringLiteral("--help")});
        QVERIFY(help.out.contains(QLatin1String("create-signing-key")));
        QVERIFY(help.out.contains(QLatin1String("sign-update")));
        // An existing key file is refused with exit code 1 instead of being replaced.
        QCOMPARE(runAdmin({QStringLiteral("create-signing-key"), key_.path}).rc, 1);  // never overwritten
        QCOMPARE(runAdmin({QStringLiteral("sign-update"), work_.filePath(QStringLiteral("nada.zip")),
                           QStringLiteral("--key"), key_.path})
                     .rc,
                 1);
        // Without --key, sign-update exits with 2, apart from the 1 given for the refusals.
        QCOMPARE(runAdmin({QStringLiteral("sign-update"), key_.path}).rc, 2);
        const QString bad = work_.filePath(QStringLiteral("ruim.key"));
        writeFile(bad, "nao e chave");
        writeFile(work_.filePath(QStringLiteral("a.zip")), "x");
        QCOMPARE(runAdmin({QStringLiteral("sign-update"), work_.filePath(QStringLiteral("a.zip")),
                           QStringLiteral("--key"), bad})
                     .rc,
                 1);
        // No signature file is left when the key cannot be read.
        QVERIFY(!QFile::exists(work_.filePath(QStringLiteral("a.zip.sig"))));
    }
};

// The test object lives in an inner scope, so it is destroyed before platform::db::shutdown runs.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rc = 0;
    {
        TestUpdater t;
        rc = QTest::qExec(&t, argc, argv);
    }
    platform::db::shutdown();
    return rc;
}

#include "tst_updater.moc"
