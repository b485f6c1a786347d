// The projects' two heavy paths, each against an independent tool on the
// same data in the same run:
//
// 1. The project letter of a project whose nine sections hold about 100 KB
//    of RTF each (the rich-edit control's form): read from the database,
//    written, stored in REL_PROJETO and laid out for the preview
//    (projects::printProjectLetter's steps without the window), against
//    `unrtf --html` converting the same nine texts (nine processes, as the
//    texts are nine files). Goal: ours at most half of unrtf's time.
// 2. The project list's refresh ("Atualizar", then one paint of the list)
//    over 5,000 projects of one status, against isql-fb fetching the same
//    rows with the list's SELECT. Goal: at most 1.0.
//
//   build/bin/bench_projects [runs=5] [projects=5000]
//
// Median of the runs with the lowest and highest of each side; the
// process's peak memory (VmHWM, what getrusage's ru_maxrss reports) before
// and after, with a goal of under 300 MB after the list's refreshes. Exit
// code 0 when the goals are met, 1 when not, 2 on a failure.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <cstdio>

#include "BenchProcess.h"
#include "BenchTiming.h"
#include "RtfSample.h"
#include "core/DataAccess.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/report/ReportOutput.h"
#include "platform/richtext/RichText.h"
#include "projects/ProjectLetter.h"
#include "projects/ProjectListScreen.h"
#include "projects/ProjectSections.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // std::max clamps a zero, negative or non-numeric argument (toInt gives 0) to 1, so there is
    // always at least one run and one project.
    const int runs = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);
    const int count = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000);
    // A missing isql-fb or unrtf ends the run with exit code 2 before any database work starts.
    if (!bench::toolsFound({"isql-fb", "unrtf"})) return 2;
    // VmHWM is read in kilobytes, so the 300 MB goal is kept as 300 * 1024 kB.
    constexpr long kPeakGoalKb = 300 * 1024;
    int rc = 0;
    {
        testing::TestSession s;
        if (!bench::openSession(s, QStringLiteral("benchprojects"))) return 2;
        // Records every message box shown while it lives; the check after the refreshes fails the
        // run if any message was shown.
        platform::dialogs::Recorder anyBox;
        // Status 1 must exist before the PROJETO rows that reference it as ID_STATUS.
        testing::exec(
            QStringLiteral("INSERT INTO STATUS_PROJETO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (1, "
                           "'EM ANDAMENTO', 'S', 1)"));

        // 1. The letter.
        QStringList texts;
        qint64 rtfBytes = 0;
        // Nine sections of about 100 KB each, from seeds 777 to 785, so the texts differ. rtfBytes
        // counts characters, which equals bytes because the texts are Latin-1.
        for (int i = 0; i < 9; ++i) {
            texts << QString::fromLatin1(bench::sampleRtf(100 * 1024, 777u + unsigned(i)));
            rtfBytes += texts.last().size();
        }
        {
            // The parameters are the ID 1 followed by the nine texts, filling the ten placeholders
            // in order. The nine section columns from sectionColumns must therefore match the
            // order of the texts.
            QVariantList p = {1};
            for (const QString& t : texts) p << t;
            testing::exec(
                QStringLiteral("INSERT INTO PROJETO (ID, ID_EMPRESA, TITULO, DATA, LOCAL, ID_STATUS, "
                               "USUARIO, %1) VALUES (?, 1, 'PROJETO GRANDE', CURRENT_DATE, 'SEDE', 1, "
                               "'BENCH', ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(projects::sectionColumns()),
                p);
        }
        // VmHWM is the peak resident memory so far and never falls, so each later reading includes
        // everything measured before it.
        const long hwmBeforeLetter = bench::statusKb("VmHWM");
        int pages = 0;
        // Each run reads project 1, writes its letter into a fresh document, stores the result as
        // REL_PROJETO rows and counts the pages of the report layout.
        const bench::Spread letter = bench::spreadOfRuns(runs, [&] {
            const std::optional<projects::ProjectLetterData> d = projects::readProjectForLetter(
                QStringLiteral("1"), QStringLiteral("1"), projects::LetterForm::Full);
            auto doc = std::make_shared<QTextDocument>();
            projects::writeProjectLetter(doc.get(), *d, projects::LetterForm::Full);
            const QString stored = platform::richtext::toStored(doc.get());
            {
                // Each run inserts a new REL_PROJETO row whose ID comes from GEN_REL_PROJETO_ID,
                // so repeated runs never collide on the key; the row is committed before the
                // layout.
                core::WorkTransaction tx;
                const QString id = core::NextGeneratorValue(QStringLiteral("GEN_REL_PROJETO_ID"));
                core::ExecStatement(
                    QStringLiteral("INSERT INTO REL_PROJETO (ID, USUARIO, RELATORIO) VALUES (?, 'BENCH', ?)"),
                    {id.toInt(), stored});
                tx.commit();
            }
            platform::report::Report r = projects::projectLetterReport();
            r.records.append({{QStringLiteral("RELATORIO"), projects::letterValue(stored, stored, doc)}});
            // This is overwritten by each run; the printed page count is the last run's.
            pages = platform::report::pageCount(r);
        });
        const long hwmAfterLetter = bench::statusKb("VmHWM");
        QTemporaryDir dir;
        QStringList files;
        // Each section is written to its own file as Latin-1, the same bytes the letter read,
        // because unrtf takes one file per process.
        for (int i = 0; i < 9; ++i) {
            files << dir.filePath(QStringLiteral("secao%1.rtf").arg(i + 1));
            QFile f(files.last());
            if (!f.open(QIODevice::WriteOnly)) return 2;
            f.write(texts[i].toLatin1());
        }
        bool unrtfOk = true;
        const bench::Spread unrtf = bench::spreadOfRuns(runs, [&] {
            for (const QString& file : files) {
                QProcess p;
                p.setStandardOutputFile(QProcess::nullDevice());
                p.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), file});
                // unrtfOk is combined across every file of every run, so a single failed or
                // unfinished process makes the whole comparison fail.
                unrtfOk = p.waitForFinished(-1) && p.exitCode() == 0 && unrtfOk;
            }
        });
        if (!unrtfOk) {
            std::fprintf(stderr, "unrtf failed\n");
            return 2;
        }

        // 2. The list.
        {
            // The list's projects are inserted through the database layer in one transaction,
            // outside any timing. IDs start at 100 to stay clear of project 1. Dates go back up to
            // 79 days (i % 80), inside the 90-day window of the isql query. Each row carries its
            // own 2 KB RTF.
            platform::db::Transaction tr(s.dm().connection, platform::db::Isolation::ReadCommitted,
                                         QStringLiteral("bench"));
            platform::db::Query q(tr);
            q.setSql(QStringLiteral(
                "INSERT INTO PROJETO (ID, ID_EMPRESA, TITULO, DATA, LOCAL, ID_STATUS, USUARIO, "
                "OBJETIVOS) VALUES (?, 1, ?, ?, ?, 1, 'BENCH', ?)"));
            const QDate today = QDate::currentDate();
            for (int i = 0; i < count; ++i) {
                q.setParams({100 + i, QStringLiteral("PROJETO %1 DA ASSOCIAÇÃO").arg(i + 1),
                             today.addDays(-(i % 80)), QStringLiteral("AUDITÓRIO %1").arg(i % 20),
                             QString::fromLatin1(bench::sampleRtf(2048, 5000u + unsigned(i)))});
                q.exec();
            }
            tr.commit();
        }
        // The list is opened through the main window's btProjetos action, the same way the command
        // does it; the window is then looked up by its name.
        QAction* command = s.mainWindow().action(QStringLiteral("btProjetos"));
        if (!command) return 2;
        command->trigger();
        auto* list = qobject_cast<projects::ProjectListScreen*>(
            s.mainWindow().childScreen(QStringLiteral("TfrmListaProjetos")));
        if (!list) {
            std::fprintf(stderr, "the project list did not open\n");
            return 2;
        }
        QApplication::processEvents();
        // Project 1 from the letter has the same company and status and today's date, so it is
        // listed too: 5000 inserted projects show as 5001 rows.
        const int expected = count + 1;
        if (list->model()->rowCount() != expected) {
            std::fprintf(stderr, "the list shows %d projects of %d\n", list->model()->rowCount(), expected);
            return 2;
        }
        const long hwmBeforeList = bench::statusKb("VmHWM");
        bool complete = true;
        // Each run clicks Atualizar, lets the events run and grabs the list so it paints. complete
        // stays true only if every refresh shows all expected rows.
        const bench::Spread screen = bench::spreadOfRuns(runs, [&] {
            QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
            QApplication::processEvents();
            (void)list->list()->grab();
            complete = complete && list->model()->rowCount() == expected;
        });
        const long hwmAfterList = bench::statusKb("VmHWM");
        if (!complete || !anyBox.messages().isEmpty()) {
            std::fprintf(stderr, "a refresh did not list every project (or showed a message)\n");
            return 2;
        }
        const testing::TestDatabase& db = s.installation().db();
        QByteArray errors;
        bench::Spread isql;
        // isql-fb runs the list's SELECT from a script file. The lower date bound is today minus
        // 90 days, which keeps all the inserted rows in the result.
        const bool isqlOk = bench::timeIsql(
            s,
            QStringLiteral("SELECT ID, TITULO, LOCAL, DATA FROM PROJETO WHERE ID_EMPRESA = 1 AND ID_STATUS "
                           "= 1 AND DATA >= '%1' ORDER BY DATA, ID;\n")
                .arg(QDate::currentDate().addDays(-90).toString(Qt::ISODate)),
            dir.filePath(QStringLiteral("lista.sql")), runs, &isql, &errors);
        if (!isqlOk) {
            std::fprintf(stderr, "isql-fb failed: %s\n", errors.constData());
            return 2;
        }

        // A ratio below 1 means ours is faster; the goals are at most 0.5 for the letter against
        // unrtf and at most 1.0 for the list against isql-fb.
        const double letterRatio = letter.median / unrtf.median;
        const double listRatio = screen.median / isql.median;
        std::printf("projects (%s database), %d runs each: median, lowest, highest (ms)\n",
                    db.target().server ? "server" : "embedded", runs);
        std::printf("\n%-52s %10s %10s %10s\n", "measure", "median", "low", "high");
        std::printf("letter of nine sections, %.0f KB of RTF, %d pages\n", double(rtfBytes) / 1024, pages);
        bench::printRow("  read, write, store, lay out (ours)", letter);
        bench::printRow("  unrtf --html of the nine texts", unrtf);
        std::printf("%-52s %10.2f   (goal: at most 0.50)\n", "  ratio ours/unrtf", letterRatio);
        std::printf("list of %d projects\n", expected);
        bench::printRow("  Atualizar until the list is painted", screen);
        bench::printRow("  isql-fb, the list's SELECT", isql);
        std::printf("%-52s %10.2f   (goal: at most 1.00)\n", "  ratio screen/isql-fb", listRatio);
        std::printf("\n%-52s %10s\n", "peak memory", "kB");
        std::printf("%-52s %10ld\n", "before the letters", hwmBeforeLetter);
        std::printf("%-52s %10ld\n", "after the letters", hwmAfterLetter);
        std::printf("%-52s %10ld\n", "before the refreshes (list open)", hwmBeforeList);
        std::printf("%-52s %10ld   (goal: under %ld)\n", "after the refreshes", hwmAfterList, kPeakGoalKb);
        // Exit code 0 needs all three goals at once: both ratios and the peak memory after the
        // refreshes.
        rc = letterRatio <= 0.5 && listRatio <= 1.0 && hwmAfterList < kPeakGoalKb ? 0 : 1;
    }
    platform::db::shutdown();
    return rc;
}
