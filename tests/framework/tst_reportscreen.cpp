// The base of the report screens: the device choice reaches the printing,
// Enter moves through the options, "&Voltar" closes, the trace log tells
// when the screen opened and closed, and the period's rules.
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "framework/DateFields.h"
#include "framework/PeriodFields.h"
#include "framework/ReportScreen.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/report/ReportOutput.h"
#include "shell/MainWindow.h"
#include "support/PdfText.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"

namespace {

class SampleReport : public framework::ReportScreen {
public:
    SampleReport(framework::Session& s, QWidget* parent)
        : ReportScreen(s, QStringLiteral("frmRelExemplo"), QStringLiteral("RELATÓRIO DE EXEMPLO"), parent) {
        auto* l = new QVBoxLayout(body());
        first = new QLineEdit(body());
        first->setObjectName(QStringLiteral("dataInicio"));
        second = new QLineEdit(body());
        second->setObjectName(QStringLiteral("dataFim"));
        l->addWidget(first);
        l->addWidget(second);
    }
    QList<Device> printed;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;

protected:
    void print() override { printed << device(); }
};

// A report screen that prints a list through the report layer.
class ListReport : public framework::ReportScreen {
public:
    ListReport(framework::Session& s, QWidget* parent)
        : ReportScreen(s, QStringLiteral("frmRelLista"), QStringLiteral("RELAÇÃO DE TESTE"), parent) {}
    QList<bool> results;

protected:
    void print() override {
        using namespace platform::report;
        Report r;
        r.title = QStringLiteral("Relação de Teste");
        r.pageHeader.row({text(r.title, 0, 0, Font(10, Bold))}).rule();
        r.pageFooter.rule().row(
            {text(QStringLiteral("Página {page} de {pages}"), 0, 0, Font(8), Align::Right)});
        r.detail.row({field(QStringLiteral("nome"), 0, 0, Font(9))});
        for (int i = 1; i <= 120; ++i)
            r.records << Record{{QStringLiteral("nome"), QStringLiteral("Linha %1").arg(i)}};
        results << output(r);
    }
};

// A report asked for a period, with the project relation's "missing start"
// message; it prints the dates it was given.
class PeriodReport : public framework::ReportScreen {
public:
    PeriodReport(framework::Session& s, QWidget* parent)
        : ReportScreen(s, QStringLiteral("frmRelPeriodo"), QStringLiteral("RELAÇÃO POR PERÍODO"), parent) {
        auto* grid = new QGridLayout(body());
        other = new QLineEdit(body());
        other->setObjectName(QStringLiteral("outro"));
        grid->addWidget(other, 0, 0, 1, 4);
        addPeriod(grid, 1, QStringLiteral("Informe a Data Incial"));
    }
    QLineEdit* start() const { return period()->start()->edit(); }
    QLineEdit* end() const { return period()->end()->edit(); }
    QLineEdit* other = nullptr;
    QList<std::pair<QDate, QDate>> printed;
    bool needBoth = false;

protected:
    void print() override {
        if (needBoth && !period()->checkFilled()) return;
        printed << std::pair{period()->startDate().value_or(QDate()), period()->endDate().value_or(QDate())};
    }
};

}  // namespace

class TestReportScreen : public QObject {
    Q_OBJECT
    testing::TestSession s;

