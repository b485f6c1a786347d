// The work plan's report screens opened from the main window's menu, driven
// by clicks and keys: the general report's options and the rows they choose,
// its date checks and the selection of several entities, and the
// entity-area relation.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>
#include <functional>

#include "core/DataAccess.h"
#include "framework/KeyedComboBox.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/report/ReportOutput.h"
#include "platform/richtext/RichText.h"
#include "shell/MainWindow.h"
#include "support/PdfText.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "workplan/EntityAreaReportScreen.h"
#include "workplan/EntitySelectionDialog.h"
#include "workplan/GeneralReportScreen.h"

using platform::dialogs::Recorder;
using testing::exec;
using testing::TestSession;
using workplan::GeneralReportScreen;

namespace {

// The titles of the fixture's items, by code.
const QMap<QString, QString> kTitles = {
    {"200", "PRIMEIRO"},     {"201", "SEGUNDO"}, {"202", "TERCEIRO"},         {"203", "QUARTO"},
    {"206", "SEM ENTIDADE"}, {"207", "SETIMO"},  {"208", "ENTIDADE DE OUTRA"}};

// The codes of the fixture's items in the order their titles appear in the text.
QStringList codesInText(const QString& text) {
    // Records where each title first appears and returns the codes sorted by that position,
    // because a QMap keyed by position iterates in ascending key order. For example, "SEGUNDO" at
    // 5 and "PRIMEIRO" at 40 give {5:"201", 40:"200"}, so the result is ["201","200"]. Titles that
    // are absent are left out, and only the first match of each is counted.
    QMap<qsizetype, QString> at;
    for (auto i = kTitles.cbegin(); i != kTitles.cend(); ++i) {
        // The \b on both sides keeps a title from matching inside a longer word. The titles are
        // inserted as they stand, so each must contain no regex metacharacters.
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(i.value()));
        const QRegularExpressionMatch m = word.match(text);
        if (m.hasMatch()) at.insert(m.capturedStart(), i.key());
    }
    return at.values();
}

// Reads the "ID" column of each row as a string and keeps the row order. A row without "ID" gives
// an empty string.
QStringList codes(const QList<QVariantMap>& rows) {
    QStringList out;
    for (const QVariantMap& r : rows) out << r.value(QStringLiteral("ID")).toString();
    return out;
}

}  // namespace

// One TestSession serves every test function. It is opened and seeded in initTestCase and closed
// in cleanupTestCase, so rows inserted by one test are seen by the tests after it unless that test
// deletes them.
class TestWorkPlanReports : public QObject {
    Q_OBJECT

    TestSession s;
    // Holds the PDFs the test printer writes. QTemporaryDir removes the directory and its files
    // when the test object is destroyed.
    QTemporaryDir dir;
    // The printer hook installed in initTestCase reads this field at print time, so it must be set
    // before each print.
    QString printerFile;  // where the test printer writes

    // Chooses "  Impressora" and presses "&Imprimir": the pages printed, read back from the PDF.
    QStringList printToPdf(framework::ReportScreen* screen, const QString& name) {
        // The old file is removed first so that the existence check after printing shows that this
        // print wrote it.
        printerFile = dir.filePath(name + QStringLiteral(".pdf"));
        QFile::remove(printerFile);
        testing::press(screen, "dispositivoImpressora");
        // If the radio button did not switch the device, a marker is returned. The comparison then
        // fails with a readable reason instead of reading a stale file.
        if (screen->device() != framework::ReportScreen::Device::Printer)
            return {QStringLiteral("<no printer>")};
        QTest::mouseClick(screen->printButton(), Qt::LeftButton);
        if (!QFile::exists(printerFile)) return {QStringLiteral("<nothing printed>")};
        // Gives one string per page, in page order.
        return testing::pdfPages(printerFile);
    }

