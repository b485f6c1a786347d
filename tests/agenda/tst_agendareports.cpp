// The agenda reports: the agenda list printed for a period (its header, the
// block of each live event with its times), its spreadsheet export
// (AGENDA.xls byte for byte as the legacy stream is defined, read back by
// xlrd and LibreOffice; AGENDA.xlsx with typed dates and times, read by
// openpyxl), a period without events leaving an earlier file, and the
// agenda print restricted by status and type.

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QtEndian>

#include "AgendaFixture.h"
#include "agenda/AgendaReportScreens.h"
#include "framework/DateFields.h"
#include "framework/KeyedComboBox.h"
#include "framework/ParameterStore.h"
#include "framework/PeriodFields.h"
#include "platform/report/ReportOutput.h"
#include "shell/MainWindow.h"
#include "support/PdfText.h"
#include "support/ScreenDriver.h"
#include "support/SheetReaders.h"
#include "support/TestSession.h"

using namespace agendatest;
using platform::dialogs::Recorder;

namespace {

const QStringList kHeaders = {"Data",          "Tipo",        "Status",         "Reunião / Evento",
                              "Pauta",         "Hora Início", "Hora Fim",       "Local",
                              "Participantes", "Observação",  "Nota / Release", "Endereço / Link"};

// The legacy stream as it is defined, built here from the cells' texts.
QByteArray legacyStream(const QList<QStringList>& rows) {
    // Each value goes out as a 16-bit little-endian word through the lambda. The stream opens with
    // one fixed six-word record, then one record per cell, then a closing two-word record.
    QByteArray out;
    auto word = [&out](int w) {
        char b[2];
        qToLittleEndian<quint16>(quint16(w), b);
        out.append(b, 2);
    };
    // The opening record: code 0x0809, then its length of 8, which counts the four words that
    // follow it.
    for (int w : {0x0809, 8, 0, 0x0010, 0, 0}) word(w);
    // Cells are written column by column, with all rows inside each column. Every row gets a
    // record for each of the 200 columns. A column past the row's 12 texts yields an empty QString
    // from value(c), so it still gets a record with zero-length text.
    for (int c = 0; c < 200; ++c)
        for (int r = 0; r < rows.size(); ++r) {
            const QByteArray text =
                rows[r].value(c).toLatin1();  // the fixture's accents are the same in 1252
            // Cell record: code, length, row, column, a zero word, text length. The length counts
            // the four words after it plus the text. For "Data" in row 0, column 0 that is 4 + 8 =
            // 12, so the record takes 16 bytes in all. The quint16 cast in word keeps only the low
            // 16 bits of any longer length.
            for (int w : {0x0204, int(text.size()) + 8, r, c, 0, int(text.size())}) word(w);
            out += text;
        }
    // The closing record: code 0x000A with a zero length and no body.
    word(0x000A);
    word(0);
    return out;
}

}  // namespace

// Qt Test runs the private slots in declaration order on one session, so the export checks run
// after the agenda list print. The event set from initTestCase is shared by every slot.
class TestAgendaReports : public QObject {
    Q_OBJECT

    testing::TestSession s;
    // Holds the PDF and the export folder; both are removed with the test object.
    QTemporaryDir dir;
    QString printerFile;
    // The export folder is stored as the DIR_ARQUIVOS parameter, so both exports resolve their
    // file paths from it.
    QString exportDir;

