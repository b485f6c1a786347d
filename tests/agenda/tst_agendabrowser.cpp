// The agenda browser: the months as the calendar has them (31 and 30 days,
// February in leap and common years, the year's turn both ways), the live
// events of the month in order of day and start time, deleted ones left out,
// the list read again after the event screen closes, and "Imprimir" handing
// the month to the agenda list report.

#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include "AgendaFixture.h"
#include "agenda/AgendaReportScreens.h"
#include "agenda/AgendaScreen.h"
#include "core/AppInfo.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/ParameterStore.h"
#include "framework/PeriodFields.h"
#include "framework/RichTextPane.h"
#include "framework/TextListModel.h"
#include "platform/report/ReportOutput.h"
#include "platform/richtext/RichEdit.h"
#include "shell/MainWindow.h"
#include "support/PdfText.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"

using agenda::AgendaScreen;
using namespace agendatest;
using platform::dialogs::Recorder;

namespace {

// Screen key that `open()` and `testing::closeScreen` share; each test opens the agenda screen
// with it and closes it again before returning.
const QString kKey = QStringLiteral("TfrmAgenda");

// Events on the edges of the months of the cases.
const QList<std::pair<QDate, QString>> kEdges = {{QDate(2023, 2, 28), QStringLiteral("FIM FEV 2023")},
                                                 {QDate(2023, 3, 1), QStringLiteral("INICIO MAR 2023")},
                                                 {QDate(2024, 1, 31), QStringLiteral("FIM JAN 2024")},
                                                 {QDate(2024, 2, 1), QStringLiteral("INICIO FEV 2024")},
                                                 {QDate(2024, 2, 29), QStringLiteral("FIM FEV 2024")},
                                                 {QDate(2024, 3, 1), QStringLiteral("INICIO MAR 2024")},
                                                 {QDate(2024, 4, 30), QStringLiteral("FIM ABR 2024")},
                                                 {QDate(2024, 12, 31), QStringLiteral("FIM DEZ 2024")},
                                                 {QDate(2025, 1, 1), QStringLiteral("INICIO JAN 2025")},
                                                 {QDate(2100, 2, 28), QStringLiteral("FIM FEV 2100")},
                                                 {QDate(2100, 3, 1), QStringLiteral("INICIO MAR 2100")}};

// The titles listed, top to bottom.
QStringList titles(const framework::TextListModel* m) {
    // Column 4 holds the title, the column headed "REUNIÃO / EVENTO"; column 0 is hidden, so the
    // texts read here are the visible titles in row order.
    return testing::columnTexts(m, 4);
}

}  // namespace

// All tests share one session and database, so events added by one test stay for the later ones;
// each test uses its own id range (9000, 9100, 9200) and months that the other tests' checks do
// not read.
class TestAgendaBrowser : public QObject {
    Q_OBJECT

    testing::TestSession s;
    // Holds the PDF that printing writes; QTemporaryDir removes it with the test object.
    QTemporaryDir dir;
    // Printer output file, set in `initTestCase`; `printHandsTheMonth` deletes it first, so its
    // existence afterwards shows that the report printed.
    QString printerFile;

