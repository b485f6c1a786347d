// The work-plan query screen's refresh against Firebird's own isql-fb
// fetching the same rows, measured in the same run, and the memory the
// screen takes.
//
//   source /work/testenv.sh   (or any shell; see "Database" below)
//   build/bin/bench_workplanquery [runs=3] [items=100000]
//
// It is built with the tests (VELTRA_BUILD_TESTS, on by default): it works in
// their logged-in session.
//
// Set-up: a logged-in test installation (tests/support/TestSession: a new
// database from db/, the main window, a user logged in for company 1), the
// catalogues (entities, areas, statuses, responsible persons) and `items`
// open PLANO_TRABALHO items of company 1, each with two formatted texts
// (PROVIDENCIA2, OBSERVACAO) of about 2 KB of RTF in the rich-edit control's
// form, inserted in one transaction through one prepared statement. The
// screen ("TfrmPlanoTrabalho") is opened through the main window's command,
// offscreen; its default list (open items and those concluded in the last 90
// days) then shows every item.
//
// Screen: one run is a click on "Atualizar" (what the user does), then
// QApplication::processEvents() and one paint of the list (QWidget::grab()),
// timed from the click until the grab returns; the model must then hold all
// items. The refresh refills the four filter lists and runs the list's query
// (the items' columns without their formatted texts); the paint reads the
// formatted texts of the rows it shows and keeps of each its plain text on
// one line, a short copy (framework/ListText.h), reading only the head of a
// long text. After the timed refreshes one click on the "Providências"
// header sorts the list by that text, which reads every item's texts (timed
// once, not part of the goal).
//
// isql-fb: `isql-fb -q -ch UTF8 -i script DATABASE` with `SET BLOB ALL;` and
// the SELECT of what the list shows, its rows with their two formatted texts
// (the list's joins and conditions; the company and the date as literals),
// stdout to /dev/null, timed from the start of the process to its end: isql
// pays its process start and attachment, the screen works on the program's
// open connection; isql writes every row with its texts, the screen keeps the
// rows and paints the list with the texts of the rows painted. For
// comparison, isql-fb also runs the list's own query (no texts).
// The table also shows the rows with their texts fetched through the data
// layer alone (what a list that read every text would pay before any
// conversion) and the list's query, to see where the screen's time goes.
//
// Database: by default embedded, as most tests (VELTRA_TEST_FB_MODE unset or
// "embedded"). Embedded engines hold the file exclusively (ServerMode Super),
// so the benchmark measures the screen first, then closes its connection and
// runs isql-fb embedded on the bare path; isql inherits the process's
// environment (FIREBIRD_LOCK when the database layer set it for a non-root
// user). With VELTRA_TEST_FB_MODE=server (and the VELTRA_TEST_FB_* variables of
// testenv.sh) the database lives on the server and both sides attach through
// it (host:path), the screen's connection staying open.
//
// Memory: the process's peak RSS (VmHWM of /proc/self/status, what
// getrusage's ru_maxrss reports) after the set-up, after the screen opened
// (its first fill), after the timed refreshes and after the sort; and the
// current RSS (VmRSS) around the refreshes. Goal: a peak under 300 MB after
// the refreshes (the whole process: Qt, the embedded engine and its cache,
// the set-up's inserts and the screen).
//
// Output: a table on stdout (median, lowest and highest of the runs), the
// ratio screen/isql (goal: at most 1.0) and the peak against its goal; the
// exit code is 0 when both goals are met, 1 when not, 2 on a failure.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <functional>

#include "BenchProcess.h"
#include "BenchTiming.h"
#include "RtfSample.h"
#include "core/DataAccess.h"
#include "platform/db/FbDatabase.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichText.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"
#include "workplan/WorkPlanQueryScreen.h"