    // Opens a report screen from its menu entry and works in it while it is shown.
    bool run(const char* action, const std::function<void(QDialog*)>& work, Recorder& rec) {
        // The action is looked up by the menu entry's name. A missing or disabled entry returns
        // false, so QVERIFY(run(...)) fails before any work runs.
        QAction* a = s.mainWindow().action(QLatin1String(action));
        if (!a || !a->isEnabled()) return false;
        // The nested windows answer on their own.
        return testing::inModal<QDialog>(
            rec, [a] { a->trigger(); }, work);
    }

private slots:
    // Opens the test database, makes the main window active and seeds the catalogues and the items
    // that every test below reads.
    void initTestCase() {
        s.open(QStringLiteral("workplanreports"));
        QVERIFY(s.loggedIn());
        // Focus checks such as hasFocus depend on the window being active, so the test waits until
        // it is.
        s.mainWindow().activateWindow();
        QApplication::setActiveWindow(&s.mainWindow());
        QVERIFY(QTest::qWaitForWindowActive(&s.mainWindow()));
        // Each row is ID, name and company. OMEGA (5) belongs to company 2; the other four belong
        // to company 1.
        const char* entities[][3] = {{"1", "ALFA", "1"},
                                     {"2", "BETA", "1"},
                                     {"3", "GAMA", "1"},
                                     {"4", "DELTA", "1"},
                                     {"5", "OMEGA", "2"}};
        // The ID and company columns are stored as strings in the table, so they are converted to
        // int before binding.
        for (const auto& e : entities)
            exec(QStringLiteral(
                     "INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', ?)"),
                 {QString::fromLatin1(e[0]).toInt(), QString::fromLatin1(e[1]),
                  QString::fromLatin1(e[2]).toInt()});
        // Each row is ID, name and owning entity: JURÍDICO belongs to ALFA, COMERCIAL to BETA and
        // EVENTOS to GAMA. fromUtf8 keeps the accented letters.
        const char* areas[][3] = {{"11", "JURÍDICO", "1"}, {"12", "COMERCIAL", "2"}, {"13", "EVENTOS", "3"}};
        for (const auto& a : areas)
            exec(QStringLiteral(
                     "INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, ID_TIPO_TRABALHO) "
                     "VALUES (?, ?, 'S', 1, ?)"),
                 {QString::fromLatin1(a[0]).toInt(), QString::fromUtf8(a[1]),
                  QString::fromLatin1(a[2]).toInt()});
        exec(QStringLiteral(
            "INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (31, 'ABERTO', 'S', 1)"));
        exec(QStringLiteral(
            "INSERT INTO RESPONSAVEL (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (41, 'ANA', 'S', 1)"));
        // The twelve placeholders follow the column list in order, so each value list below must
        // have twelve entries in that order.
        const QString insert = QStringLiteral(
            "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO, ID_SUBITEM, ID_SUBITEM2, TITULO, "
            "ID_STATUS, "
            "ID_RESPONSAVEL3, DATA_INICIO, PRAZO_CONCLUSAO, DATA_TERMINO, DELETADO) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // A null QVariant binds as SQL NULL, which leaves the column empty.
        const QVariant none;
        const QString n = QStringLiteral("N");
        // Sorted by deadline, the items run 201 (01/09), 204, 203, 205, 200, 206, 207, 208 and 202
        // (10/09). Item 204 is deleted and 205 belongs to company 2, and neither appears in any
        // report expectation.
        exec(insert, {200, 1, 1, 11, 12, QStringLiteral("PRIMEIRO"), 31, none, QDate(2024, 1, 10),
                      QDate(2024, 9, 5), none, n});
        exec(insert, {201, 1, 2, 12, none, QStringLiteral("SEGUNDO"), none, none, QDate(2024, 3, 1),
                      QDate(2024, 9, 1), QDate(2024, 6, 30), n});
        exec(insert, {202, 1, 3, 13, none, QStringLiteral("TERCEIRO"), none, 41, QDate(2023, 12, 1),
                      QDate(2024, 9, 10), QDate(2024, 2, 15), n});
        // Item 203 has no first area, only a second one. The area filter still finds it, and the
        // entity-area relation leaves it out.
        exec(insert,
             {203, 1, 4, none, 11, QStringLiteral("QUARTO"), none, none, none, QDate(2024, 9, 3), none, n});
        exec(insert, {204, 1, 1, 11, none, QStringLiteral("APAGADO"), none, none, none, QDate(2024, 9, 2),
                      none, QStringLiteral("S")});
        exec(insert, {205, 2, 1, 11, none, QStringLiteral("OUTRA EMPRESA"), none, none, none,
                      QDate(2024, 9, 4), none, n});
        // Item 206 has no entity. The relation leaves it out, yet it is listed when no filter is
        // set.
        exec(insert, {206, 1, none, 11, none, QStringLiteral("SEM ENTIDADE"), none, none, none,
                      QDate(2024, 9, 6), none, n});
        exec(insert,
             {207, 1, 1, 11, none, QStringLiteral("SETIMO"), none, none, none, QDate(2024, 9, 7), none, n});
        // The test printer writes PDF files.
        platform::report::setPrinterSetup([this](QPrinter& p) {
            // The lambda captures this and reads printerFile each time a printer is set up, so
            // every print goes to whatever path was set last.
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(printerFile);
        });
        // Item 208 belongs to company 1, but its entity OMEGA belongs to company 2.
        exec(insert, {208, 1, 5, 11, none, QStringLiteral("ENTIDADE DE OUTRA"), none, none, none,
                      QDate(2024, 9, 8), none, n});
    }
    void cleanupTestCase() {
        // Clearing the hook stops it from referring to this object once the test case ends. The
        // session is then closed.
        platform::report::setPrinterSetup(nullptr);
        s.close();
    }

    // The options and the rows they choose, in deadline order.
    void generalReportFilters_data() {
        // An empty string in a filter column means the test leaves that field untouched.
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("responsible");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("messages");
        const QString no;
        // With no filter, the seven items of company 1 that are not deleted appear in deadline
        // order.
        QTest::newRow("no filter") << no << no << no << no << no << no
                                   << QStringList{"201", "203", "200", "206", "207", "208", "202"}
                                   << QStringList();
        // Entity 1 (ALFA) owns 200, 204 and 207. Item 204 is deleted, so 200 (05/09) and 207
        // (07/09) remain.
        QTest::newRow("entity") << "1" << no << no << no << no << no << QStringList{"200", "207"}
                                << QStringList();
        // Area 11 matches either area column, which is why 203 is listed through its second area.
        QTest::newRow("area as first or second")
            << no << "11" << no << no << no << no << QStringList{"203", "200", "206", "207", "208"}
            << QStringList();
        // Only item 200 has status 31.
        QTest::newRow("status") << no << no << "31" << no << no << no << QStringList{"200"} << QStringList();
        // ANA (41) is set only in ID_RESPONSAVEL3 of item 202.
        QTest::newRow("responsible 3")
            << no << no << no << "41" << no << no << QStringList{"202"} << QStringList();
        // Only 201 (started 01/03/2024) and 200 (started 10/01/2024) qualify. Item 202 started on
        // 01/12/2023, and the items without a start date drop out.
        QTest::newRow("start only") << no << no << no << no << "01012024" << no << QStringList{"201", "200"}
                                    << QStringList();
        // The finish dates are 30/06/2024 for 201 and 15/02/2024 for 202. Item 201 is kept, so a
        // finish on the end date itself counts. The items with no finish date are dropped.
        QTest::newRow("end only, no end date left out")
            << no << no << no << no << no << "30062024"
            << QStringList{"201", "202"}
            // Leaving the end date for "Imprimir" says the start date is missing; the report still prints.
            << QStringList{QStringLiteral("Informe a Data de Início")};
        // Item 202 meets the end date but started in 2023, so only 201 remains.
        QTest::newRow("both dates") << no << no << no << no << "01012024"
                                    << "30062024" << QStringList{"201"} << QStringList();
    }
    void generalReportFilters() {
        QFETCH(QString, entity);
        QFETCH(QString, area);
        QFETCH(QString, status);
        QFETCH(QString, responsible);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        // Collects the message boxes and the names of the modal windows opened during the run.
        Recorder rec;
        QStringList printed, inPdf;
        QVERIFY(run(
            "mnuRelGeral",
            [&](QDialog* d) {
                // qobject_cast yields null when the modal is not the general report screen, and
                // QVERIFY then stops the work.
                auto* screen = qobject_cast<GeneralReportScreen*>(d);
                QVERIFY(screen);
                // chooseId picks the combo entry carrying that ID and returns false if none does.
                if (!entity.isEmpty()) QVERIFY(testing::chooseId(screen->entityList(), entity));
                if (!area.isEmpty()) QVERIFY(testing::chooseId(screen->areaList(), area));
                if (!status.isEmpty()) QVERIFY(testing::chooseId(screen->statusList(), status));
                if (!responsible.isEmpty())
                    QVERIFY(testing::chooseId(screen->responsibleList(), responsible));
                if (!start.isEmpty()) testing::typeDate(screen->startDate(), start);
                // The end field is first typed blank and then cleared, so the date goes into an
                // empty field.
                if (!end.isEmpty()) {
                    testing::typeDate(screen->endDate(), QStringLiteral("        "));
                    screen->endDate()->clear();
                    testing::typeDate(screen->endDate(), end);
                }
                // The device starts as the screen, so this click opens the preview and also fills
                // printedRows.
                QTest::mouseClick(screen->printButton(), Qt::LeftButton);
                printed = codes(screen->printedRows());
                // The preview was shown.
                QCOMPARE(rec.modals.last(), QStringLiteral("frmVisualizacao"));
                if (testing::popplerInstalled()) {
                    // The modal count before printing is remembered, so the check below shows that
                    // printing to the printer opened no further window.
                    const qsizetype shown = rec.modals.size();
                    // The pages are joined with form feeds, so the titles are found in page order
                    // across the whole document.
                    inPdf = codesInText(printToPdf(screen, QStringLiteral("filtros")).join(u'\f'));
                    // The printer gets the job without a preview.
                    QCOMPARE(rec.modals.size(), shown);
                }
            },
            rec));
        // This compares every message shown during the run, including those shown by the PDF
        // print.
        QCOMPARE(rec.messageTexts(), messages);
        QCOMPARE(printed, expected);
        // The PDF comparison comes after the checks that need no PDF reader, so those checks still
        // run where the reader is absent.
        REQUIRE_POPPLER();
        QCOMPARE(inPdf, expected);
    }

    // Three entities ticked in "M" list the items of any of them; an entity
    // chosen in the list afterwards replaces the three; Cancel keeps the choice.
    void severalEntities() {
        Recorder rec;
        QStringList afterDialog, afterCancel, afterList;
        QVERIFY(run(
            "mnuRelGeral",
            [&](QDialog* d) {
                auto* screen = qobject_cast<GeneralReportScreen*>(d);
                QVERIFY(screen);
                // Kept to show that ticking entities in the dialog does not move the entity list.
                const int entitiesBefore = screen->entityList()->currentIndex();
                // onModal is called for each modal shown while the handler is set. That includes
                // the preview, which this handler skips.
                rec.onModal = [&](QDialog* sd) {
                    auto* selection = qobject_cast<workplan::EntitySelectionDialog*>(sd);
                    if (!selection) return;  // the preview
                    QCOMPARE(selection->windowTitle(), QStringLiteral("Seleção de Entidades"));
                    // ALFA, BETA, DELTA, GAMA (active, by name; OMEGA is another company's, still listed).
                    QStandardItemModel* m = selection->model();
                    QStringList names;
                    for (int r = 0; r < m->rowCount(); ++r) names << m->item(r, 1)->text();
                    // The names are sorted, and OMEGA is listed although it belongs to company 2.
                    QCOMPARE(names, (QStringList{"ALFA", "BETA", "DELTA", "GAMA", "OMEGA"}));
                    for (const char* name : {"ALFA", "BETA", "GAMA"}) {
                        // The names were read row by row, so a name's index in the list is its
                        // model row.
                        const int r = int(names.indexOf(QLatin1String(name)));
                        const QModelIndex i = m->index(r, 0);
                        QTableView* v = selection->list();
                        v->scrollTo(i);
                        const QRect cell = v->visualRect(i);
                        // The check box sits at the left of the code cell.
                        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                                          QPoint(cell.left() + 10, cell.center().y()));
                        QCOMPARE(m->item(r, 0)->checkState(), Qt::Checked);
                    }
                    testing::clickButton(sd, "btOK");
                };
                QTest::mouseClick(screen->selectionButton(), Qt::LeftButton);
                // Ticking ALFA, BETA and GAMA (1, 2, 3) in that order leaves the filter holding
                // "3, 2, 1".
                QCOMPARE(screen->filter().entities, QStringLiteral("3, 2, 1"));
                QCOMPARE(screen->entityList()->currentIndex(), entitiesBefore);
                // Entities 1 to 3 own 200, 201, 202 and 207. By deadline these run 201, 200, 207,
                // 202.
                QTest::mouseClick(screen->printButton(), Qt::LeftButton);
                afterDialog = codes(screen->printedRows());
                // Replaces the ticking handler, so reopening the dialog now cancels it and leaves
                // the three entities selected.
                rec.onModal = [&](QDialog* sd) {
                    if (qobject_cast<workplan::EntitySelectionDialog*>(sd))
                        testing::clickButton(sd, "btCancelar");
                };
                QTest::mouseClick(screen->selectionButton(), Qt::LeftButton);
                QTest::mouseClick(screen->printButton(), Qt::LeftButton);
                afterCancel = codes(screen->printedRows());
                // Choosing BETA in the list replaces the three ticked entities, leaving only
                // BETA's item 201.
                QVERIFY(testing::chooseId(screen->entityList(), QStringLiteral("2")));
                QTest::mouseClick(screen->printButton(), Qt::LeftButton);
                afterList = codes(screen->printedRows());
            },
            rec));
        QCOMPARE(afterDialog, (QStringList{"201", "200", "207", "202"}));
        QCOMPARE(afterCancel, afterDialog);
        QCOMPARE(afterList, QStringList{"201"});
    }

