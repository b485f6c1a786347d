// The PGA report: KDV0006 printed (its heading, labels and values, a person
// found as manager or either further responsible); the export
// (RELATORIO_PGA.xls read back by xlrd and LibreOffice Calc,
// RELATORIO_PGA.xlsx by openpyxl), long texts cut to 32,600 characters in
// the .xls and to 32,767 in the .xlsx with their trace lines; the preview,
// the print and both sheets taking the same activities in the same order
// (concluded ones by end date, then the others by planned date); a blank
// date stored as the zero date printed blank and left an empty cell; the
// period taken on the date the screen names, an activity not concluded
// never within an end-date period, and a print that finds nothing saying
// so; an export without activities writing nothing; the window's caption.

#include <QJsonArray>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include "ActivityFixture.h"
#include "activities/PgaReportScreen.h"

#include "core/TextUtils.h"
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

using activities::PgaReportScreen;
using namespace activitytest;
using platform::dialogs::Recorder;

namespace {

const QStringList kHeaders = {"ATIVIDADE",     "Tema Atividade", "Desdobramentos", "Prazo",
                              "Responsável 1", "Responsável 2",  "Resultado Final"};

// A long text of accented words, `size` characters.
QString longText(int size, QChar mark) {
    QString t;
    while (t.size() < size) t += QStringLiteral("ação ") + mark + QLatin1Char(' ');
    return t.left(size);
}

}  // namespace

class TestPgaReport : public QObject {
    Q_OBJECT

    testing::TestSession s;
    QTemporaryDir dir;
    QString printerFile;
    QString exportDir;
    const QString observation = longText(40000, QLatin1Char('o'));
    const QString result = longText(32700, QLatin1Char('r'));

    // The report screen with a person chosen, "Imprimir" pressed on a device.
    Recorder print(int person, framework::ReportScreen::Device device) {
        return print(person, device, [](PgaReportScreen*) {});
    }
    // The same after `set` has chosen the screen's options as a user does.
    Recorder print(int person, framework::ReportScreen::Device device,
                   const std::function<void(PgaReportScreen*)>& set) {
        Recorder rec;
        PgaReportScreen screen(s.session(), &s.mainWindow());
        screen.setFilters(QString(), QString(), person ? QString::number(person) : QString());
        testing::inModal<PgaReportScreen>(
            rec, [&] { platform::dialogs::execModal(&screen); },
            [&](PgaReportScreen* r) {
                set(r);
                r->setDevice(device);
                QTest::mouseClick(r->printButton(), Qt::LeftButton);
            });
        return rec;
    }

    // The printed PDF's text; empty when nothing was printed.
    QString printed(int person, const std::function<void(PgaReportScreen*)>& set = {},
                    QStringList* messages = nullptr) {
        QFile::remove(printerFile);
        const Recorder rec =
            print(person, framework::ReportScreen::Device::Printer,
                  set ? set : std::function<void(PgaReportScreen*)>([](PgaReportScreen*) {}));
        if (messages) *messages = rec.messageTexts();
        return QFile::exists(printerFile) ? testing::pdfText(printerFile) : QString();
    }

    // The subjects of `subjects` in the order a text shows them; each once at most.
    static QStringList inOrder(const QString& text, const QStringList& subjects) {
        QList<std::pair<qsizetype, QString>> found;
        for (const QString& t : subjects)
            if (const qsizetype at = text.indexOf(t); at >= 0) found.append({at, t});
        std::sort(found.begin(), found.end());
        QStringList out;
        for (const auto& f : found) out << f.second;
        return out;
    }

