// The base of the report screens: the device choice reaches the printing,
// Enter moves through the options, "&Voltar" closes, and the trace log
// tells when the screen opened and closed.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

#include "framework/ReportScreen.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/MainWindow.h"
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
            QTest::mouseClick(r->findChild<QRadioButton*>(QStringLiteral("dispositivoImpressora")),
                              Qt::LeftButton, {}, QPoint(6, 6));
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
};

QTEST_MAIN(TestReportScreen)
#include "tst_reportscreen.moc"
