// The agenda's two heavy paths, each against an independent tool on the
// same data in the same run:
//
// 1. The month browser's refresh of a month holding 2,000 events (each with
//    a formatted agenda of about 1 KB), from the query to the painted list,
//    against isql-fb fetching the same rows with the browser's SELECT.
//    Goal: at most 1.0.
// 2. The export of 5,000 events (AGENDA.xls and AGENDA.xlsx, from the rows
//    read to both files written), against LibreOffice Calc converting a CSV
//    of the same rows to .xlsx. Goal: ours at least three times faster.
//
//   build/bin/bench_agenda [runs=3] [month=2000] [export=5000]
//
// Median of the runs with the lowest and highest of each side; peak memory
// (VmHWM) before and after. Exit code 0 when both goals are met, 1 when not,
// 2 on a failure.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "BenchOffice.h"
#include "BenchProcess.h"
#include "BenchTiming.h"
#include "RtfSample.h"
#include "agenda/AgendaData.h"
#include "agenda/AgendaReportScreens.h"
#include "agenda/AgendaScreen.h"
#include "core/DataAccess.h"
#include "framework/ParameterStore.h"
#include "framework/SheetExport.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller chose one, so no display is needed to
    // render the browser.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument converts to 0 and is raised to 1. A missing argument takes its
    // default.
    const int runs = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3);
    const int monthCount = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000);
    const int exportCount = std::max(1, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5000);
    // Both tools are checked before the database is made; a missing one exits with 2.
    if (!bench::toolsFound({"isql-fb", "soffice"})) return 2;
    int rc = 0;
    {
        testing::TestSession s;
        if (!bench::openSession(s, QStringLiteral("benchagenda"))) return 2;
        // Collects message box texts, which are printed if a refresh or an export comes out
        // incomplete.
        platform::dialogs::Recorder anyBox;
        // Status 900 is used by every event row. The SELECT timed for isql-fb joins AGENDA_STATUS
        // with an inner JOIN, so an event without this row would not be fetched.
        testing::exec(QStringLiteral(
            "INSERT INTO AGENDA_STATUS (ID, DESCRICAO, DELETADO) VALUES (900, 'MARCADA', 'N')"));
        // March 2024 is the month that the isql-fb SELECT hard-codes with BETWEEN '2024-03-01' AND
        // '2024-03-31'; changing one needs the other.
        const QDate month(2024, 3, 1);
        // Export events fill 2025, apart from the month's events, so neither date range picks up
        // the other's rows.
        const QDate exportStart(2025, 1, 1);
        {
            // All event rows go in through one transaction, committed after both loops.
            platform::db::Transaction tr(s.dm().connection, platform::db::Isolation::ReadCommitted,
                                         QStringLiteral("bench"));
            platform::db::Query q(tr);
            q.setSql(
                QStringLiteral("INSERT INTO AGENDA (ID, DELETADO, DATA, ID_STATUS, REUNIAO, PAUTA, "
                               "HORA_INICIO, HORA_FIM, LOCAL, "
                               "PARTICIPANTES, OBSERVACAO, ENDERECO, NOTA, EVENTO_REUNIAO, USUARIO) VALUES "
                               "(?, 'N', ?, 900, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'REUNIÃO', 'BENCH')"));
            // Times derive from the ID. For ID 13, the start is 11:31 (13 * 7 = 91, and 91 % 60 =
            // 31) and the end is 12:30. The end hour is always one past the start hour, so the
            // start stays before the end.
            auto add = [&](int id, const QDate& day) {
                q.setParams(
                    {id, day, QStringLiteral("REUNIÃO %1 DA DIRETORIA").arg(id),
                     QString::fromLatin1(bench::sampleRtf(1024, 9000u + unsigned(id))),
                     QTime(8 + id % 10, (id * 7) % 60), QTime(9 + id % 10, 30),
                     QStringLiteral("AUDITÓRIO %1").arg(id % 20),
                     QStringLiteral("Diretoria\nConselho fiscal"), QStringLiteral("Observação %1").arg(id),
                     QStringLiteral("Rua das Flores, %1").arg(id), QStringLiteral("Release %1").arg(id)});
                q.exec();
            };
            // i % 31 (March's days) spreads the events over each day of the month; i = 31 falls on
            // March 1 again.
            for (int i = 0; i < monthCount; ++i) add(1 + i, month.addDays(i % month.daysInMonth()));
            // i % 365 covers every day of 2025, which is not a leap year, from January 1 to
            // December 31.
            for (int i = 0; i < exportCount; ++i) add(100000 + i, exportStart.addDays(i % 365));
            tr.commit();
        }
        // Holds the export folder, the CSV, LibreOffice's output and the isql script until the
        // block ends.
        QTemporaryDir dir;

        // 1. The browser.
        QAction* command = s.mainWindow().action(QStringLiteral("mnuAgenda"));
        // This is the menu action that opens the agenda; without it the benchmark exits with 2.
        if (!command) return 2;
        command->trigger();
        auto* browser =
            qobject_cast<agenda::AgendaScreen*>(s.mainWindow().childScreen(QStringLiteral("TfrmAgenda")));
        if (!browser) {
            std::fprintf(stderr, "the agenda did not open\n");
            return 2;
        }
        // Setting the reference month is the untimed first load. The count check after it confirms
        // that all the month's events are shown.
        browser->setReference(month);
        QApplication::processEvents();
        if (browser->model()->rowCount() != monthCount) {
            std::fprintf(stderr, "the month shows %d events of %d\n", browser->model()->rowCount(),
                         monthCount);
            return 2;
        }
        // VmHWM is the peak since the process started, so this baseline already includes the
        // inserts.
        const long hwmBeforeMonth = bench::statusKb("VmHWM");
        bool complete = true;
        // Each timed run refreshes, lets queued events run and grabs the list widget, which
        // renders it. One run with a short count clears `complete`.
        const bench::Spread screen = bench::spreadOfRuns(runs, [&] {
            browser->refresh();
            QApplication::processEvents();
            (void)browser->list()->grab();
            complete = complete && browser->model()->rowCount() == monthCount;
        });
        const long hwmAfterMonth = bench::statusKb("VmHWM");

        // 2. The export.
        const QString folder = dir.filePath(QStringLiteral("exportacao"));
        framework::StoreParameter(QStringLiteral("DIR_ARQUIVOS"), folder);
        // exportStart + 364 is December 31, 2025, the last day the export rows use.
        const QDate exportEnd = exportStart.addDays(364);
        bool exported = true;
        // Each timed run reads the year's events and exports them under the name AGENDA.xls. A
        // count other than exportCount, or any outcome but Saved, clears `exported`.
        const bench::Spread ours = bench::spreadOfRuns(runs, [&] {
            const QList<agenda::Event> events = agenda::readEvents(exportStart, exportEnd);
            exported =
                exported && events.size() == exportCount &&
                framework::exportSheet(nullptr, agenda::agendaSheet(events), QStringLiteral("AGENDA.xls")) ==
                    framework::ExportOutcome::Saved;
        });
        const long hwmAfterExport = bench::statusKb("VmHWM");
        // Failures inside the timed runs are reported only here, after both timings.
        if (!complete || !exported) {
            std::fprintf(stderr, "a refresh or an export was incomplete: %s\n",
                         qPrintable(anyBox.messageTexts().join(u' ')));
            return 2;
        }
        // The same rows as CSV, converted by LibreOffice (its own profile, started once before).
        const QString csv = dir.filePath(QStringLiteral("agenda.csv"));
        // The CSV is built from the same sheet as the export, with rows read again outside any
        // timing.
        if (!bench::writeCsv(agenda::agendaSheet(agenda::readEvents(exportStart, exportEnd)), csv)) return 2;
        // All conversions share one profile. The untimed first call below creates it, so the timed
        // calls measure only the conversion.
        const bench::OfficeConversion conversion(csv, dir.filePath(QStringLiteral("office")));
        const auto office = [&] { return conversion.run(); };
        if (!office()) {
            std::fprintf(stderr, "LibreOffice failed\n");
            return 2;
        }
        bool officeOk = true;
        const bench::Spread lo = bench::spreadOfRuns(runs, [&] { officeOk = office() && officeOk; });

        const testing::TestDatabase& db = s.installation().db();
        QByteArray errors;
        bench::Spread isql;
        // The SELECT for isql-fb picks the month by literal dates and orders by date, start time
        // and ID. SET BLOB ALL makes it print the blob columns, so each row's formatted agenda is
        // fetched too.
        const bool isqlOk = bench::timeIsql(
            s,
            QStringLiteral("SET BLOB ALL;\nSELECT A.ID, A.DELETADO, A.DATA, A.ID_STATUS, S.DESCRICAO, "
                           "A.REUNIAO, A.PAUTA, A.HORA_INICIO, A.HORA_FIM, A.LOCAL, A.PARTICIPANTES, "
                           "A.OBSERVACAO, A.ENDERECO, A.NOTA, A.EVENTO_REUNIAO, A.USUARIO, A.UID_CONVITE, "
                           "A.SEQUENCIA_CONVITE FROM AGENDA A JOIN AGENDA_STATUS S ON S.ID = A.ID_STATUS "
                           "WHERE A.DATA BETWEEN '2024-03-01' AND '2024-03-31' AND A.DELETADO = 'N' "
                           "ORDER BY A.DATA, A.HORA_INICIO, A.ID;\n"),
            dir.filePath(QStringLiteral("mes.sql")), runs, &isql, &errors);
        // `errors` holds only isql-fb's stderr, so a LibreOffice failure prints an empty reason.
        if (!isqlOk || !officeOk) {
            std::fprintf(stderr, "isql-fb or LibreOffice failed: %s\n", errors.constData());
            return 2;
        }

        // Screen 500 ms against isql-fb 520 ms gives 0.96, which meets its goal of at most 1;
        // LibreOffice 4,000 ms against ours 1,500 ms gives 2.67, which misses its goal of at least
        // 3.
        const double monthRatio = screen.median / isql.median;
        const double exportRatio = lo.median / ours.median;
        std::printf("agenda (%s database), %d runs each: median, lowest, highest (ms)\n",
                    db.target().server ? "server" : "embedded", runs);
        std::printf("\n%-52s %10s %10s %10s\n", "measure", "median", "low", "high");
        std::printf("month of %d events\n", monthCount);
        bench::printRow("  refresh until the list is painted", screen);
        bench::printRow("  isql-fb, the browser's SELECT", isql);
        std::printf("%-52s %10.2f   (goal: at most 1.00)\n", "  ratio screen/isql-fb", monthRatio);
        std::printf("export of %d events\n", exportCount);
        bench::printRow("  AGENDA.xls + AGENDA.xlsx (ours)", ours);
        bench::printRow("  LibreOffice, CSV to .xlsx", lo);
        std::printf("%-52s %10.2f   (goal: at least 3.00)\n", "  ratio LibreOffice/ours", exportRatio);
        std::printf("\n%-52s %10s\n", "peak memory", "kB");
        std::printf("%-52s %10ld\n", "before the refreshes", hwmBeforeMonth);
        std::printf("%-52s %10ld\n", "after the refreshes", hwmAfterMonth);
        std::printf("%-52s %10ld\n", "after the exports", hwmAfterExport);
        // Only the two ratios decide the exit code; the memory peaks are printed but have no goal
        // here.
        rc = monthRatio <= 1.0 && exportRatio >= 3.0 ? 0 : 1;
    }
    // This runs after the session's block has ended, so the session is destroyed before the
    // database layer shuts down.
    platform::db::shutdown();
    return rc;
}