    // Opens the agenda list report for a period and presses "Imprimir" on a device.
    Recorder print(const QDate& from, const QDate& to, framework::ReportScreen::Device device) {
        // The recorder collects the message boxes shown while the screen runs, and is returned for
        // the caller to compare.
        Recorder rec;
        agenda::AgendaListReportScreen screen(s.session(), &s.mainWindow());
        // execModal blocks, so the period, the device and the click go through the callback that
        // inModal hands the screen to.
        testing::inModal<agenda::AgendaListReportScreen>(
            rec, [&] { platform::dialogs::execModal(&screen); },
            [&](agenda::AgendaListReportScreen* r) {
                r->setPeriod(from, to);
                r->setDevice(device);
                QTest::mouseClick(r->printButton(), Qt::LeftButton);
            });
        return rec;
    }

private slots:
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("agendareports")));
        addStatuses();
        // The four events: 9801 and 9802 are live in March, 9803 is in March but deleted ("S"),
        // and 9804 falls on 2 April. Any March period therefore yields exactly the first two.
        addEvent({.id = 9801,
                  .date = QDate(2024, 3, 5),
                  .start = QTime(14, 0),
                  .end = QTime(16, 30),
                  .title = QStringLiteral("ASSEMBLEIA GERAL"),
                  .status = kConfirmed,
                  .agenda = QStringLiteral("Eleição da diretoria"),
                  .place = QStringLiteral("AUDITÓRIO"),
                  .participants = QStringLiteral("Sócios\nConvidados"),
                  .remarks = QStringLiteral("Levar ata"),
                  .address = QStringLiteral("Rua das Flores, 10"),
                  .note = QStringLiteral("Release à imprensa")});
        addEvent({.id = 9802,
                  .date = QDate(2024, 3, 20),
                  .start = QTime(9, 0),
                  .end = QTime(9, 45),
                  .title = QStringLiteral("VISITA TÉCNICA"),
                  .type = QStringLiteral("EVENTO"),
                  .agenda = QStringLiteral("Fábrica"),
                  .place = QStringLiteral("DISTRITO"),
                  .participants = QStringLiteral("Comissão")});
        // The deleted event sits inside the March period, so its absence shows deleted events are
        // skipped, not just out-of-period ones.
        addEvent({.id = 9803,
                  .date = QDate(2024, 3, 21),
                  .title = QStringLiteral("CANCELADA"),
                  .deleted = QStringLiteral("S")});
        addEvent({.id = 9804, .date = QDate(2024, 4, 2), .title = QStringLiteral("ABRIL")});
        printerFile = dir.filePath(QStringLiteral("agenda.pdf"));
        // Printer output is routed to printerFile, which the print slots delete first and then
        // check for existence.
        testing::printToPdf(printerFile);
        exportDir = dir.filePath(QStringLiteral("exportacao"));
        framework::StoreParameter(QStringLiteral("DIR_ARQUIVOS"), exportDir);
    }
    void cleanupTestCase() {
        // Resets the printer setup to none before the session closes.
        platform::report::setPrinterSetup(nullptr);
        s.close();
    }

    // The block of each live event of the period, in order, with its times
    // and texts; the header names the period; the footer the report.
    void agendaListPrinted() {
        REQUIRE_POPPLER();
        // Removing the PDF first means its existence afterwards can only come from this print.
        QFile::remove(printerFile);
        print(QDate(2024, 3, 1), QDate(2024, 3, 31), framework::ReportScreen::Device::Printer);
        QVERIFY(QFile::exists(printerFile));
        const QString text = testing::pdfText(printerFile);
        QVERIFY2(text.contains(QStringLiteral("Período: 01/03/2024 - 31/03/2024")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("DAS 14:00 ATÉ 16:30")));
        QVERIFY(text.contains(QStringLiteral("DAS 09:00 ATÉ 09:45")));
        // The ordering check relies on 5 March coming before 20 March, so the blocks follow the
        // event dates.
        const int first = text.indexOf(QStringLiteral("ASSEMBLEIA GERAL"));
        const int second = text.indexOf(QStringLiteral("VISITA TÉCNICA"));
        QVERIFY(first >= 0 && second > first);
        for (const char* t :
             {"PROVIDÊNCIAS / OBSERVAÇÕES:", "Eleição da diretoria", "Convidados", "Levar ata",
              "Release à imprensa", "Rua das Flores, 10", "DIRETORIA", "KDR0001", "AGENDA"})
            QVERIFY2(text.contains(QString::fromUtf8(t)), t);
        // CANCELADA is deleted and ABRIL is outside 1–31 March; neither may reach the page.
        QVERIFY(!text.contains(QStringLiteral("CANCELADA")));
        QVERIFY(!text.contains(QStringLiteral("ABRIL")));
    }

    // "  Excel": AGENDA.xls exactly as the legacy stream is defined and
    // AGENDA.xlsx beside it, with the box naming both.
    void exportByteForByte() {
        // Starting with no folder makes the export create the folder and both files itself.
        QDir(exportDir).removeRecursively();
        const Recorder rec =
            print(QDate(2024, 3, 1), QDate(2024, 3, 31), framework::ReportScreen::Device::Excel);
        const QString xls = QDir(exportDir).filePath(QStringLiteral("AGENDA.xls"));
        const QString xlsx = QDir(exportDir).filePath(QStringLiteral("AGENDA.xlsx"));
        // One message box names both files, with native separators, joined by a newline.
        QCOMPARE(
            rec.messageTexts(),
            (QStringList{QStringLiteral("Arquivo %1, criado com sucesso!\nArquivo %2, criado com sucesso!")
                             .arg(QDir::toNativeSeparators(xls), QDir::toNativeSeparators(xlsx))}));
        QFile f(xls);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The expected cells. 9801 shows its kConfirmed status as DIRETORIA and its default type
        // as REUNIÃO. 9802 shows the default status MARCADA and leaves Observação, Nota and
        // Endereço blank. Participants keep their embedded newline.
        const QList<QStringList> rows = {
            kHeaders,
            {"05/03/2024", "REUNIÃO", "DIRETORIA", "ASSEMBLEIA GERAL", "Eleição da diretoria", "14:00",
             "16:30", "AUDITÓRIO", "Sócios\nConvidados", "Levar ata", "Release à imprensa",
             "Rua das Flores, 10"},
            {"20/03/2024", "EVENTO", "MARCADA", "VISITA TÉCNICA", "Fábrica", "09:00", "09:45", "DISTRITO",
             "Comissão", "", "", ""}};
        // The file must match byte for byte, including the empty records for columns 12 to 199.
        QCOMPARE(f.readAll(), legacyStream(rows));

        // Everything from here needs the external sheet readers, which the macro requires before
        // continuing.
        REQUIRE_SHEET_READERS();
        QString why;
        const QJsonObject old = testing::readSheet(QStringLiteral("xls"), xls, &why);
        QVERIFY2(!old.isEmpty(), qPrintable(why));
        testing::Cells cells = testing::xlsCells(old);
        // xlrd also reports the 188 empty columns the stream writes after the headers, so each row
        // is cut to 12 before comparing.
        for (QStringList& r : cells) r = r.mid(0, 12);
        QCOMPARE(cells, rows);
        testing::LibreOffice office;
        const QMap<QString, testing::Cells> csv = office.toCsv({xls}, &why);
        QVERIFY2(csv.contains(xls), qPrintable(why));
        // LibreOffice's CSV is compared with both sides passed through the same trimmed helper.
        QCOMPARE(testing::trimmed(csv.value(xls)), testing::trimmed(rows));

        const QJsonObject book = testing::readSheet(QStringLiteral("xlsx"), xlsx, &why);
        QVERIFY2(!book.isEmpty(), qPrintable(why));
        const QJsonArray sheet = book.value(QStringLiteral("cells")).toArray();
        // One header row plus the two live March events.
        QCOMPARE(sheet.size(), 3);
        auto cell = [&](int r, int c) { return sheet[r].toArray()[c].toObject(); };
        for (int c = 0; c < kHeaders.size(); ++c)
            QCOMPARE(cell(0, c).value(QStringLiteral("value")).toString(), kHeaders[c]);
        // Unlike the legacy stream, the xlsx stores the date as a typed date cell, read back as
        // midnight of 5 March.
        QCOMPARE(cell(1, 0).value(QStringLiteral("type")).toString(), QStringLiteral("date"));
        QCOMPARE(cell(1, 0).value(QStringLiteral("value")).toString(), QStringLiteral("2024-03-05T00:00:00"));
        // Start and end times are typed time cells: 14:00 reads back as 14:00:00.
        QCOMPARE(cell(1, 5).value(QStringLiteral("type")).toString(), QStringLiteral("time"));
        QCOMPARE(cell(1, 5).value(QStringLiteral("value")).toString(), QStringLiteral("14:00:00"));
        QCOMPARE(cell(2, 6).value(QStringLiteral("value")).toString(), QStringLiteral("09:45:00"));
        QCOMPARE(cell(1, 8).value(QStringLiteral("value")).toString(), QStringLiteral("Sócios\nConvidados"));
        QCOMPARE(cell(2, 3).value(QStringLiteral("value")).toString(), QStringLiteral("VISITA TÉCNICA"));
    }

    // A period without events: the warning, and the earlier files stay.
    void exportWithoutEvents() {
        // Runs after exportByteForByte, but mkpath recreates the folder so the file can be seeded
        // even if that slot did not run.
        const QString xls = QDir(exportDir).filePath(QStringLiteral("AGENDA.xls"));
        QDir().mkpath(exportDir);
        {
            QFile f(xls);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("anterior");
        }
        // January 2030 holds none of the four events, so the export must stop with the warning.
        const Recorder rec =
            print(QDate(2030, 1, 1), QDate(2030, 1, 31), framework::ReportScreen::Device::Excel);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral("ATENÇÃO : Não existem dados para serem exportados.")});
        QFile f(xls);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The seeded bytes surviving shows the empty period neither truncated nor rewrote
        // AGENDA.xls.
        QCOMPARE(f.readAll(), QByteArray("anterior"));
    }

    // The two screens are named in words on their window and under their
    // buttons, not by their component names, which the trace log keeps.
    void captionsInWords_data() {
        QTest::addColumn<QString>("command");  // empty: from the agenda browser
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // An empty command opens the agenda list screen directly; otherwise the named menu action
        // opens the screen.
        QTest::newRow("lista") << ""
                               << "frmRelAgenda"
                               << "Impressão da Agenda";
        QTest::newRow("impressão") << "mnuImpressaoAgenda"
                                   << "frmRelImpressaoAgenda"
                                   << "Relação de Agendamentos";
    }
    void captionsInWords() {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Recorder rec;
        bool seen = false;
        // Only the first ReportScreen is checked; the seen guard ignores any later dialogs and
        // other dialog types.
        rec.onModal = [&](QDialog* d) {
            auto* r = qobject_cast<framework::ReportScreen*>(d);
            if (!r || seen) return;
            seen = true;
            QCOMPARE(r->objectName(), name);
            QCOMPARE(r->windowTitle(), caption);
            // The label named "tela" must show the same caption as the window title.
            QCOMPARE(r->findChild<QLabel*>(QStringLiteral("tela"))->text(), caption);
        };
        if (command.isEmpty()) {
            agenda::AgendaListReportScreen screen(s.session(), &s.mainWindow());
            platform::dialogs::execModal(&screen);
        } else {
            s.mainWindow().action(command)->trigger();
        }
        QVERIFY(seen);
        QStringList opened;
        // The trace must still record the opening under the component name, as "Aberto " followed
        // by the name.
        for (const QString& l : s.installation().folder().traceLines())
            if (testing::traceText(l) == QStringLiteral("Aberto ") + name) opened << l;
        QVERIFY(!opened.isEmpty());
    }

    // The agenda print asks for a blank date, as the agenda list does,
    // instead of printing an empty page: the message, the cursor on the
    // blank date, nothing printed.
    void agendaPrintAsksForBlankDates_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        // A default-constructed QDate is the blank date; each row leaves exactly one end of the
        // period blank.
        QTest::newRow("sem início") << QDate() << QDate(2024, 3, 31) << "Informe a Data de Início"
                                    << "data_inicio";
        QTest::newRow("sem término") << QDate(2024, 3, 1) << QDate() << "Informe a Data de Término"
                                     << "data_termino";
    }
    void agendaPrintAsksForBlankDates() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QFile::remove(printerFile);
        Recorder rec;
        bool seen = false;
        rec.onModal = [&](QDialog* d) {
            auto* r = qobject_cast<agenda::AgendaPrintReportScreen*>(d);
            if (!r) return;
            seen = true;
            // The dialog is made active so focus can move to the blank date field when the message
            // closes.
            QApplication::setActiveWindow(d);
            r->period()->setPeriod(from, to);
            r->setDevice(framework::ReportScreen::Device::Printer);
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            // The message is already recorded when the click returns, while the screen is still
            // open.
            QCOMPARE(rec.messageTexts(), QStringList{message});
            // Focus moves asynchronously, so the check retries until the blank field named in the
            // row holds focus.
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == field);
        };
        s.mainWindow().action(QStringLiteral("mnuImpressaoAgenda"))->trigger();
        QVERIFY(seen);
        // A blank date must stop printing, so no PDF may appear.
        QVERIFY(!QFile::exists(printerFile));
    }

    // The agenda print: the live events of the period, restricted to the
    // status and the type chosen (" REUNIÕES": "REUNIÃO", " EVENTOS":
    // "EVENTO"), a line each with its agenda below.
    void agendaPrintFiltered_data() {
        QTest::addColumn<int>("status");  // 0: <TODOS STATUS>
        // Type is the index in the type box: 0 " GERAL", 1 " REUNIÕES", 2 " EVENTOS".
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("todos") << 0 << 0 << QStringList{"ASSEMBLEIA GERAL", "VISITA TÉCNICA"}
                               << QStringList{"CANCELADA", "ABRIL"};
        // Only 9801 has status kConfirmed; 9802 keeps the default status.
        QTest::newRow("confirmada") << int(kConfirmed) << 0 << QStringList{"ASSEMBLEIA GERAL"}
                                    << QStringList{"VISITA TÉCNICA"};
        QTest::newRow("reuniões") << 0 << 1 << QStringList{"ASSEMBLEIA GERAL"}
                                  << QStringList{"VISITA TÉCNICA"};
        QTest::newRow("eventos") << 0 << 2 << QStringList{"VISITA TÉCNICA"}
                                 << QStringList{"ASSEMBLEIA GERAL"};
    }
    void agendaPrintFiltered() {
        QFETCH(int, status);
        QFETCH(int, type);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, left);
        REQUIRE_POPPLER();
        QFile::remove(printerFile);
        Recorder rec;
        bool seen = false;
        rec.onModal = [&](QDialog* d) {
            auto* r = qobject_cast<agenda::AgendaPrintReportScreen*>(d);
            if (!r) return;
            seen = true;
            QApplication::setActiveWindow(d);
            // On opening, focus must land in the start date edit, and the boxes must start at all
            // statuses and " GERAL".
            QTRY_COMPARE(QApplication::focusWidget(), r->period()->start()->edit());
            QCOMPARE(r->statusList()->itemText(0), QStringLiteral("<TODOS STATUS>"));
            QCOMPARE(r->statusList()->currentIndex(), 0);
            QCOMPARE(r->typeList()->currentText(), QStringLiteral(" GERAL"));
            // The period ends on 1 April, so 9804 on 2 April stays out while both March events
            // remain in.
            r->period()->setPeriod(QDate(2024, 3, 1), QDate(2024, 4, 1));
            // The status is chosen by its id held in the keyed box, not by its row.
            if (status) r->statusList()->setHeldId(QString::number(status));
            r->typeList()->setCurrentIndex(type);
            r->setDevice(framework::ReportScreen::Device::Printer);
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
        };
        // Checking the action first makes a missing menu entry fail the test instead of
        // dereferencing a null action.
        QVERIFY(s.mainWindow().action(QStringLiteral("mnuImpressaoAgenda")));
        s.mainWindow().action(QStringLiteral("mnuImpressaoAgenda"))->trigger();
        QVERIFY(seen);
        QVERIFY(QFile::exists(printerFile));
        const QString text = testing::pdfText(printerFile);
        QVERIFY(text.contains(QStringLiteral("Relação de Agendamentos")));
        // Report code that must appear on the agenda print's page.
        QVERIFY(text.contains(QStringLiteral("KDV0006")));
        for (const QString& t : printed) QVERIFY2(text.contains(t), qPrintable(t));
        for (const QString& t : left) QVERIFY2(!text.contains(t), qPrintable(t));
        // The agenda text printed below 9801's line is checked only in rows that print 9801.
        if (printed.contains(QStringLiteral("ASSEMBLEIA GERAL")))
            QVERIFY(text.contains(QStringLiteral("Eleição da diretoria")));
    }
};

// Generates main, which runs the slots above in declaration order.
QTEST_MAIN(TestAgendaReports)
#include "tst_agendareports.moc"