    int traced(const QString& text) {
        int n = 0;
        for (const QString& l : s.installation().folder().traceLines()) n += testing::traceText(l) == text;
        return n;
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("reportscreen"));
        QVERIFY(s.loggedIn());
    }
    void cleanupTestCase() { s.close(); }

    void printingFollowsTheDevice() {
        s.installation().folder().clearTrace();
        const QString panel1 = s.session().values->panel(1);
        platform::dialogs::Recorder rec;
        QList<SampleReport::Device> printed;
        QString tela;
        bool enterMoved = false;
        rec.onModal = [&](QDialog* d) {
            auto* r = static_cast<SampleReport*>(d);
            tela = r->findChild<QLabel*>(QStringLiteral("tela"))->text();
            QCOMPARE(r->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                     QStringLiteral("RELATÓRIO DE EXEMPLO"));
            QVERIFY(r->findChild<QRadioButton*>(QStringLiteral("dispositivoVideo"))->isChecked());
            // Enter moves from one option to the next and never reaches the field.
            r->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(r));
            r->first->setFocus();
            QTest::keyClicks(r->first, QStringLiteral("01/02/2024"));
            QTest::keyClick(r->first, Qt::Key_Return);
            enterMoved = r->second->hasFocus() && r->first->text() == QLatin1String("01/02/2024");
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            testing::press(r, "dispositivoImpressora");
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            printed = r->printed;
            QVERIFY(r->isVisible());
            QTest::mouseClick(r->backButton(), Qt::LeftButton);
            QVERIFY(!r->isVisible());
        };
        SampleReport report(s.session(), &s.mainWindow());
        QCOMPARE(platform::dialogs::execModal(&report), int(QDialog::Rejected));
        QCOMPARE(tela, QStringLiteral("frmRelExemplo"));
        QVERIFY(enterMoved);
        QCOMPARE(printed,
                 (QList<SampleReport::Device>{SampleReport::Device::Screen, SampleReport::Device::Printer}));
        QCOMPARE(traced(QStringLiteral("Aberto frmRelExemplo")), 1);
        QCOMPARE(traced(QStringLiteral("Fechado frmRelExemplo")), 1);
        // The report screens leave the main status bar alone.
        QCOMPARE(s.session().values->panel(1), panel1);
    }

    // The period: Enter or the left arrow check the start date, Tab out does not;
    // the end date takes the start date; an end date without a start date
    // gives the report's own message; "&Imprimir" checks both again.
    void periodRules() {
        platform::dialogs::Recorder rec;
        QStringList steps;  // what went wrong, step by step
        auto expect = [&](const char* step, bool ok) {
            if (!ok)
                steps << QString::fromLatin1(step) + QStringLiteral(": ") + rec.messageTexts().join(u'|');
        };
        const QString invalid = QStringLiteral("Data Inválida !");
        QList<std::pair<QDate, QDate>> printed;
        rec.onModal = [&](QDialog* d) {
            auto* r = static_cast<PeriodReport*>(d);
            r->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(r));
            // Left arrow on an impossible start date: refused, emptied, the cursor stays.
            testing::typeDate(r->start(), QStringLiteral("31022024"));
            QTest::keyClick(r->start(), Qt::Key_Left);
            expect("left arrow", rec.messageTexts() == QStringList{invalid} && r->start()->hasFocus() &&
                                     r->period()->start()->isBlank());
            rec.clear();
            // Tab leaves an impossible start date unchecked; "&Imprimir" refuses it and prints nothing.
            testing::typeDate(r->start(), QStringLiteral("30022024"));
            QTest::keyClick(r->start(), Qt::Key_Backtab);
            expect("tab", rec.messages().isEmpty() && r->other->hasFocus());
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            expect("print refuses", rec.messageTexts() == QStringList{invalid} && r->start()->hasFocus() &&
                                        r->printed.isEmpty() && r->period()->start()->isBlank());
            rec.clear();
            // An end date left without a start date: the report's message, the cursor to the start date.
            testing::typeDate(r->end(), QStringLiteral("10062024"));
            QTest::keyClick(r->end(), Qt::Key_Tab);
            expect("missing start",
                   rec.messageTexts() == QStringList{QStringLiteral("Informe a Data Incial")} &&
                       r->start()->hasFocus());
            rec.clear();
            // A start date and Enter into a blank end date copies it.
            r->period()->end()->clear();
            testing::typeDate(r->start(), QStringLiteral("01032024"));
            QTest::keyClick(r->start(), Qt::Key_Return);
            expect("end takes start", rec.messages().isEmpty() && r->end()->hasFocus() &&
                                          r->end()->text() == QLatin1String("01/03/2024"));
            // An impossible end date is refused when left, emptied, the cursor stays.
            testing::typeDate(r->end(), QStringLiteral("31042024"));
            QTest::keyClick(r->end(), Qt::Key_Tab);
            expect("impossible end", rec.messageTexts() == QStringList{invalid} && r->end()->hasFocus() &&
                                         r->period()->end()->isBlank());
            rec.clear();
            // A typed end date is kept when entered again; the period prints.
            testing::typeDate(r->end(), QStringLiteral("30042024"));
            r->other->setFocus();
            r->end()->setFocus();
            expect("kept", r->end()->text() == QLatin1String("30/04/2024"));
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            // A report that needs both dates names the blank one.
            r->needBoth = true;
            r->period()->end()->clear();
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            expect("both needed",
                   rec.messageTexts() == QStringList{QStringLiteral("Informe a Data de Término")} &&
                       r->end()->hasFocus());
            printed = r->printed;
            QTest::mouseClick(r->backButton(), Qt::LeftButton);
        };
        PeriodReport report(s.session(), &s.mainWindow());
        platform::dialogs::execModal(&report);
        QVERIFY2(steps.isEmpty(), qPrintable(steps.join(u'\n')));
        QCOMPARE(printed, (QList<std::pair<QDate, QDate>>{{QDate(2024, 3, 1), QDate(2024, 4, 30)}}));
    }

    // "&Imprimir" with "  Vídeo" shows the preview; with "  Impressora" the
    // report goes to the default printer without any window.
    void outputFollowsTheDevice() {
        QTemporaryDir dir;
        const QString printed = dir.filePath(QStringLiteral("impressora.pdf"));
        testing::printToPdf(printed);
        platform::dialogs::Recorder rec;
        int previewPages = -1;
        bool printedWithoutWindow = false;
        QList<bool> results;
        rec.onModal = [&](QDialog* d) {
            if (d->objectName() == QLatin1String("frmVisualizacao")) {
                previewPages = d->property("pageCount").toInt();
                return;
            }
            auto* r = static_cast<ListReport*>(d);
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            QCOMPARE(rec.modals,
                     (QStringList{QStringLiteral("frmRelLista"), QStringLiteral("frmVisualizacao")}));
            QVERIFY(!QFile::exists(printed));
            testing::press(r, "dispositivoImpressora");
            QTest::mouseClick(r->printButton(), Qt::LeftButton);
            printedWithoutWindow = rec.modals.size() == 2 && rec.requests.isEmpty() && QFile::exists(printed);
            results = r->results;
            QTest::mouseClick(r->backButton(), Qt::LeftButton);
        };
        ListReport report(s.session(), &s.mainWindow());
        platform::dialogs::execModal(&report);
        platform::report::setPrinterSetup(nullptr);
        QCOMPARE(results, (QList<bool>{true, true}));
        QVERIFY(previewPages >= 2);
        QVERIFY(printedWithoutWindow);
        QFile f(printed);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        // The printed pages, read back when poppler's reader is installed.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty()) {
            if (qEnvironmentVariableIsSet("VELTRA_TEST_REQUIRE_TOOLS"))
                QFAIL("pdftotext (poppler-utils) not installed");
            return;
        }
        QProcess p;
        p.start(pdftotext, {printed, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(text.count(QLatin1Char('\f')), previewPages);
        QVERIFY(text.contains(QStringLiteral("Linha 120")));
        QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(previewPages)));
    }
};

QTEST_MAIN(TestReportScreen)
#include "tst_reportscreen.moc"
