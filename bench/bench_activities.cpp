// The activity plan's two heavy paths, each against an independent tool on
// the same data in the same run:
//
// 1. The activity list's refresh over 10,000 activities, each with two
//    formatted texts of about 2 KB (observation and result), from the query
//    to the painted list, against isql-fb fetching the same rows with the
//    list's SELECT. Goal: at most 1.0.
// 2. The PGA export of 2,000 activities (RELATORIO_PGA.xls and .xlsx, from
//    the rows read to both files written), against LibreOffice Calc
//    converting a CSV of the same rows to .xlsx. Goal: ours at least three
//    times faster.
//
//   build/bin/bench_activities [runs=3] [list=10000] [export=2000]
//
// Median of the runs with the lowest and highest of each side; the
// process's peak memory (VmHWM, what getrusage's ru_maxrss reports) before
// and after, with a goal of under 300 MB after the list's refreshes. Exit
// code 0 when the goals are met, 1 when not, 2 on a failure.

#include <QApplication>
#include <QStandardPaths>
#include <QTableView>
#include <cstdio>

#include "BenchOffice.h"
#include "BenchProcess.h"
#include "BenchTiming.h"
#include "RtfSample.h"
#include "activities/ActivityData.h"
#include "activities/ActivityListScreen.h"
#include "activities/PgaReportScreen.h"
#include "framework/KeyedComboBox.h"
#include "framework/ParameterStore.h"
#include "framework/SheetExport.h"
#include "framework/TextListModel.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"