    // The export's rows, the header left out, as xlrd, Calc and openpyxl read
    // them: the topic, the subject and the "Prazo" cell of each.
    struct Exported {
        testing::Cells xls, calc, xlsx;
    };
    Exported readExport() {
        Exported e;
        const QString xls = QDir(exportDir).filePath(QStringLiteral("RELATORIO_PGA.xls"));
        const QString xlsx = QDir(exportDir).filePath(QStringLiteral("RELATORIO_PGA.xlsx"));
        QString why;
        const QJsonObject old = testing::readSheet(QStringLiteral("xls"), xls, &why);
        for (const QStringList& r : testing::xlsCells(old).mid(1))
            e.xls << QStringList{r[0], r[1], r[3].trimmed()};
        testing::LibreOffice office;
        for (const QStringList& r : office.toCsv({xls}, &why).value(xls).mid(1))
            e.calc << QStringList{r.value(0), r.value(1), r.value(3).trimmed()};
        const QJsonArray sheet =
            testing::readSheet(QStringLiteral("xlsx"), xlsx, &why).value(QStringLiteral("cells")).toArray();
        for (qsizetype r = 1; r < sheet.size(); ++r) {
            const QJsonArray row = sheet[r].toArray();
            QStringList cells;
            for (int c : {0, 1, 3}) {
                const QJsonObject cell = row[c].toObject();
                cells << (cell.value(QStringLiteral("type")).toString() == QStringLiteral("empty")
                              ? QString()
                              : cell.value(QStringLiteral("value")).toString());
            }
            e.xlsx << cells;
        }
        return e;
    }