namespace {

// What the list shows for the default filters (company 1, no catalogue
// filter, concluded from the given date): its rows with the two formatted
// texts, or (withTexts false) the list's own query, workplan::queryWorkPlan.
QString listSelect(const QDate& concludedFrom, bool withTexts) {
    return QStringLiteral(
               "SELECT P.ID, P.TITULO, %1P.DATA_INICIO, P.PRAZO_CONCLUSAO, P.DATA_TERMINO, "
               "%2S.DESCRICAO AS STATUS_DESCRICAO "
               "FROM PLANO_TRABALHO P "
               "LEFT OUTER JOIN RESPONSAVEL R ON R.ID = P.ID_RESPONSAVEL1 "
               "LEFT OUTER JOIN STATUS_TRABALHO S ON S.ID = P.ID_STATUS "
               "WHERE P.ID_EMPRESA = 1 AND P.DELETADO = 'N' "
               "AND (P.DATA_TERMINO IS NULL OR P.DATA_TERMINO >= '%3') "
               "ORDER BY P.PRAZO_CONCLUSAO")
        .arg(withTexts ? QStringLiteral("P.PROVIDENCIA2, ") : QString(),
             withTexts ? QStringLiteral("P.OBSERVACAO, ") : QString(), concludedFrom.toString(Qt::ISODate));
}

using bench::Spread;
using bench::spreadOfRuns;
using bench::statusKb;

void insertCatalogues() {
    using testing::exec;
    const char* entities[] = {"FEDERAÇÃO DO COMÉRCIO", "PREFEITURA MUNICIPAL", "CÂMARA DE DIRIGENTES"};
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral(
                 "INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)"),
             {i + 1, QString::fromUtf8(entities[i])});
    const char* areas[] = {"EVENTOS", "CAPACITAÇÃO", "JURÍDICO", "COMUNICAÇÃO", "FINANCEIRO", "SAÚDE"};
    for (int i = 0; i < 6; ++i)
        exec(QStringLiteral("INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, "
                            "ID_TIPO_TRABALHO) VALUES (?, ?, 'S', 1, ?)"),
             {11 + i, QString::fromUtf8(areas[i]), 1 + i % 3});
    const char* statuses[] = {"ABERTO", "EM ANDAMENTO", "AGUARDANDO RETORNO", "SUSPENSO"};
    for (int i = 0; i < 4; ++i)
        exec(QStringLiteral(
                 "INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)"),
             {31 + i, QString::fromUtf8(statuses[i])});
    const char* people[] = {"ANA PAULA", "BRUNO LIMA", "CARLA SOUZA", "DÉBORA NUNES", "JOÃO ROCHA"};
    for (int i = 0; i < 5; ++i)
        exec(QStringLiteral(
                 "INSERT INTO RESPONSAVEL (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)"),
             {41 + i, QString::fromUtf8(people[i])});
}