    // May return null; every caller checks it with QVERIFY before use.
    AgendaScreen* open() { return testing::openScreen<AgendaScreen>(s, kKey); }

private slots:
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("agendabrowser")));
        // Adds statuses 801 to 803 so that events can join kScheduled and kConfirmed to their
        // descriptions.
        addStatuses();
        const QString docs = s.installation().folder().file(QStringLiteral("DOCUMENTOS"));
        // The documents folder is created before its path is stored as GER_CAMINHO_ARQUIVO.
        QVERIFY(QDir().mkpath(docs));
        framework::StoreParameter(QStringLiteral("GER_CAMINHO_ARQUIVO"), docs);
        int id = 9000;
        // Eleven edge events get ids 9000 to 9010, each 09:00–10:00, status kScheduled and not
        // deleted, so none collides with the 9100 range used later.
        for (const auto& [day, title] : kEdges) addEvent({.id = id++, .date = day, .title = title});
        printerFile = dir.filePath(QStringLiteral("agenda.pdf"));
        // Printing goes to `printerFile` from here on; `cleanupTestCase` clears the printer setup
        // again.
        testing::printToPdf(printerFile);
    }
    void cleanupTestCase() {
        // The printer setup is reset before the session closes.
        platform::report::setPrinterSetup(nullptr);
        s.close();
    }

    // The month shown after the arrows from a day: its span, its label and
    // the events on its edges (both days included, none of the next month).
    void monthsByTheCalendar_data() {
        QTest::addColumn<QDate>("from");
        // Zero leaves the month of `from`; each unit is one click on the next or previous arrow.
        QTest::addColumn<int>("moves");  // months forward (negative: back) by the arrows
        // Expected last day of the month; the first day is always day 1 of the same month.
        QTest::addColumn<QDate>("last");
        // The label carries seven leading spaces before the month name.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("listed");
        // January 2024 lists only its 31st; the event of 1 Feb belongs to the next month and is
        // left out.
        QTest::newRow("31 dias") << QDate(2024, 1, 10) << 0 << QDate(2024, 1, 31)
                                 << QStringLiteral("       JANEIRO de 2024") << QStringList{"FIM JAN 2024"};
        QTest::newRow("30 dias") << QDate(2024, 4, 2) << 0 << QDate(2024, 4, 30)
                                 << QStringLiteral("       ABRIL de 2024") << QStringList{"FIM ABR 2024"};
        // Leap February: the 29th is the last day, so both February events are listed and 1 March
        // is not.
        QTest::newRow("fevereiro bissexto")
            << QDate(2024, 2, 10) << 0 << QDate(2024, 2, 29) << QStringLiteral("       FEVEREIRO de 2024")
            << QStringList{"INICIO FEV 2024", "FIM FEV 2024"};
        // Common February 2023 ends on the 28th; the event of 1 March 2023 stays out.
        QTest::newRow("fevereiro comum")
            << QDate(2023, 2, 10) << 0 << QDate(2023, 2, 28) << QStringLiteral("       FEVEREIRO de 2023")
            << QStringList{"FIM FEV 2023"};
        // 2100 is divisible by 100 but not by 400, so it is a common year and February ends on the
        // 28th.
        QTest::newRow("2100 não é bissexto")
            << QDate(2100, 2, 1) << 0 << QDate(2100, 2, 28) << QStringLiteral("       FEVEREIRO de 2100")
            << QStringList{"FIM FEV 2100"};
        // 31 January plus one month must land in February 2024 (1 to 29), not spill into March.
        QTest::newRow("31/01 mais um mês")
            << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29) << QStringLiteral("       FEVEREIRO de 2024")
            << QStringList{"INICIO FEV 2024", "FIM FEV 2024"};
        // Moving forward across the year: December 2024 becomes January 2025.
        QTest::newRow("dezembro para janeiro")
            << QDate(2024, 12, 20) << 1 << QDate(2025, 1, 31) << QStringLiteral("       JANEIRO de 2025")
            << QStringList{"INICIO JAN 2025"};
        // Moving back across the year: January 2025 becomes December 2024.
        QTest::newRow("janeiro para dezembro")
            << QDate(2025, 1, 5) << -1 << QDate(2024, 12, 31) << QStringLiteral("       DEZEMBRO de 2024")
            << QStringList{"FIM DEZ 2024"};
        // One click back from 31 March lands in February 2024, ending on the 29th.
        QTest::newRow("ida e volta") << QDate(2024, 3, 31) << -1 << QDate(2024, 2, 29)
                                     << QStringLiteral("       FEVEREIRO de 2024")
                                     << QStringList{"INICIO FEV 2024", "FIM FEV 2024"};
    }
    void monthsByTheCalendar() {
        QFETCH(QDate, from);
        QFETCH(int, moves);
        QFETCH(QDate, last);
        QFETCH(QString, label);
        QFETCH(QStringList, listed);
        AgendaScreen* a = open();
        QVERIFY(a);
        a->setReference(from);
        // `abs(moves)` clicks, on next for positive values and previous for negative ones; zero
        // means no click.
        for (int i = 0; i < std::abs(moves); ++i)
            QTest::mouseClick(moves > 0 ? a->nextButton() : a->previousButton(), Qt::LeftButton);
        // The start of the period is derived from `last`; for example, 2024-02-29 gives
        // 2024-02-01.
        QCOMPARE(a->period().first, QDate(last.year(), last.month(), 1));
        QCOMPARE(a->period().last, last);
        QCOMPARE(a->monthLabel()->text(), label);
        QCOMPARE(titles(a->model()), listed);
        // Closing after each row lets the next row open a fresh screen.
        QVERIFY(testing::closeScreen(s, kKey));
    }

    // "Mês atual" goes back to today's month.
    void currentMonth() {
        AgendaScreen* a = open();
        QVERIFY(a);
        // A fixed past month is shown first, so the "Mês atual" click has to move the period back
        // to today.
        a->setReference(QDate(2024, 2, 10));
        QTest::mouseClick(a->currentButton(), Qt::LeftButton);
        const QDate today = core::now().date();
        QCOMPARE(a->period().first, QDate(today.year(), today.month(), 1));
        // Only the year suffix is checked, because the month name depends on the day the test
        // runs.
        QVERIFY(a->monthLabel()->text().endsWith(QStringLiteral(" de %1").arg(today.year())));
        QVERIFY(testing::closeScreen(s, kKey));
    }

    // The month's live events by day and start time, with the columns as
    // designed (the agenda without formatting, times as hh:mm); a deleted
    // event is not listed; the rows alternate white and grey.
    void listedInOrder() {
        // Same day as 9101 but later start (14:00 against 08:30), so it is listed after MANHÃ even
        // though it is added first.
        addEvent({.id = 9100,
                  .date = QDate(2024, 5, 20),
                  .start = QTime(14, 0),
                  .end = QTime(16, 30),
                  .title = QStringLiteral("TARDE"),
                  .status = kConfirmed,
                  .type = QStringLiteral("EVENTO"),
                  .agenda = QStringLiteral("Abertura\nEncerramento"),
                  .place = QStringLiteral("AUDITÓRIO"),
                  .participants = QStringLiteral("Sócios\nConvidados")});
        addEvent({.id = 9101,
                  .date = QDate(2024, 5, 20),
                  .start = QTime(8, 30),
                  .title = QStringLiteral("MANHÃ")});
        // On the 2nd at 18:00; the day orders before the time, so it comes first.
        addEvent({.id = 9102,
                  .date = QDate(2024, 5, 2),
                  .start = QTime(18, 0),
                  .title = QStringLiteral("COMEÇO")});
        // Deleted ("S"), so it must not appear among the listed events.
        addEvent({.id = 9103,
                  .date = QDate(2024, 5, 10),
                  .title = QStringLiteral("APAGADO"),
                  .deleted = QStringLiteral("S")});
        AgendaScreen* a = open();
        QVERIFY(a);
        a->setReference(QDate(2024, 5, 1));
        QCOMPARE(titles(a->model()), (QStringList{"COMEÇO", "MANHÃ", "TARDE"}));
        const framework::TextListModel* m = a->model();
        // Row 2 is TARDE; its key is the event id as text.
        QCOMPARE(m->keyAt(2), QStringLiteral("9100"));
        QCOMPARE(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("REUNIÃO / EVENTO"));
        // Columns 1–3 and 5–9 read as date, type, status description, agenda, start, end, place
        // and participants.
        const QStringList row = {m->text(2, 1), m->text(2, 2), m->text(2, 3), m->text(2, 5),
                                 m->text(2, 6), m->text(2, 7), m->text(2, 8), m->text(2, 9)};
        // The line breaks in the agenda and participants show as spaces, and the status id 801
        // shows as DIRETORIA.
        QCOMPARE(row, (QStringList{"20/05/2024", "EVENTO", "DIRETORIA", "Abertura Encerramento", "14:00",
                                   "16:30", "AUDITÓRIO", "Sócios Convidados"}));
        QVERIFY(a->list()->isColumnHidden(0));
        QVERIFY(a->isStriped());
        QVERIFY(testing::closeScreen(s, kKey));
    }

    // A new event saved in the event screen opened by "Novo" is listed once
    // the screen closes.
    void listReadAgainAfterTheEventScreen() {
        AgendaScreen* a = open();
        QVERIFY(a);
        // Today's date puts the new event inside the month shown.
        const QDate day = core::now().date();
        a->setReference(day);
        const int before = a->model()->rowCount();
        Recorder rec;
        QVERIFY(inEventScreen(
            rec, [&] { QTest::mouseClick(a->newButton(), Qt::LeftButton); },
            [&](agenda::AgendaEventScreen* e) {
                e->dateField()->setDate(day);
                // The status is picked by its id, given as text.
                e->statusList()->setHeldId(QString::number(kScheduled));
                e->titleField()->setText(QStringLiteral("NOVA REUNIÃO"));
                e->agendaPane()->editor()->setPlainText(QStringLiteral("Pauta"));
                e->startField()->setText(QStringLiteral("1000"));
                e->endField()->setText(QStringLiteral("1100"));
                e->placeField()->setText(QStringLiteral("SEDE"));
                e->participantsField()->setPlainText(QStringLiteral("Todos"));
                e->save();
                // A non-empty id after `save()` shows that the record was stored.
                QVERIFY(!e->eventId().isEmpty());
                e->closeScreen();
            }));
        // Joining the texts checks that exactly one message was shown, the save confirmation.
        QCOMPARE(rec.messageTexts().join(u'|'),
                 QStringList(QStringList{QStringLiteral("Registro salvo com sucesso!")}).join(u'|'));
        // The test does no refresh of its own, so the extra row shows that the screen read the
        // list again after the event screen closed.
        QCOMPARE(a->model()->rowCount(), before + 1);
        QVERIFY(titles(a->model()).contains(QStringLiteral("NOVA REUNIÃO")));
        QVERIFY(testing::closeScreen(s, kKey));
    }

    // "Imprimir" opens the agenda list with the month shown: printed, its
    // header names the period and each event its times; a deleted event is
    // not printed.
    void printHandsTheMonth() {
        REQUIRE_POPPLER();
        // Its 14:00–16:30 times are what the "DAS 14:00 ATÉ 16:30" check looks for.
        addEvent({.id = 9200,
                  .date = QDate(2024, 3, 12),
                  .start = QTime(14, 0),
                  .end = QTime(16, 30),
                  .title = QStringLiteral("ASSEMBLEIA GERAL"),
                  .agenda = QStringLiteral("Prestação de contas")});
        addEvent({.id = 9201,
                  .date = QDate(2024, 3, 13),
                  .title = QStringLiteral("CANCELADA"),
                  .deleted = QStringLiteral("S")});
        AgendaScreen* a = open();
        QVERIFY(a);
        // Any day in March gives the period 01/03 to 31/03/2024.
        a->setReference(QDate(2024, 3, 20));
        QFile::remove(printerFile);
        Recorder rec;
        bool seen = false;
        // Called for each modal dialog; dialogs that are not the agenda list report are ignored,
        // and `seen` records that the report opened.
        rec.onModal = [&](QDialog* d) {
            auto* report = qobject_cast<agenda::AgendaListReportScreen*>(d);
            if (!report) return;
            seen = true;
            QCOMPARE(report->objectName(), QStringLiteral("frmRelAgenda"));
            QCOMPARE(report->period()->start()->text(), QStringLiteral("01/03/2024"));
            QCOMPARE(report->period()->end()->text(), QStringLiteral("31/03/2024"));
            QVERIFY(report->hasExcelDevice());
            // The printer device sends output to `printerFile`, as set in `initTestCase`.
            report->setDevice(framework::ReportScreen::Device::Printer);
            QTest::mouseClick(report->printButton(), Qt::LeftButton);
        };
        QTest::mouseClick(a->printButton(), Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(QFile::exists(printerFile));
        const QString text = testing::pdfText(printerFile);
        QVERIFY2(text.contains(QStringLiteral("Período: 01/03/2024 - 31/03/2024")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("DAS 14:00 ATÉ 16:30")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ASSEMBLEIA GERAL")));
        QVERIFY(text.contains(QStringLiteral("Prestação de contas")));
        // The 1 March edge event is inside the period, while the 29 February one just before it is
        // not.
        QVERIFY(text.contains(QStringLiteral("INICIO MAR 2024")));
        QVERIFY(!text.contains(QStringLiteral("CANCELADA")));
        QVERIFY(!text.contains(QStringLiteral("FIM FEV 2024")));
        QVERIFY(text.contains(QStringLiteral("KDR0001")));
        QVERIFY(testing::closeScreen(s, kKey));
    }
};

// QTEST_MAIN runs the private slots in declaration order, once per `_data` row where a row table
// exists.
QTEST_MAIN(TestAgendaBrowser)
#include "tst_agendabrowser.moc"
