// The formatted-text pane as the screens use it: the formats a user gives
// with its toolbar stored in the database and read back, the alignment
// buttons that only show, Enter as a line break or as the next field, and a
// counter that grows without moving the toolbar.

#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "framework/RichTextPane.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/richtext/RichEdit.h"
#include "support/TestSupport.h"

using framework::RichTextPane;
using framework::RichTextPaneOptions;
using platform::dialogs::Recorder;
using platform::richtext::RichEdit;

namespace {

// A window as a screen has it: a field, the panes, a field after them; Enter
// moves to the next field where the pane does not keep it.
struct Window {
    QWidget window;
    QLineEdit* before;
    QLineEdit* after = nullptr;
    QVBoxLayout* layout;
    Window() {
        window.setObjectName(QStringLiteral("janela"));
        layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        layout->addWidget(before);
        platform::dialogs::enterMovesFocus(&window);
    }
    RichTextPane* add(const QString& name, const RichTextPaneOptions& o) {
        auto* p = new RichTextPane(name, o, &window);
        layout->addWidget(p);
        return p;
    }
    void show() {
        // Last in the tab order.
        after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("seguinte"));
        layout->addWidget(after);
        window.resize(700, 500);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

void select(RichEdit* e, int from, int to) {
    QTextCursor c = e->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

QTextCharFormat formatAt(RichEdit* e, int pos) {
    QTextCursor c(e->document());
    c.setPosition(pos + 1);
    return c.charFormat();
}

Qt::Alignment alignmentOf(RichEdit* e, int block) {
    return e->document()->findBlockByNumber(block).blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

}  // namespace

class TestRichTextPane : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> inst_;

private slots:
    void initTestCase() {
        inst_ = std::make_unique<testing::Installation>();
        inst_->open(QStringLiteral("richtextpane"));
        testing::exec(
            QStringLiteral("CREATE TABLE TEXTO_PAINEL (ID INTEGER NOT NULL, TEXTO BLOB SUB_TYPE TEXT)"));
    }
    void cleanupTestCase() {
        inst_->close();
        inst_.reset();
    }

    // What the toolbar gives a text (bold, italic, underline, a font, a
    // colour, a centred paragraph) is there again when the stored text is read
    // back from its column into another pane, whose alignment buttons show the
    // paragraph's alignment and change nothing.
    void formatsSurviveStoreAndReload() {
        Window w;
        RichTextPane* pane = w.add(QStringLiteral("texto"), RichTextPaneOptions{});
        RichTextPaneOptions inert;
        inert.alignmentActs = false;
        RichTextPane* other = w.add(QStringLiteral("resultado"), inert);
        w.show();
        RichEdit* e = pane->editor();
        QCOMPARE(e->objectName(), QStringLiteral("texto"));
        QVERIFY(!pane->counter());
        QSignalSpy edits(pane, &RichTextPane::edited);
        e->setFocus();
        testing::typeText(e, QStringLiteral("negrito itálico sublinhado fonte cor"));
        QTest::keyClick(e, Qt::Key_Return);
        testing::typeText(e, QStringLiteral("parágrafo centrado"));
        QVERIFY(edits.count() > 0);

        auto* bar = pane->toolBar();
        select(e, 0, 7);
        QTest::mouseClick(bar->boldButton(), Qt::LeftButton);
        select(e, 8, 15);
        QTest::mouseClick(bar->italicButton(), Qt::LeftButton);
        select(e, 16, 26);
        QTest::mouseClick(bar->underlineButton(), Qt::LeftButton);
        Recorder rec;
        rec.answerFont(QFont(QStringLiteral("Courier New"), 16), QColor(0, 0, 0));
        select(e, 27, 32);
        QTest::mouseClick(bar->fontButton(), Qt::LeftButton);
        rec.answerColor(QColor(200, 0, 0));
        select(e, 33, 36);
        QTest::mouseClick(bar->colorButton(), Qt::LeftButton);
        select(e, 40, 40);
        QTest::mouseClick(bar->alignCenterButton(), Qt::LeftButton);

        testing::exec(QStringLiteral("INSERT INTO TEXTO_PAINEL (ID, TEXTO) VALUES (1, ?)"),
                      {pane->storedText()});
        pane->clear();
        QVERIFY(e->toPlainText().isEmpty());
        other->loadStored(testing::scalar(QStringLiteral("SELECT TEXTO FROM TEXTO_PAINEL WHERE ID = 1")));

        RichEdit* r = other->editor();
        QCOMPARE(r->toPlainText(),
                 QStringLiteral("negrito itálico sublinhado fonte cor\nparágrafo centrado"));
        QVERIFY(formatAt(r, 0).fontWeight() >= QFont::DemiBold &&
                formatAt(r, 8).fontWeight() < QFont::DemiBold);
        QVERIFY(formatAt(r, 8).fontItalic() && !formatAt(r, 0).fontItalic());
        QVERIFY(formatAt(r, 16).fontUnderline() && !formatAt(r, 27).fontUnderline());
        QCOMPARE(formatAt(r, 27).fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
        QCOMPARE(formatAt(r, 27).fontPointSize(), 16.0);
        QCOMPARE(formatAt(r, 33).foreground().color(), QColor(200, 0, 0));
        QCOMPARE(alignmentOf(r, 0), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(alignmentOf(r, 1), Qt::Alignment(Qt::AlignHCenter));

        // The reloaded pane's buttons follow the text; its alignment buttons only show.
        select(r, 40, 40);
        QVERIFY(other->toolBar()->alignCenterButton()->isChecked());
        QTest::mouseClick(other->toolBar()->alignRightButton(), Qt::LeftButton);
        QCOMPARE(alignmentOf(r, 1), Qt::Alignment(Qt::AlignHCenter));
        QVERIFY(other->toolBar()->alignCenterButton()->isChecked());
        QVERIFY(!other->toolBar()->alignRightButton()->isChecked());
    }

    // In a window where Enter moves to the next field, a pane keeps Enter as
    // a line break unless told otherwise; the counter follows each key.
    void enterAndTheCounter() {
        Window w;
        RichTextPaneOptions counted;
        counted.counterName = QStringLiteral("qtdCaracteres");
        RichTextPane* pane = w.add(QStringLiteral("providencia"), counted);
        RichTextPaneOptions moving;
        moving.enterIsLineBreak = false;
        RichTextPane* onward = w.add(QStringLiteral("observacao"), moving);
        w.show();
        QCOMPARE(pane->counter()->objectName(), QStringLiteral("qtdCaracteres"));
        QCOMPARE(pane->counter()->text(), QStringLiteral("0"));

        pane->editor()->setFocus();
        QTest::keyClicks(pane->editor(), "ab");
        QTest::keyClick(pane->editor(), Qt::Key_Return);
        QTest::keyClicks(pane->editor(), "c");
        QCOMPARE(pane->editor()->toPlainText(), QStringLiteral("ab\nc"));
        QVERIFY(pane->editor()->hasFocus());
        QCOMPARE(pane->counter()->text(), QStringLiteral("5"));
        QTest::keyClick(pane->editor(), Qt::Key_Backspace);
        QCOMPARE(pane->counter()->text(), QStringLiteral("4"));

        onward->editor()->setFocus();
        QTest::keyClicks(onward->editor(), "x");
        QTest::keyClick(onward->editor(), Qt::Key_Return);
        QCOMPARE(onward->editor()->toPlainText(), QStringLiteral("x"));
        QTRY_VERIFY(w.after->hasFocus());

        pane->loadStored(QStringLiteral("texto antigo"));
        QCOMPARE(pane->counter()->text(), QStringLiteral("13"));
    }

    // The counter keeps its width: the toolbar beside it does not move as the
    // count grows to seven digits, and the number is shown whole.
    void toolbarStaysAsTheCounterGrows() {
        Window w;
        RichTextPaneOptions counted;
        counted.counterName = QStringLiteral("qtdCaracteres");
        RichTextPane* pane = w.add(QStringLiteral("providencia"), counted);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const int x = pane->toolBar()->mapTo(&w.window, QPoint(0, 0)).x();
        const QString line = QString(99, QLatin1Char('a')) + QLatin1Char('\n');
        pane->loadStored(line.repeated(12'000));
        QCOMPARE(pane->counter()->text(), QStringLiteral("1200001"));
        QApplication::processEvents();
        QCOMPARE(pane->toolBar()->mapTo(&w.window, QPoint(0, 0)).x(), x);
        QVERIFY(pane->counter()->contentsRect().width() >=
                pane->counter()->fontMetrics().horizontalAdvance(pane->counter()->text()));
    }
};

VELTRA_TEST_MAIN(TestRichTextPane)
#include "tst_richtextpane.moc"