    // The date fields: an impossible start date, an end date without a start
    // date, the end date taking the start date.
    void dateChecks() {
        Recorder rec;
        QVERIFY(run(
            "mnuRelGeral",
            [&](QDialog* d) {
                auto* screen = qobject_cast<GeneralReportScreen*>(d);
                QVERIFY(screen);
                // 31/02/2024 is not a real date. Enter triggers the check, and the field is
                // emptied back to its bare separators "//".
                testing::typeDate(screen->startDate(), QStringLiteral("31022024"));
                QTest::keyClick(screen->startDate(), Qt::Key_Return);
                QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
                QVERIFY(screen->startDate()->hasFocus());
                QCOMPARE(screen->startDate()->text(), QStringLiteral("//"));
                // clear empties both the messages and the recorded modals. The empty-modals check
                // further down relies on this.
                rec.clear();
                // End date without a start date.
                testing::typeDate(screen->endDate(), QStringLiteral("10062024"));
                // Leaving the end date while the start date is empty reports that message and
                // sends the focus back to the start date.
                QTest::keyClick(screen->endDate(), Qt::Key_Tab);
                QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Informe a Data de Início")});
                QVERIFY2(screen->startDate()->hasFocus(),
                         qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                : QStringLiteral("none")));
                rec.clear();
                // A start date, then Enter into the emptied end date copies it.
                screen->endDate()->clear();
                testing::typeDate(screen->startDate(), QStringLiteral("01032024"));
                // Enter on a valid start date moves the focus to the end date and copies the date
                // there, formatted as dd/MM/yyyy.
                QTest::keyClick(screen->startDate(), Qt::Key_Return);
                QVERIFY(rec.messages().isEmpty());
                QVERIFY(screen->endDate()->hasFocus());
                QCOMPARE(screen->endDate()->text(), QStringLiteral("01/03/2024"));
                // An impossible end date is refused when left.
                testing::typeDate(screen->endDate(), QStringLiteral("31022024"));
                QTest::keyClick(screen->endDate(), Qt::Key_Tab);
                QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
                QVERIFY(screen->endDate()->hasFocus());
                QCOMPARE(screen->endDate()->text(), QStringLiteral("//"));
                // An impossible start date left by the mouse is refused at "&Imprimir": nothing printed.
                rec.clear();
                // The date is typed but the field is not left by a key, so only the check made at
                // the print button can catch it.
                testing::typeDate(screen->startDate(), QStringLiteral("30022024"));
                QTest::mouseClick(screen->printButton(), Qt::LeftButton);
                QCOMPARE(rec.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
                // No modal means no preview was opened, so nothing was printed.
                QVERIFY(rec.modals.isEmpty());
                QVERIFY(screen->startDate()->hasFocus());
                QCOMPARE(screen->startDate()->text(), QStringLiteral("//"));
                // Escape is not bound: the screen stays.
                QTest::keyClick(screen->startDate(), Qt::Key_Escape);
                QVERIFY(screen->isVisible());
            },
            rec));
    }