// `items` open items, in one transaction through one prepared statement.
// Returns the bytes of formatted text written.
qint64 insertItems(platform::db::Connection& connection, int items) {
    platform::db::Transaction tr(connection, platform::db::Isolation::ReadCommitted, QStringLiteral("bench"));
    platform::db::Query q(tr);
    q.setSql(QStringLiteral(
        "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO, ID_SUBITEM, ID_SUBITEM2, TITULO, ID_STATUS, "
        "ID_RESPONSAVEL1, ID_RESPONSAVEL2, ID_RESPONSAVEL3, DATA_INICIO, PRAZO_CONCLUSAO, DATA_TERMINO, "
        "PROVIDENCIA2, OBSERVACAO, DELETADO, USUARIO) "
        "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, 'N', 'BENCH')"));
    const QDate today = QDate::currentDate();
    const QVariant none;
    qint64 bytes = 0;
    for (int i = 0; i < items; ++i) {
        const int entity = 1 + i % 3;
        // The generator ends the paragraph it is in: about 2 KB on average.
        const QString provisions = QString::fromLatin1(bench::sampleRtf(1640, 1000u + unsigned(i)));
        const QString results = QString::fromLatin1(bench::sampleRtf(1640, 900000u + unsigned(i)));
        bytes += provisions.size() + results.size();
        q.setParams({1000 + i, entity, 11 + (i % 2) * 3 + (entity - 1), i % 4 ? QVariant(11 + i % 6) : none,
                     QStringLiteral("Ação %1: reunião com a diretoria").arg(i + 1), 31 + i % 4, 41 + i % 5,
                     i % 3 ? QVariant(41 + (i + 1) % 5) : none, i % 7 ? none : QVariant(41 + (i + 2) % 5),
                     today.addDays(-(i % 200)), today.addDays(i % 365 - 100), provisions, results});
        q.exec();
    }
    tr.commit();
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3);
    const int items = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000);
    if (!bench::toolsFound({"isql-fb"})) return 2;
    constexpr long kPeakGoalKb = 300 * 1024;
    int rc = 0;
    {
        testing::TestSession s;
        if (!bench::openSession(s, QStringLiteral("benchworkplan"))) return 2;
        platform::dialogs::Recorder anyBox;

        QElapsedTimer setUp;
        setUp.start();
        insertCatalogues();
        const qint64 rtfBytes = insertItems(s.dm().connection, items);
        const double setUpMs = double(setUp.nsecsElapsed()) / 1e6;

        // The screen, opened as the user opens it; its first fill is not timed.
        const long hwmSetUp = statusKb("VmHWM");
        s.session().held.clear();
        QAction* command = s.mainWindow().action(QStringLiteral("btPlanoTrabalho"));
        if (!command || !command->isEnabled()) {
            std::fprintf(stderr, "the query screen's command is not available\n");
            return 2;
        }
        command->trigger();
        auto* screen = qobject_cast<workplan::WorkPlanQueryScreen*>(
            s.mainWindow().childScreen(QStringLiteral("TfrmPlanoTrabalho")));
        if (!screen) {
            std::fprintf(stderr, "the query screen did not open\n");
            return 2;
        }
        QApplication::processEvents();
        auto* refresh = screen->findChild<QPushButton*>(QStringLiteral("btAtualizar"));
        if (!refresh || screen->model()->rowCount() != items) {
            std::fprintf(stderr, "the screen lists %d items of %d\n", screen->model()->rowCount(), items);
            return 2;
        }
        (void)screen->list()->grab();
        const long hwmOpen = statusKb("VmHWM");
        const long rssBefore = statusKb("VmRSS");

        bool complete = true;
        const Spread screenTime = spreadOfRuns(runs, [&] {
            QTest::mouseClick(refresh, Qt::LeftButton);
            QApplication::processEvents();
            (void)screen->list()->grab();
            complete = complete && screen->model()->rowCount() == items;
        });
        const long hwmRefreshed = statusKb("VmHWM");
        const long rssAfter = statusKb("VmRSS");
        if (!complete || !anyBox.messages().isEmpty()) {
            std::fprintf(stderr, "a refresh did not list every item (or showed a message)\n");
            return 2;
        }

        // A sort by the provisions, as a click on the header does.
        QHeaderView* header = screen->list()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(workplan::WorkPlanQueryModel::Providencias) + 10,
                        header->height() / 2);
        const double sortMs = bench::bestOf(1, [&] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            (void)screen->list()->grab();
        });
        const long hwmSorted = statusKb("VmHWM");
        if (screen->model()->rowCount() != items || !anyBox.messages().isEmpty()) {
            std::fprintf(stderr, "the sort lost items (or showed a message)\n");
            return 2;
        }

        // Where the refresh's time goes: the rows alone through the data
        // layer, and the list's query.
        const QDate concludedFrom = QDate::currentDate().addDays(-90);
        const QString select = listSelect(concludedFrom, true);
        const Spread fetchTime = spreadOfRuns(runs, [&] {
            core::Lookup look;
            core::OpenQuery(core::Query1, select);
            const QStringList columns{QStringLiteral("ID"),
                                      QStringLiteral("TITULO"),
                                      QStringLiteral("PROVIDENCIA2"),
                                      QStringLiteral("DATA_INICIO"),
                                      QStringLiteral("PRAZO_CONCLUSAO"),
                                      QStringLiteral("DATA_TERMINO"),
                                      QStringLiteral("OBSERVACAO"),
                                      QStringLiteral("STATUS_DESCRICAO")};
            for (; !core::AtEnd(core::Query1); core::NextRow(core::Query1))
                for (const QString& c : columns) (void)core::FieldText(core::Query1, c);
        });
        workplan::WorkPlanFilter filter;
        filter.concludedFrom = concludedFrom;
        const Spread queryTime =
            spreadOfRuns(runs, [&] { (void)workplan::queryWorkPlan(QStringLiteral("1"), filter); });

        // isql-fb on the same database file.
        QTemporaryDir dir;
        Spread isqlTime;
        QByteArray errors;
        Spread isqlListTime;
        if (!bench::timeIsql(s, QStringLiteral("SET BLOB ALL;\n") + select + QStringLiteral(";\n"),
                             dir.filePath(QStringLiteral("select.sql")), runs, &isqlTime, &errors) ||
            !bench::timeIsql(s, listSelect(concludedFrom, false) + QStringLiteral(";\n"),
                             dir.filePath(QStringLiteral("list.sql")), runs, &isqlListTime, &errors)) {
            std::fprintf(stderr, "isql-fb failed: %s\n", errors.constData());
            return 2;
        }

        const testing::TestDatabase& db = s.installation().db();
        const double ratio = screenTime.median / isqlTime.median;
        std::printf(
            "work-plan query screen against isql-fb (%s database), %d runs each: median, lowest, "
            "highest (ms)\n",
            db.target().server ? "server" : "embedded", runs);
        std::printf("items: %d, formatted text: %.1f MB of RTF (about %lld bytes a text); set-up %.0f ms\n",
                    items, double(rtfBytes) / 1e6, qlonglong(rtfBytes / (2 * items)), setUpMs);
        std::printf("\n%-52s %10s %10s %10s\n", "measure", "median", "low", "high");
        bench::printRow("screen: Atualizar until the list is painted", screenTime);
        bench::printRow("  rows and texts fetched through the data layer", fetchTime);
        bench::printRow("  list query (queryWorkPlan, no texts)", queryTime);
        bench::printRow("isql-fb, rows and texts, SET BLOB ALL", isqlTime);
        std::printf("%-52s %10.2f   (goal: at most 1.00)\n", "ratio screen/isql-fb", ratio);
        bench::printRow("isql-fb, the list query alone (no texts)", isqlListTime);
        std::printf("%-52s %10.1f\n", "sort by \"Providências\" (one click, once)", sortMs);
        std::printf("\n%-52s %10s\n", "memory of the process", "kB");
        std::printf("%-52s %10ld\n", "peak RSS after the set-up (inserts)", hwmSetUp);
        std::printf("%-52s %10ld\n", "peak RSS after the screen opened", hwmOpen);
        std::printf("%-52s %10ld   (goal: under %ld)\n", "peak RSS after the refreshes", hwmRefreshed,
                    kPeakGoalKb);
        std::printf("%-52s %10ld\n", "peak RSS after the sort", hwmSorted);
        std::printf("%-52s %10ld -> %ld\n", "current RSS before -> after the refreshes", rssBefore, rssAfter);
        rc = ratio <= 1.0 && hwmRefreshed < kPeakGoalKb ? 0 : 1;
    }
    platform::db::shutdown();
    return rc;
}