namespace {

// These topic IDs are inserted below as ATIVIDADE_TOPICO rows and also used as filters. The SELECT
// timed for isql-fb hard-codes 901, so kListTopic must stay equal to it.
constexpr int kListTopic = 901, kExportTopic = 902;

// The PGA export of a topic's activities: both files, as the report screen writes them.
bool exportTopic(int count) {
    activities::ActivityFilter f;
    f.company = QStringLiteral("1");
    f.topicId = QString::number(kExportTopic);
    const QList<activities::Activity> rows = activities::readActivities(f, activities::ActivityOrder::Report);
    // Returns false when the number of rows read differs from `count`, or when exportPga, given no
    // parent widget, returns anything but Saved. The caller folds this into one flag over all
    // runs.
    return rows.size() == count && activities::exportPga(nullptr, rows) == framework::ExportOutcome::Saved;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller chose one, so no display is needed; grab()
    // still renders the list into a pixmap.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument converts to 0 and is raised to 1, so `bench_activities x` makes one
    // run. A missing argument takes its default.
    const int runs = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3);
    const int listCount = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000);
    const int exportCount = std::max(1, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 2000);
    // The tools are checked before any database is made, so a missing tool exits with 2 at once.
    if (!bench::toolsFound({"isql-fb", "soffice"})) return 2;
    // VmHWM is reported in kB, so the goal is 300 × 1024 = 307,200 kB.
    constexpr long kPeakGoalKb = 300 * 1024;
    int rc = 0;
    {
        testing::TestSession s;
        if (!bench::openSession(s, QStringLiteral("benchactivities"))) return 2;
        // Collects the texts of the message boxes shown during the run. They are printed when a
        // refresh or an export comes out incomplete.
        platform::dialogs::Recorder anyBox;
        // These are the lookup rows of company 1 that every activity points to: both topics and
        // status 911.
        for (const QString& sql :
             {QStringLiteral("INSERT INTO ATIVIDADE_TOPICO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                             "(901, 'DESENVOLVIMENTO SETORIAL', 'S', 1)"),
              QStringLiteral("INSERT INTO ATIVIDADE_TOPICO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                             "(902, 'CAPACITAÇÃO', 'S', 1)"),
              QStringLiteral("INSERT INTO ATIVIDADE_STATUS (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                             "(911, 'EM ANDAMENTO', 'S', 1)")})
            testing::exec(sql);
        // Inserts responsibles 921, 922 and 923, the three IDs that each activity row names.
        for (int i = 0; i < 3; ++i)
            testing::exec(
                QStringLiteral("INSERT INTO ATIVIDADE_RESPONSAVEL (ID, DESCRICAO, ATIVO, ID_EMPRESA) "
                               "VALUES (?, ?, 'S', 1)"),
                {921 + i, QStringLiteral("RESPONSÁVEL %1").arg(i + 1)});
        {
            // All activity rows go in through this one transaction, which is committed after both
            // loops.
            platform::db::Transaction tr(s.dm().connection, platform::db::Isolation::ReadCommitted,
                                         QStringLiteral("bench"));
            platform::db::Query q(tr);
            q.setSql(QStringLiteral(
                "INSERT INTO ATIVIDADE (ID, ID_EMPRESA, ID_TOPICO, ID_STATUS, ASSUNTO, PRAZO, OBSERVACAO, "
                "RESULTADO, ID_RESPONSAVEL1, ID_RESPONSAVEL2, ID_RESPONSAVEL3, DELETADO, DATA_INICIO, "
                "DATA_PREVISAO, DATA_CONCLUSAO, USUARIO) VALUES (?, 1, ?, 911, ?, ?, ?, ?, 921, 922, 923, "
                "'N', "
                "?, ?, ?, 'BENCH')"));
            // Dates derive from the ID. For ID 100, the start is day + 10 (100 % 90), the forecast
            // is day + 100 and the conclusion is day + 100.
            const QDate day(2026, 1, 1);
            auto add = [&](int id, int topic) {
                // Each text gets its own seed (7000 + id and 9000 + id), so observation and result
                // differ from each other and from row to row. sampleRtf emits only ASCII, so
                // fromLatin1 keeps it byte for byte.
                q.setParams({id, topic, QStringLiteral("TEMA DA ATIVIDADE %1").arg(id),
                             QStringLiteral("Execução mensal"),
                             QString::fromLatin1(bench::sampleRtf(2048, 7000u + unsigned(id))),
                             QString::fromLatin1(bench::sampleRtf(2048, 9000u + unsigned(id))),
                             day.addDays(id % 90), day.addDays(id % 180), day.addDays(id % 365)});
                q.exec();
            };
            // List IDs start at 1 and export IDs at 100000. The two ranges stay apart while the
            // list count is below 100,000.
            for (int i = 0; i < listCount; ++i) add(1 + i, kListTopic);
            for (int i = 0; i < exportCount; ++i) add(100000 + i, kExportTopic);
            tr.commit();
        }
        // Holds the export folder, the CSV, LibreOffice's output and the isql script, and is
        // removed when the block ends.
        QTemporaryDir dir;

        // 1. The list, filtered on the list's topic.
        QAction* command = s.mainWindow().action(QStringLiteral("mnuAtividades"));
        // This is the menu action that opens the activity list; without it the benchmark exits
        // with 2.
        if (!command) return 2;
        command->trigger();
        // qobject_cast gives null when no screen of that form name opened, or when it has another
        // type.
        auto* list = qobject_cast<activities::ActivityListScreen*>(
            s.mainWindow().childScreen(QStringLiteral("TfrmListaAtividades")));
        if (!list) {
            std::fprintf(stderr, "the activity list did not open\n");
            return 2;
        }
        // An untimed first refresh, filtered on the list topic, confirms that every inserted
        // activity is shown before the timing starts.
        list->topicFilter()->setHeldId(QString::number(kListTopic));
        list->refresh();
        QApplication::processEvents();
        if (list->model()->rowCount() != listCount) {
            std::fprintf(stderr, "the list shows %d activities of %d\n", list->model()->rowCount(),
                         listCount);
            return 2;
        }
        // VmHWM is the peak since the process started, so this baseline already includes the
        // inserts.
        const long hwmBeforeList = bench::statusKb("VmHWM");
        bool complete = true;
        // Each timed run refreshes, lets queued events run and grabs the list widget, which
        // renders it, so the time reaches the painted list. One run with a short count clears
        // `complete` for good.
        const bench::Spread screen = bench::spreadOfRuns(runs, [&] {
            list->refresh();
            QApplication::processEvents();
            (void)list->list()->grab();
            complete = complete && list->model()->rowCount() == listCount;
        });
        const long hwmAfterList = bench::statusKb("VmHWM");

        // 2. The export.
        framework::StoreParameter(QStringLiteral("DIR_ARQUIVOS"), dir.filePath(QStringLiteral("exportacao")));
        bool exported = true;
        const bench::Spread ours =
            bench::spreadOfRuns(runs, [&] { exported = exportTopic(exportCount) && exported; });
        const long hwmAfterExport = bench::statusKb("VmHWM");
        // Failures inside the timed runs are reported only here, after both timings.
        if (!complete || !exported) {
            std::fprintf(stderr, "a refresh or an export was incomplete: %s\n",
                         qPrintable(anyBox.messageTexts().join(u' ')));
            return 2;
        }
        // The CSV holds the .xlsx sheet of the same export rows. They are read again here, outside
        // any timing.
        const QString csv = dir.filePath(QStringLiteral("pga.csv"));
        {
            activities::ActivityFilter f;
            f.company = QStringLiteral("1");
            f.topicId = QString::number(kExportTopic);
            if (!bench::writeCsv(
                    activities::pgaSheets(activities::readActivities(f, activities::ActivityOrder::Report))
                        .xlsx,
                    csv))
                return 2;
        }
        // All conversions share one profile. The untimed first run below creates it, so the timed
        // runs measure only the conversion.
        const bench::OfficeConversion conversion(csv, dir.filePath(QStringLiteral("office")));
        if (!conversion.run()) {
            std::fprintf(stderr, "LibreOffice failed\n");
            return 2;
        }
        bool officeOk = true;
        // Each timed run converts the same CSV into the same output folder.
        const bench::Spread lo = bench::spreadOfRuns(runs, [&] { officeOk = conversion.run() && officeOk; });

        const testing::TestDatabase& db = s.installation().db();
        QByteArray errors;
        bench::Spread isql;
        // The SELECT repeats the list's columns and joins for topic 901. SET BLOB ALL makes
        // isql-fb print the blob columns, so both texts of each row are fetched too.
        const bool isqlOk = bench::timeIsql(
            s,
            QStringLiteral(
                "SET BLOB ALL;\n"
                "SELECT A.ID, A.ID_TOPICO, T.DESCRICAO AS TOPICO, A.ID_STATUS, S.DESCRICAO AS SITUACAO, "
                "A.ASSUNTO, A.PRAZO, A.OBSERVACAO, A.RESULTADO, A.ID_RESPONSAVEL1, R1.DESCRICAO AS "
                "GESTOR, "
                "A.ID_RESPONSAVEL2, R2.DESCRICAO AS RESPONSAVEL1, A.ID_RESPONSAVEL3, "
                "R3.DESCRICAO AS RESPONSAVEL2, A.DATA_INICIO, A.DATA_PREVISAO, A.DATA_CONCLUSAO, "
                "A.DATA_ALTERACAO, A.USUARIO FROM ATIVIDADE A "
                "LEFT JOIN ATIVIDADE_TOPICO T ON T.ID = A.ID_TOPICO AND T.ID_EMPRESA = A.ID_EMPRESA "
                "LEFT JOIN ATIVIDADE_STATUS S ON S.ID = A.ID_STATUS AND S.ID_EMPRESA = A.ID_EMPRESA "
                "LEFT JOIN ATIVIDADE_RESPONSAVEL R1 ON R1.ID = A.ID_RESPONSAVEL1 AND R1.ID_EMPRESA = "
                "A.ID_EMPRESA "
                "LEFT JOIN ATIVIDADE_RESPONSAVEL R2 ON R2.ID = A.ID_RESPONSAVEL2 AND R2.ID_EMPRESA = "
                "A.ID_EMPRESA "
                "LEFT JOIN ATIVIDADE_RESPONSAVEL R3 ON R3.ID = A.ID_RESPONSAVEL3 AND R3.ID_EMPRESA = "
                "A.ID_EMPRESA "
                "WHERE A.ID_EMPRESA = 1 AND COALESCE(A.DELETADO, 'N') <> 'S' AND A.ID_TOPICO = 901;\n"),
            dir.filePath(QStringLiteral("lista.sql")), runs, &isql, &errors);
        // `errors` holds only isql-fb's stderr, so a LibreOffice failure prints an empty reason.
        if (!isqlOk || !officeOk) {
            std::fprintf(stderr, "isql-fb or LibreOffice failed: %s\n", errors.constData());
            return 2;
        }

        // Lower is better for the first ratio and higher for the second. Screen 380 ms against
        // isql-fb 400 ms gives 0.95, which meets its goal; LibreOffice 3,000 ms against ours 900
        // ms gives 3.33, which meets its goal.
        const double listRatio = screen.median / isql.median;
        const double exportRatio = lo.median / ours.median;
        std::printf("activities (%s database), %d runs each: median, lowest, highest (ms)\n",
                    db.target().server ? "server" : "embedded", runs);
        std::printf("\n%-52s %10s %10s %10s\n", "measure", "median", "low", "high");
        std::printf("list of %d activities (two 2 KB texts each)\n", listCount);
        bench::printRow("  refresh until the list is painted", screen);
        bench::printRow("  isql-fb, the list's SELECT", isql);
        std::printf("%-52s %10.2f   (goal: at most 1.00)\n", "  ratio screen/isql-fb", listRatio);
        std::printf("PGA export of %d activities\n", exportCount);
        bench::printRow("  RELATORIO_PGA.xls + .xlsx (ours)", ours);
        bench::printRow("  LibreOffice, CSV to .xlsx", lo);
        std::printf("%-52s %10.2f   (goal: at least 3.00)\n", "  ratio LibreOffice/ours", exportRatio);
        std::printf("\n%-52s %10s\n", "peak memory", "kB");
        std::printf("%-52s %10ld\n", "before the refreshes", hwmBeforeList);
        std::printf("%-52s %10ld   (goal: under %ld)\n", "after the refreshes", hwmAfterList, kPeakGoalKb);
        std::printf("%-52s %10ld\n", "after the exports", hwmAfterExport);
        // Exit 0 needs all three goals. The memory goal uses the peak after the refreshes, not the
        // one after the exports.
        rc = listRatio <= 1.0 && exportRatio >= 3.0 && hwmAfterList < kPeakGoalKb ? 0 : 1;
    }
    // This runs after the session's block has ended, so the session is destroyed before the
    // database layer shuts down.
    platform::db::shutdown();
    return rc;
}