    // A failing query shows the error report, prints nothing and leaves the
    // focus on the status list; the screen stays open.
    void failingQueryIsReported() {
        Recorder rec;
        QStringList boxes;
        // These values are read while the screen is open and compared after it closes.
        bool statusFocused = false, open = false;
        QVERIFY(run(
            "mnuRelGeral",
            [&](QDialog* d) {
                auto* screen = qobject_cast<GeneralReportScreen*>(d);
                QVERIFY(screen);
                {
                    core::Lookup look;
                    // RDB$DATABASE is the one-row system table of Firebird, the engine whose ALTER
                    // COLUMN ... TO rename syntax is used below.
                    core::OpenQuery(core::Query1, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
                }
                // Renaming the column makes the report's query fail on this click.
                exec(QStringLiteral("ALTER TABLE STATUS_TRABALHO ALTER COLUMN DESCRICAO TO DESCRICAO_FORA"));
                QTest::mouseClick(screen->printButton(), Qt::LeftButton);
                // The name is restored right after the click, before any check can stop the test,
                // so the later tests see the seeded schema.
                exec(QStringLiteral("ALTER TABLE STATUS_TRABALHO ALTER COLUMN DESCRICAO_FORA TO DESCRICAO"));
                // Only error boxes are counted; other messages are ignored.
                for (const platform::dialogs::Request& r : rec.messages())
                    if (r.icon == platform::dialogs::Icon::Error) boxes << r.text;
                statusFocused = screen->statusList()->hasFocus();
                open = screen->isVisible();
            },
            rec));
        // Exactly one error box is expected for the single failed print.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(
                     QStringLiteral("Ocorreu um erro e seu registro não pode ser processado.")),
                 qPrintable(boxes.first()));
        // The error report's window, and no preview.
        QVERIFY2(!rec.modals.contains(QStringLiteral("frmVisualizacao")), qPrintable(rec.modals.join(u',')));
        QVERIFY(statusFocused);
        QVERIFY(open);
    }

    // One item printed as the query screen prints it (a screen never shown):
    // a provisions text spanning pages pushes the results and the responsible
    // and date lines after it; every page says which of how many it is;
    // accents and the bold and coloured runs of the texts come through.
    void longItemAsTheQueryScreenPrintsIt() {
        // The whole test reads the printed PDF, so it needs the reader from the start.
        REQUIRE_POPPLER();
        QTextDocument doc;
        platform::richtext::setEditorDefaults(&doc);
        QTextCursor c(&doc);
        QTextCharFormat plain, bold, red;
        bold.setFontWeight(QFont::Bold);
        red.setForeground(QColor(Qt::red));
        c.insertText(QStringLiteral("Início das providências: "), plain);
        c.insertText(QStringLiteral("reunião em negrito"), bold);
        c.insertText(QStringLiteral(" e "), plain);
        c.insertText(QStringLiteral("ação em vermelho"), red);
        // 160 full-length paragraphs make the provisions text longer than one page.
        for (int i = 1; i <= 160; ++i) {
            c.insertBlock();
            c.insertText(QStringLiteral(
                             "Parágrafo %1 das providências, com texto bastante para ocupar a linha inteira.")
                             .arg(i),
                         plain);
        }
        c.insertBlock();
        c.insertText(QStringLiteral("Fim das providências"), plain);
        // The document is converted to its stored form and written into PROVIDENCIA2 of item 290.
        const QString provisions = platform::richtext::toStored(&doc);
        // The item sets ID_RESPONSAVEL1 to ANA and puts "Resultado alcançado" in OBSERVACAO. That
        // text is later expected after the "RESULTADO:" label.
        exec(QStringLiteral(
                 "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO, ID_SUBITEM, ID_SUBITEM2, TITULO, "
                 "ID_STATUS, "
                 "ID_RESPONSAVEL1, DATA_INICIO, PRAZO_CONCLUSAO, PROVIDENCIA2, OBSERVACAO, DELETADO) VALUES "
                 "(290, 1, 1, 11, 12, 'AÇÃO LONGA', 31, 41, ?, ?, ?, 'Resultado alcançado', 'N')"),
             {QDate(2024, 5, 2), QDate(2024, 9, 20), provisions});
        QStringList pages;
        {
            Recorder rec;
            // The screen is built directly and never shown. It prints through the same printer
            // hook as the menu path.
            GeneralReportScreen screen(s.session());
            // The four values match item 290's ID, ID_TIPO, ID_SUBITEM and ID_STATUS, so only that
            // item is chosen.
            screen.setItemFilters(QStringLiteral("290"), QStringLiteral("1"), QStringLiteral("11"),
                                  QStringLiteral("31"));
            screen.setDevice(framework::ReportScreen::Device::Printer);
            // Set before printReport because the printer hook reads it when the job starts.
            printerFile = dir.filePath(QStringLiteral("longo.pdf"));
            screen.printReport();
            QVERIFY(!screen.isVisible());
            QCOMPARE(codes(screen.printedRows()), QStringList{"290"});
            QVERIFY(rec.messages().isEmpty());
            // The pages are read inside the block, before the Recorder and the screen are
            // destroyed at its end.
            pages = testing::pdfPages(printerFile);
        }
        // Item 290 is deleted before any check can stop the test, so the later preview test still
        // counts seven items.
        exec(QStringLiteral("DELETE FROM PLANO_TRABALHO WHERE ID = 290"));
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        const QString all = pages.join(u'\f');
        // The page numbers are 1-based. With three pages, index 0 must show "Página 1 de 3".
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages.size())),
                     qPrintable(pages[p]));
            QVERIFY(pages[p].contains(QStringLiteral("KDV0001a")));
            QVERIFY(pages[p].contains(QStringLiteral("Relação de Planos de Trabalho")));
        }
        // pageOf returns a page index, so 0 means the text starts on the first page.
        QCOMPARE(testing::pageOf(pages, QStringLiteral("Início das providências")), 0);
        const int end = testing::pageOf(pages, QStringLiteral("Fim das providências"));
        QVERIFY(end >= 1);
        // The results and the responsible and date lines come after the whole text.
        QVERIFY(all.indexOf(QStringLiteral("RESULTADO:")) >
                all.indexOf(QStringLiteral("Fim das providências")));
        QVERIFY(all.indexOf(QStringLiteral("Resultado alcançado")) >
                all.indexOf(QStringLiteral("RESULTADO:")));
        QVERIFY(all.indexOf(QStringLiteral("Responsável:")) >
                all.indexOf(QStringLiteral("Resultado alcançado")));
        QVERIFY(all.indexOf(QStringLiteral("Prazo Conclusão:")) >
                all.indexOf(QStringLiteral("Responsável:")));
        // The deadline 2024-09-20 is printed as dd/MM/yyyy.
        QVERIFY(all.contains(QStringLiteral("20/09/2024")));
        QVERIFY(all.contains(QStringLiteral("AÇÃO LONGA")));
        QVERIFY(all.contains(QStringLiteral("reunião em negrito")));
        QVERIFY(all.contains(QStringLiteral("ação em vermelho")));
        QVERIFY(all.contains(QStringLiteral("JURÍDICO")));
        // The bold run and the bold labels are set in a bold face.
        const QStringList fonts = testing::pdfFonts(printerFile);
        QVERIFY2(fonts.filter(QStringLiteral("Bold")).size() >= 1, qPrintable(fonts.join(u'\n')));
    }

    // "  Vídeo" shows the preview with the report's pages; no printing.
    void previewShowsThePages() {
        Recorder rec;
        int pages = -1;
        // The path is emptied beforehand so the existence check at the end shows that nothing was
        // printed.
        printerFile = dir.filePath(QStringLiteral("nao.pdf"));
        QFile::remove(printerFile);
        QVERIFY(run(
            "mnuRelGeral",
            [&](QDialog* d) {
                auto* screen = qobject_cast<GeneralReportScreen*>(d);
                QVERIFY(screen);
                // The report screen opens with the screen as its device.
                QCOMPARE(screen->device(), framework::ReportScreen::Device::Screen);
                // The preview exposes its page count as the "pageCount" property.
                rec.onModal = [&](QDialog* preview) { pages = preview->property("pageCount").toInt(); };
                QTest::mouseClick(screen->printButton(), Qt::LeftButton);
            },
            rec));
        // The recorded modals are the report screen itself, then the preview.
        QCOMPARE(rec.modals, (QStringList{"frmRelatorioGeral", "frmVisualizacao"}));
        // The seven items of the company take two pages.
        QCOMPARE(pages, 2);
        QVERIFY(!QFile::exists(printerFile));
    }

    // The relation: each pair once, by entity and area, without items lacking
    // an entity or a first area, and only with the company's catalogue rows.
    void entityAreaPairs() {
        // The rows are read while the screen is open, and the page text is read only when the PDF
        // reader is installed.
        Recorder rec;
        QList<QVariantMap> rows;
        QStringList pdf;
        QVERIFY(run(
            "mnuRelEmpresaEntidade",
            [&](QDialog* d) {
                auto* screen = qobject_cast<workplan::EntityAreaReportScreen*>(d);
                QVERIFY(screen);
                // The title contains two spaces after "de".
                QCOMPARE(screen->titleLabel()->text(),
                         QStringLiteral("Relação de  Empresa/Entidade x Área/Departamento"));
                QTest::mouseClick(screen->printButton(), Qt::LeftButton);
                rows = screen->printedRows();
                if (testing::popplerInstalled()) pdf = printToPdf(screen, QStringLiteral("relacao"));
            },
            rec));
        // Builds "entity/area" strings from each printed row, in printed order.
        QStringList pairs;
        for (const QVariantMap& r : rows)
            pairs << r.value(QStringLiteral("ENTIDADE")).toString() + u'/' +
                         r.value(QStringLiteral("AREA")).toString();
        // 200 and 207 both give ALFA/JURÍDICO, which is listed once. Items 201 and 202 give
        // BETA/COMERCIAL and GAMA/EVENTOS. Item 203 has no first area and 206 has no entity. Item
        // 208 has an entity from company 2.
        QCOMPARE(pairs, (QStringList{"ALFA/JURÍDICO", "BETA/COMERCIAL", "GAMA/EVENTOS"}));
        REQUIRE_POPPLER();
        // The three pairs fit on one page.
        QCOMPARE(pdf.size(), 1);
        const QString page = pdf.first();
        for (const char* t : {"MARDEVOLO", "Relação de Entidades x Área", "Entidade / Instituição",
                              "Área / Departamento 1", "PTB0001", "Página 1 de 1"})
            QVERIFY2(page.contains(QString::fromUtf8(t)), t);
        QStringList lines;
        // Matches a line holding an entity name and one more word. The seeded area names are
        // single words.
        static const QRegularExpression pair(
            QStringLiteral("^\\s*(ALFA|BETA|GAMA|DELTA|OMEGA)\\s+(\\S+)\\s*$"));
        for (const QString& l : page.split(u'\n'))
            if (const auto m = pair.match(l); m.hasMatch()) lines << m.captured(1) + u'/' + m.captured(2);
        // The pairs read from the PDF must match the printed rows in number and order.
        QCOMPARE(lines, pairs);
    }
};

// Creates the application object that the widget tests need and runs the test functions in their
// declared order.
QTEST_MAIN(TestWorkPlanReports)
#include "tst_workplanreports.moc"
