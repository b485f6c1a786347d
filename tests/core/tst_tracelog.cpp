// The trace log: files per day, line forms, the screen column, CriaSubDir.

#include <sys/stat.h>
#include <QRegularExpression>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "support/TestSupport.h"

using namespace core;

class TestTraceLog : public QObject {
    Q_OBJECT
private slots:
    // Each case starts with the day-first short date format; the expected lines such as
    // "|31/01/2024|…" depend on it, and it undoes the format that linesUseTheDateFormatInForce
    // changes.
    void init() { setShortDateFormat(dayFirstDateFormat()); }
    // Clears any fixed clock a case set, so the next case does not inherit a frozen time.
    void cleanup() { setClock({}); }

    // A line goes to the file of the day on which it is written.
    void linesAroundMidnightGoToTwoFiles() {
        testing::ProgramFolder folder;
        // The clock is set one second before midnight and then one second after it. Each line is
        // written to the file named after the clock's day at the moment of writing, giving
        // VELTRANOSIUM_20240131.log and VELTRANOSIUM_20240201.log. Each line has the form
        // |date|time|screen|text, and the screen column is empty here, hence "||".
        setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)); });
        WriteTrace(QStringLiteral("antes"));
        setClock([] { return QDateTime(QDate(2024, 2, 1), QTime(0, 0, 1)); });
        WriteTrace(QStringLiteral("depois"));
        QVERIFY(QFileInfo::exists(folder.file(QStringLiteral("LOGS/VELTRANOSIUM_20240131.log"))));
        QVERIFY(QFileInfo::exists(folder.file(QStringLiteral("LOGS/VELTRANOSIUM_20240201.log"))));
        QCOMPARE(folder.traceLines(QDate(2024, 1, 31)),
                 QStringList{QStringLiteral("|31/01/2024|23:59:59||antes")});
        QCOMPARE(folder.traceLines(QDate(2024, 2, 1)),
                 QStringList{QStringLiteral("|01/02/2024|00:00:01||depois")});
    }

    // The first line of a run creates LOGS without a line about it; lines end with CR LF.
    void missingFolderIsCreatedSilently() {
        testing::ProgramFolder folder;
        // A fresh program folder has no LOGS folder, so the first WriteTrace must create it.
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("LOGS"))));
        QVERIFY(WriteTrace(QStringLiteral("primeira")));
        QVERIFY(WriteTrace(QStringLiteral("segunda")));
        const QByteArray bytes = folder.traceBytes();
        const QStringList lines = folder.traceLines();
        // Exactly two lines means creating LOGS added no line of its own.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(testing::traceText(lines[0]), QStringLiteral("primeira"));
        // Two CR LF pairs and two LF bytes in total means every LF is preceded by a CR.
        QCOMPARE(bytes.count("\r\n"), 2);
        QCOMPARE(bytes.count('\n'), 2);
    }

    void screenColumnFollowsPanelOne() {
        testing::ProgramFolder folder;
        WriteTrace(QStringLiteral("antes da janela"));
        // Panel 1 is set only after the first line, so that line's screen column stays empty while
        // the second carries the panel's name.
        mainValues().setPanel(1, QStringLiteral("frmPrincipal"));
        WriteTrace(QStringLiteral("depois"));
        // Resets panel 1 so the screen column does not carry over into later cases.
        mainValues().setPanel(1, QString());
        const QStringList lines = folder.traceLines();
        QVERIFY2(lines[0].endsWith(QStringLiteral("||antes da janela")), qPrintable(lines[0]));
        QCOMPARE(testing::traceScreen(lines[1]), QStringLiteral("frmPrincipal"));
    }

    // A line break inside a value, a statement or the screen name never
    // starts a line of its own: every physical line begins with its date,
    // time and screen, and the break shows as a visible escape.
    void lineBreaksCannotStartALine_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        // This value looks like a complete trace line. If a break were passed through, it would
        // show as a separate login line of its own.
        const QString forged =
            QStringLiteral("|01/01/2020|00:00:00|frmPrincipal|Login (ADMIN) Entrou no Sistema");
        // A CR LF pair becomes a single visible "\n" escape, not two escapes.
        QTest::newRow("CR LF") << QStringLiteral("C:\\doc.pdf\r\n") + forged
                               << QStringLiteral("C:\\doc.pdf\\n") + forged;
        QTest::newRow("LF") << QStringLiteral("a\nb\n") << QStringLiteral("a\\nb\\n");
        // A lone CR is also written as "\n".
        QTest::newRow("CR") << QStringLiteral("a\rb") << QStringLiteral("a\\nb");
        QTest::newRow("database message of three lines")
            << QStringLiteral(
                   "violation of FOREIGN KEY constraint\n-Foreign key references are present\n-key")
            << QStringLiteral(
                   "violation of FOREIGN KEY constraint\\n-Foreign key references are present\\n-key");
        QTest::newRow("other separators")
            << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x0B) + QStringLiteral("c") +
                   QChar(0x85) + QStringLiteral("d") + QChar(0x0C) + QStringLiteral("e") + QChar(0x2029)
            << QStringLiteral("a\\u2028b\\u000bc\\u0085d\\u000ce\\u2029");
    }
    void lineBreaksCannotStartALine() {
        QFETCH(QString, value);
        QFETCH(QString, written);
        testing::ProgramFolder folder;
        // A line break in the screen name is escaped like one in the text (see the check on the
        // screen column below).
        mainValues().setPanel(1, QStringLiteral("frm\nTela"));
        WriteTrace(value);
        WriteTraceValue(QStringLiteral("Caminho"), value);
        mainValues().setPanel(1, QString());
        const QByteArray bytes = folder.traceBytes();
        // Two LF and two CR bytes are only the two line endings, so no break inside the value or
        // screen name survived.
        QCOMPARE(bytes.count('\n'), 2);
        QCOMPARE(bytes.count('\r'), 2);
        const QStringList lines = folder.traceLines();
        QCOMPARE(lines.size(), 2);
        for (const QString& l : lines) {
            // Every physical line must begin with "|dd/dd/dddd|", the date column in the day-first
            // format set by init.
            QVERIFY2(QRegularExpression(QStringLiteral("^\\|\\d\\d/\\d\\d/\\d{4}\\|")).match(l).hasMatch(),
                     qPrintable(l));
            QCOMPARE(testing::traceScreen(l), QStringLiteral("frm\\nTela"));
        }
        QCOMPARE(testing::traceText(lines[0]), written);
        // traceValueText builds the expected label and value form from the escaped value.
        QCOMPARE(testing::traceText(lines[1]), traceValueText(QStringLiteral("Caminho"), written));
    }

    void valueLabelsAreCutOrPaddedToFifty_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        // "Aberto" has 6 characters, so it is padded with 44 spaces to reach 50.
        QTest::newRow("short") << "Aberto" << QStringLiteral("Aberto") + QString(44, QLatin1Char(' '));
        QTest::newRow("exact") << QString(50, QLatin1Char('x')) << QString(50, QLatin1Char('x'));
        // 60 characters are cut to the first 50.
        QTest::newRow("long") << QString(60, QLatin1Char('y')) << QString(50, QLatin1Char('y'));
        // A null label becomes 50 spaces.
        QTest::newRow("empty") << QString() << QString(50, QLatin1Char(' '));
    }
    void valueLabelsAreCutOrPaddedToFifty() {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        testing::ProgramFolder folder;
        WriteTraceValue(label, QStringLiteral("valor"));
        // After the padded label, the value follows as ": [valor]".
        QCOMPARE(testing::traceText(folder.traceLines().value(0)), expected + QStringLiteral(": [valor]"));
    }

    void linesUseTheDateFormatInForce() {
        testing::ProgramFolder folder;
        setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 7, 6)); });
        // A format change takes effect on the very next line. Both lines still go to the file of
        // 2024-03-05, because the file name does not follow the display format.
        setShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        WriteTrace(QStringLiteral("x"));
        setShortDateFormat(dayFirstDateFormat());
        WriteTrace(QStringLiteral("y"));
        QCOMPARE(folder.traceLines(QDate(2024, 3, 5)),
                 (QStringList{QStringLiteral("|2024-03-05|08:07:06||x"),
                              QStringLiteral("|05/03/2024|08:07:06||y")}));
    }

    void criaSubDirCreatesParentsAndTracesIt() {
        testing::ProgramFolder folder;
        // Writing a line first makes LOGS exist, so the lines counted below come only from
        // CriaSubDir.
        WriteTrace(QStringLiteral("log pronto"));
        const QString deep = folder.file(QStringLiteral("docs/a/b/c"));
        QVERIFY(CriaSubDir(deep));
        QVERIFY(QFileInfo(deep).isDir());
        // The path already exists, so this call returns true and adds no line.
        QVERIFY(CriaSubDir(deep));  // exists: nothing written
        QFile blocker(folder.file(QStringLiteral("arquivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A plain file named "arquivo" blocks creating any folder beneath it, so this call fails.
        QVERIFY(!CriaSubDir(folder.file(QStringLiteral("arquivo/sub"))));
        const QStringList lines = folder.traceLines();
        // The four lines are: the opening line, the "Criando caminho" line, and two error lines
        // from the failed call.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(testing::traceText(lines[1]),
                 traceValueText(QStringLiteral("CriaSubDir - Criando caminho"), deep));
        QCOMPARE(testing::traceText(lines[2]),
                 traceValueText(QStringLiteral("CriaSubDir - Erro ao Criar caminho"),
                                folder.file(QStringLiteral("arquivo/sub"))));
        QVERIFY(
            testing::traceText(lines[3]).startsWith(QStringLiteral("CriaSubDir - Erro ao Criar caminho")));
        // The second error line carries a non-empty value after its label.
        QVERIFY(!testing::traceText(lines[3]).endsWith(QStringLiteral(": []")));
    }

    // Without its folder the log shows a box and reports the failure; nothing crashes.
    void unwritableLogFolderIsReported() {
        testing::ProgramFolder folder;
        platform::dialogs::Recorder rec;
        // A plain file named LOGS makes it impossible to create the log folder.
        QFile blocker(folder.file(QStringLiteral("LOGS")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!WriteTrace(QStringLiteral("x")));
        // The box is shown only through the event loop, so the count is polled until it reaches
        // one.
        QTRY_COMPARE(rec.messages().size(), 1);
        QVERIFY(rec.messages()[0].text.contains(QStringLiteral("log")));
    }

    // A line that cannot be written to the folder (the day's file cannot be
    // opened or the disk is full) is told to the user once in the run; later
    // lines are dropped quietly, and lines go through again once the cause is gone.
    void unwritableDayFileIsToldOnce_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("day file is a folder") << QStringLiteral("folder");
        QTest::newRow("disk full") << QStringLiteral("full");
        QTest::newRow("LOGS is a file") << QStringLiteral("logsfile");
    }
    void unwritableDayFileIsToldOnce() {
        QFETCH(QString, obstacle);
        // The disk-full case needs /dev/full, which not every system has.
        if (obstacle == QLatin1String("full") && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        testing::ProgramFolder folder;
        platform::dialogs::Recorder rec;
        // traceFilePath is the path of today's day file inside the trace folder.
        const QString day = traceFilePath();
        if (obstacle == QLatin1String("logsfile")) {
            QFile blocker(folder.file(QStringLiteral("LOGS")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            // LOGS exists, but the day file's own path is then blocked.
            QVERIFY(QDir().mkpath(traceFolder()));
            if (obstacle == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(day));
            else
                QVERIFY(QFile::link(QStringLiteral("/dev/full"), day));
        }
        // Every failed write returns false; the box is raised only once for these three lines and
        // the value line below.
        for (int i = 0; i < 3; ++i) QVERIFY(!WriteTrace(QStringLiteral("linha %1").arg(i)));
        QVERIFY(!WriteTraceValue(QStringLiteral("rotulo"), QStringLiteral("valor")));
        // The box waits for the event loop (a line may be written while a transaction is held).
        QCOMPARE(rec.messages().size(), 0);
        QTRY_COMPARE(rec.messages().size(), 1);
        QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Error);
        QVERIFY2(rec.messages()[0].text.contains(QStringLiteral("log")), qPrintable(rec.messages()[0].text));

        // The cause removed, lines are written again, without another box.
        if (obstacle == QLatin1String("logsfile"))
            QVERIFY(QFile::remove(folder.file(QStringLiteral("LOGS"))));
        else if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir(day).removeRecursively());
        else
            QVERIFY(QFile::remove(day));
        // Once the obstacle is removed, the very next line is written again.
        QVERIFY(WriteTrace(QStringLiteral("de volta")));
        // The failed lines were dropped rather than queued, so "de volta" is the first line in the
        // file.
        QCOMPARE(testing::traceText(folder.traceLines().value(0)), QStringLiteral("de volta"));
        // Recovering from the failure shows no second box.
        QCOMPARE(rec.messages().size(), 1);
    }

    // Folder and files are for the installation's users only, whatever the umask.
    void folderAndFilesAreForTheUserAndGroupOnly_data() {
        QTest::addColumn<int>("umaskValue");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 077") << 077;
    }
    void folderAndFilesAreForTheUserAndGroupOnly() {
        QFETCH(int, umaskValue);
        testing::ProgramFolder folder;
        // The umask is changed only around the write that creates the folder and file, and it is
        // restored before any check. A failing check therefore cannot leave the process umask
        // altered.
        const mode_t previous = ::umask(mode_t(umaskValue));
        const bool written = WriteTrace(QStringLiteral("com usuario e comando"));
        ::umask(previous);
        QVERIFY(written);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(traceFolder()).constData(), &st), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits. 0770 under every umask shows the mode does not depend on the umask; with
        // umask 077 alone, group access would be removed.
        QCOMPARE(int(st.st_mode & 07777), 0770);
        QCOMPARE(::stat(QFile::encodeName(traceFilePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0660);
    }
};

// The moc output included after this line supplies the meta-object code for the Q_OBJECT class
// declared in this .cpp.
VELTRA_TEST_MAIN(TestTraceLog)
#include "tst_tracelog.moc"
