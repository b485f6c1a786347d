// A record screen in a window of its own (the modal record dialog): opened
// by its caller with a code, framed and centred over the main window, its
// record cycle and button bar as on the main window, function keys as the
// screen chooses, "Voltar" closing the window; trace lines at opening and
// closing.

#include <QtTest>

#include "core/TraceLog.h"
#include "framework/RecordDialog.h"
#include "support/ScreenDriver.h"
#include "workplan/WorkPlanCatalogues.h"

using framework::CatalogueScreen;
using framework::RecordDialog;
using platform::dialogs::Recorder;

class TestRecordDialog : public QObject {
    Q_OBJECT

    testing::TestSession s;

    framework::CatalogueSpec statusSpec() const {
        for (const framework::CatalogueSpec& c : workplan::catalogueSpecs())
            if (c.table == QLatin1String("STATUS_TRABALHO")) return c;
        return {};
    }
    QStringList traceTexts() {
        QStringList out;
        for (const QString& l : s.installation().folder().traceLines()) out << testing::traceText(l);
        return out;
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("recorddialog"));
        QVERIFY(s.loggedIn());
        testing::exec(
            QStringLiteral("INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES "
                           "(700, 'EM ESPERA', 'S', 1)"));
    }
    void cleanupTestCase() { s.close(); }

    // Opened with a code: loaded, centred, the cycle's buttons as usual; a
    // save from the bar writes; without function keys F2 does nothing;
    // "Voltar" closes the window, traced at both ends.
    void codeHandedIn() {
        auto* screen = new CatalogueScreen(s.session(), statusSpec());
        screen->setFunctionKeys(false);
        RecordDialog dialog(screen, s.session().mainWindow);
        s.installation().folder().clearTrace();
        Recorder rec;
        bool checked = false;
        rec.onModal = [&](QDialog* d) {
            QCOMPARE(d, &dialog);
            checked = true;
            QApplication::setActiveWindow(d);
            QVERIFY(QTest::qWaitForWindowActive(d));
            QCOMPARE(screen->codeField()->text(), QStringLiteral("700"));
            QCOMPARE(screen->descriptionField()->text(), QStringLiteral("EM ESPERA"));
            QCOMPARE(screen->state(), framework::RecordCycleScreen::State::Loaded);
            const QPoint centre = d->frameGeometry().center();
            const QPoint mainCentre = s.mainWindow().frameGeometry().center();
            QVERIFY2((centre - mainCentre).manhattanLength() <= 4, "centred on the main window");
            testing::typeDescription(screen, QStringLiteral("AGUARDANDO"));
            QTest::keyClick(screen->descriptionField(), Qt::Key_F2);
            QCOMPARE(testing::scalar(QStringLiteral("SELECT DESCRICAO FROM STATUS_TRABALHO WHERE ID = 700")),
                     QStringLiteral("EM ESPERA"));
            QTest::mouseClick(testing::barButton(screen, "Salvar"), Qt::LeftButton);
            QCOMPARE(testing::scalar(QStringLiteral("SELECT DESCRICAO FROM STATUS_TRABALHO WHERE ID = 700")),
                     QStringLiteral("AGUARDANDO"));
            QTest::mouseClick(testing::barButton(screen, "Voltar"), Qt::LeftButton);
            QVERIFY(!d->isVisible());
        };
        dialog.run(QStringLiteral("700"));
        QVERIFY(checked);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmCadStatus")});
        const QStringList trace = traceTexts();
        QVERIFY2(
            trace.contains(core::traceValueText(QStringLiteral("Aberto"), QStringLiteral("frmCadStatus"))),
            qPrintable(trace.join(u'\n')));
        QVERIFY(
            trace.contains(core::traceValueText(QStringLiteral("Fechado"), QStringLiteral("frmCadStatus"))));
    }

    // A blank code opens a new record.
    void blankCodeIsANewRecord() {
        auto* screen = new CatalogueScreen(s.session(), statusSpec());
        RecordDialog dialog(screen, s.session().mainWindow);
        Recorder rec;
        framework::RecordCycleScreen::State state = framework::RecordCycleScreen::State::Idle;
        rec.onModal = [&](QDialog*) { state = screen->state(); };
        dialog.run(QString());
        QCOMPARE(state, framework::RecordCycleScreen::State::New);
    }
};

VELTRA_TEST_MAIN(TestRecordDialog)
#include "tst_recorddialog.moc"