    QStringList traced(const QString& what) {
        QStringList out;
        for (const QString& l : s.installation().folder().traceLines())
            if (l.contains(what)) out << testing::traceText(l);
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("pgareport")));
        addCatalogues();
        addActivity({.id = 9601,
                     .subject = QStringLiteral("Missão comercial"),
                     .execution = QStringLiteral("Semestral"),
                     .observation = observation,
                     .result = result,
                     .manager = kAna,
                     .responsible1 = kBruno,
                     .responsible2 = kCarla,
                     .start = QDate(2026, 1, 10),
                     .planned = QDate(2026, 3, 1),
                     .end = QDate(2026, 6, 30)});
        addActivity({.id = 9602,
                     .topic = kTopicCourse,
                     .status = kDone,
                     .subject = QStringLiteral("Curso de gestão"),
                     .execution = QStringLiteral("Mensal"),
                     .observation = QStringLiteral("Observação curta"),
                     .result = QStringLiteral("Resultado obtido"),
                     .manager = kCarla,
                     .responsible1 = kAna,
                     .start = QDate(2026, 2, 1),
                     .planned = QDate(2026, 2, 15),
                     .end = QDate(2026, 3, 31)});
        addActivity({.id = 9603, .subject = QStringLiteral("APAGADA"), .deleted = QStringLiteral("S")});
        addActivity({.id = 9604, .company = 2, .subject = QStringLiteral("OUTRA EMPRESA")});
        printerFile = dir.filePath(QStringLiteral("pga.pdf"));
        testing::printToPdf(printerFile);
        exportDir = dir.filePath(QStringLiteral("exportacao"));
        framework::StoreParameter(QStringLiteral("DIR_ARQUIVOS"), exportDir);
    }
    void cleanupTestCase() {
        platform::report::setPrinterSetup(nullptr);
        s.close();
    }

    // Printed for a person who manages one activity and is "Responsável 2"
    // of the other: both, in order of end date, with their labels and values.
    void printedReport() {
        REQUIRE_POPPLER();
        QFile::remove(printerFile);
        print(kCarla, framework::ReportScreen::Device::Printer);
        QVERIFY(QFile::exists(printerFile));
        const QString text = testing::pdfText(printerFile);
        for (const char* t : {"PLANO DE GESTÃO DE ATIVIDADES",
                              "ATIVIDADE:",
                              "SITUAÇÃO:",
                              "TEMA/ATIVIDADES:",
                              "EXECUÇÃO:",
                              "ATUALIZADO EM:",
                              "OBSERVAÇÕES:",
                              "RESULTADO:",
                              "GESTOR:",
                              "RESPONSÁVEL:",
                              "Data de Início:",
                              "Prazo Execução:",
                              "Data de Término:",
                              "KDV0006",
                              "Observação curta",
                              "Resultado obtido",
                              "CONCLUÍDA",
                              "Semestral",
                              "10/01/2026",
                              "15/02/2026",
                              "31/03/2026"})
            QVERIFY2(text.contains(QString::fromUtf8(t)), t);
        const int first = text.indexOf(QStringLiteral("Curso de gestão"));
        const int second = text.indexOf(QStringLiteral("Missão comercial"));
        QVERIFY(first >= 0 && second > first);
        QVERIFY(!text.contains(QStringLiteral("APAGADA")));
        QVERIFY(!text.contains(QStringLiteral("OUTRA EMPRESA")));
    }

    // The export for every activity: the .xls in code order with the texts
    // cut to 32,600 characters, read by xlrd and Calc; the .xlsx keeping
    // them up to 32,767; each cut in the trace log.
    void exported() {
        QDir(exportDir).removeRecursively();
        const Recorder rec = print(0, framework::ReportScreen::Device::Excel);
        const QString xls = QDir(exportDir).filePath(QStringLiteral("RELATORIO_PGA.xls"));
        const QString xlsx = QDir(exportDir).filePath(QStringLiteral("RELATORIO_PGA.xlsx"));
        QCOMPARE(
            rec.messageTexts(),
            (QStringList{QStringLiteral("Arquivo %1, criado com sucesso!\nArquivo %2, criado com sucesso!")
                             .arg(QDir::toNativeSeparators(xls), QDir::toNativeSeparators(xlsx))}));
        // Each cut once, naming the activity; the result fits the .xlsx whole.
        const QStringList cuts = traced(QStringLiteral("> 32"));
        QCOMPARE(cuts.size(), 3);
        for (const char* t :
             {"Campo OBSERVACAO > 32600", "Campo resultado > 32600", "Campo OBSERVACAO > 32767"}) {
            const QStringList line = cuts.filter(QString::fromUtf8(t));
            QVERIFY2(line.size() == 1 && line[0].contains(QStringLiteral("Registro id - 9601")),
                     qPrintable(cuts.join(u'\n')));
        }

        // In the report's order: the one ended first comes first.
        const QList<QStringList> rows = {
            kHeaders,
            {"CAPACITAÇÃO", "Curso de gestão", "Observação curta", "15/02/2026", "ANA SOUZA", "",
             "Resultado obtido"},
            {"DESENVOLVIMENTO SETORIAL", "Missão comercial", observation.left(32600).trimmed(), "01/03/2026",
             "BRUNO LIMA", "CARLA DIAS", result.left(32600).trimmed()}};
        REQUIRE_SHEET_READERS();
        QString why;
        const QJsonObject old = testing::readSheet(QStringLiteral("xls"), xls, &why);
        QVERIFY2(!old.isEmpty(), qPrintable(why));
        testing::Cells cells = testing::xlsCells(old);
        QCOMPARE(cells.size(), 3);
        for (QStringList& r : cells) {
            r = r.mid(0, 7);
            for (QString& c : r) c = c.trimmed();
        }
        QCOMPARE(cells[2][2].size(), observation.left(32600).trimmed().size());
        QCOMPARE(cells, rows);
        testing::LibreOffice office;
        const QMap<QString, testing::Cells> csv = office.toCsv({xls}, &why);
        QVERIFY2(csv.contains(xls), qPrintable(why));
        testing::Cells calc = testing::trimmed(csv.value(xls));
        for (QStringList& r : calc)
            for (QString& c : r) c = c.trimmed();
        QCOMPARE(calc, testing::trimmed(rows));

        const QJsonObject book = testing::readSheet(QStringLiteral("xlsx"), xlsx, &why);
        QVERIFY2(!book.isEmpty(), qPrintable(why));
        const QJsonArray sheet = book.value(QStringLiteral("cells")).toArray();
        QCOMPARE(sheet.size(), 3);
        auto value = [&](int r, int c) {
            return sheet[r].toArray()[c].toObject().value(QStringLiteral("value")).toString();
        };
        for (int c = 0; c < kHeaders.size(); ++c) QCOMPARE(value(0, c), kHeaders[c]);
        QCOMPARE(value(2, 2), observation.left(32767));
        QCOMPARE(value(2, 6), result);
        QCOMPARE(value(1, 0), QStringLiteral("CAPACITAÇÃO"));
    }

    // One selection and one order for the print and both sheets: a person
    // found as manager too, in the sheets as in the report.
    void sameSelectionAndOrder() {
        REQUIRE_POPPLER();
        REQUIRE_SHEET_READERS();
        // Ana manages 9601 and is "Responsável 1" of 9602.
        const QString text = printed(kAna);
        const QStringList subjects = {QStringLiteral("Curso de gestão"), QStringLiteral("Missão comercial")};
        QCOMPARE(inOrder(text, subjects), subjects);
        QDir(exportDir).removeRecursively();
        print(kAna, framework::ReportScreen::Device::Excel);
        const Exported e = readExport();
        for (const testing::Cells& sheet : {e.xls, e.calc, e.xlsx}) {
            QCOMPARE(sheet.size(), 2);
            QCOMPARE((QStringList{sheet[0][1], sheet[1][1]}), subjects);
        }
    }

    // A selection without activities: the export warns and writes nothing.
    void exportWithoutActivities() {
        QDir(exportDir).removeRecursively();
        const Recorder none = print(kIdle, framework::ReportScreen::Device::Excel);
        QCOMPARE(none.messageTexts(),
                 QStringList{QStringLiteral("ATENÇÃO : Não existem dados para serem exportados.")});
        QVERIFY(!QDir(exportDir).exists(QStringLiteral("RELATORIO_PGA.xls")));
    }

    // A date left blank (stored as the zero date, or NULL) is printed blank
    // and is an empty cell of both sheets.
    void blankDates() {
        REQUIRE_POPPLER();
        REQUIRE_SHEET_READERS();
        const QDate zero = framework::DateField::zeroDate();
        addActivity({.id = 9610,
                     .topic = kTopicCourse,
                     .subject = QStringLiteral("Sem datas"),
                     .manager = kIdle,
                     .start = zero,
                     .planned = zero,
                     .end = zero});
        addActivity(
            {.id = 9611, .topic = kTopicCourse, .subject = QStringLiteral("Datas nulas"), .manager = kIdle});
        const auto cleanup = qScopeGuard(
            [] { testing::exec(QStringLiteral("DELETE FROM ATIVIDADE WHERE ID IN (9610, 9611)")); });
        const QString text = printed(kIdle);
        QVERIFY2(text.contains(QStringLiteral("Sem datas")) && text.contains(QStringLiteral("Datas nulas")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("1899")), qPrintable(text));
        QDir(exportDir).removeRecursively();
        print(kIdle, framework::ReportScreen::Device::Excel);
        const Exported e = readExport();
        const testing::Cells expected = {{"CAPACITAÇÃO", "Sem datas", ""},
                                         {"CAPACITAÇÃO", "Datas nulas", ""}};
        QCOMPARE(e.xls, expected);
        QCOMPARE(e.calc, expected);
        QCOMPARE(e.xlsx, expected);
    }

    // The period is taken on the date chosen under "Período pela" (the
    // planned date unless changed); an activity without that date (one not
    // concluded, for the end date) is in no period; in every selection the
    // concluded come first by end date, the others after them by planned
    // date. A print that finds nothing says so and prints nothing.
    void periods_data() {
        QTest::addColumn<int>("date");  // activities::PeriodDate
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        const QDate dec1(2025, 12, 1), dec31(2025, 12, 31);
        using activities::PeriodDate;
        QTest::newRow("no period") << int(PeriodDate::Planned) << QDate() << QDate()
                                   << QStringList{"Dezembro B", "Curso de gestão", "Missão comercial",
                                                  "Dezembro A", "Janeiro"};
        QTest::newRow("due in December")
            << int(PeriodDate::Planned) << dec1 << dec31 << QStringList{"Dezembro B", "Dezembro A"};
        QTest::newRow("started in December")
            << int(PeriodDate::Start) << dec1 << dec31 << QStringList{"Janeiro"};
        QTest::newRow("ended in December")
            << int(PeriodDate::End) << dec1 << dec31 << QStringList{"Dezembro B"};
        QTest::newRow("ended in 2026") << int(PeriodDate::End) << QDate(2026, 1, 1) << QDate(2026, 12, 31)
                                       << QStringList{"Curso de gestão", "Missão comercial"};
        QTest::newRow("due from January") << int(PeriodDate::Planned) << QDate(2026, 1, 1) << QDate()
                                          << QStringList{"Curso de gestão", "Missão comercial", "Janeiro"};
        QTest::newRow("nothing due") << int(PeriodDate::Planned) << QDate(2025, 7, 1) << QDate(2025, 7, 31)
                                     << QStringList{};
    }
    void periods() {
        REQUIRE_POPPLER();
        QFETCH(int, date);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        const QDate zero = framework::DateField::zeroDate();
        addActivity({.id = 9620,
                     .subject = QStringLiteral("Dezembro A"),
                     .start = QDate(2025, 11, 20),
                     .planned = QDate(2025, 12, 5),
                     .end = zero});
        addActivity({.id = 9621,
                     .subject = QStringLiteral("Dezembro B"),
                     .start = QDate(2025, 11, 25),
                     .planned = QDate(2025, 12, 18),
                     .end = QDate(2025, 12, 20)});
        addActivity({.id = 9622,
                     .subject = QStringLiteral("Janeiro"),
                     .start = QDate(2025, 12, 1),
                     .planned = QDate(2026, 1, 10)});
        const auto cleanup = qScopeGuard(
            [] { testing::exec(QStringLiteral("DELETE FROM ATIVIDADE WHERE ID BETWEEN 9620 AND 9622")); });
        QStringList messages, caption;
        const QString text = printed(
            0,
            [&](PgaReportScreen* r) {
                r->periodDateList()->setCurrentIndex(r->periodDateList()->findData(date));
                caption << r->periodDateList()->currentText();
                // Typed as a user types them.
                for (auto [field, day] :
                     {std::pair{r->period()->start(), from}, std::pair{r->period()->end(), to}})
                    if (day.isValid()) {
                        QTest::mouseClick(field->edit(), Qt::LeftButton);
                        field->edit()->setCursorPosition(0);
                        QTest::keyClicks(field->edit(), day.toString(QStringLiteral("ddMMyyyy")));
                    }
            },
            &messages);
        const QStringList all = {"Dezembro A", "Dezembro B", "Janeiro", "Curso de gestão",
                                 "Missão comercial"};
        QCOMPARE(inOrder(text, all), expected);
        if (expected.isEmpty()) {
            QVERIFY(!QFile::exists(printerFile));
            QCOMPARE(messages,
                     QStringList{QStringLiteral("Nenhuma atividade encontrada para os filtros escolhidos.\n"
                                                "Período pela %1 de %2 até %3.")
                                     .arg(caption.value(0), core::dateText(from), core::dateText(to))});
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
        }
    }

    // The window's caption and the line under the buttons name the report,
    // not the screen's component.
    void caption() {
        Recorder rec;
        QString caption, tela;
        rec.onModal = [&](QDialog* d) {
            caption = d->windowTitle();
            tela = d->findChild<QLabel*>(QStringLiteral("tela"))->text();
        };
        PgaReportScreen screen(s.session(), &s.mainWindow());
        platform::dialogs::execModal(&screen);
        QCOMPARE(caption, QStringLiteral("Relatório de Atividades - PGA"));
        QCOMPARE(tela, caption);
    }
};

VELTRA_TEST_MAIN(TestPgaReport)
#include "tst_pgareport.moc"
