// The PGA report: KDV0006 printed (its heading, labels and values, the
// activities in order of end date, a person found as manager too); the
// export (RELATORIO_PGA.xls read back by xlrd and LibreOffice Calc,
// RELATORIO_PGA.xlsx by openpyxl) in order of code, a person found only as
// "Responsável 1" or "Responsável 2", long texts cut to 32,600 characters in
// the .xls and to 32,767 in the .xlsx with their trace lines; an export
// without activities writing nothing.

#include <QJsonArray>

#include "ActivityFixture.h"
#include "activities/PgaReportScreen.h"
#include "framework/KeyedComboBox.h"
#include "framework/ParameterStore.h"
#include "platform/report/ReportOutput.h"
#include "shell/MainWindow.h"
#include "support/PdfText.h"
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
        Recorder rec;
        rec.onModal = [&](QDialog* d) {
            auto* r = qobject_cast<PgaReportScreen*>(d);
            if (!r) return;
            r->setDevice(device);
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
        };
        PgaReportScreen screen(s.session(), &s.mainWindow());
        screen.setFilters(QString(), QString(), person ? QString::number(person) : QString());
        platform::dialogs::execModal(&screen);
        rec.onModal = nullptr;
        return rec;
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

        const QList<QStringList> rows = {
            kHeaders,
            {"DESENVOLVIMENTO SETORIAL", "Missão comercial", observation.left(32600).trimmed(), "01/03/2026",
             "BRUNO LIMA", "CARLA DIAS", result.left(32600).trimmed()},
            {"CAPACITAÇÃO", "Curso de gestão", "Observação curta", "15/02/2026", "ANA SOUZA", "",
             "Resultado obtido"}};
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
        QCOMPARE(cells[1][2].size(), observation.left(32600).trimmed().size());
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
        QCOMPARE(value(1, 2), observation.left(32767));
        QCOMPARE(value(1, 6), result);
        QCOMPARE(value(2, 0), QStringLiteral("CAPACITAÇÃO"));
    }

    // The sheet's person is "Responsável 1" or "Responsável 2" only: a
    // manager alone finds nothing, and nothing is written.
    void managerAloneExportsNothing() {
        QDir(exportDir).removeRecursively();
        const Recorder rec = print(kAna, framework::ReportScreen::Device::Excel);
        // Ana manages 9601 and is "Responsável 1" of 9602: only 9602 goes out.
        QVERIFY(QFile::exists(QDir(exportDir).filePath(QStringLiteral("RELATORIO_PGA.xls"))));
        QDir(exportDir).removeRecursively();
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET ID_RESPONSAVEL2 = NULL WHERE ID = 9602"));
        const Recorder none = print(kAna, framework::ReportScreen::Device::Excel);
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET ID_RESPONSAVEL2 = ? WHERE ID = 9602"), {kAna});
        QCOMPARE(none.messageTexts(),
                 QStringList{QStringLiteral("ATENÇÃO : Não existem dados para serem exportados.")});
        QVERIFY(!QDir(exportDir).exists(QStringLiteral("RELATORIO_PGA.xls")));
    }
};

VELTRA_TEST_MAIN(TestPgaReport)
#include "tst_pgareport.moc"
