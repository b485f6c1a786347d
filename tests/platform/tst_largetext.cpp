// Large texts in the rich-text editor: a stored text of the largest size
// the screens keep opens laid out only as far as it is shown, and a stored
// text read and not changed is written back as it was read.

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/richtext/RichEdit.h"
#include "support/TestSupport.h"

using platform::richtext::FormattingToolBar;
using platform::richtext::RichEdit;

namespace {

constexpr int kLarge = 100'000;

// A text as the Windows rich-edit control writes it: a bold centred first
// paragraph, empty paragraphs, and "última" as the last of n paragraphs.
QString richEditRtf(int n) {
    QString out = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
        "\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 primeira\\par\r\n\\pard\\b0 ");
    out.reserve(out.size() + n * 6 + 32);
    for (int i = 2; i < n; ++i) out += QLatin1String("\\par\r\n");
    out += QStringLiteral("\\'faltima\\par\r\n}\r\n");
    return out;
}

bool laidOut(const QTextBlock& b) {
    return b.layout() && b.layout()->lineCount() > 0;
}

}  // namespace

class TestLargeText : public QObject {
    Q_OBJECT

    struct Fixture {
        QWidget window;
        RichEdit* editor;
        FormattingToolBar* bar;
        Fixture() {
            auto* lay = new QVBoxLayout(&window);
            bar = new FormattingToolBar(&window);
            editor = new RichEdit(&window);
            lay->addWidget(bar);
            lay->addWidget(editor);
            bar->setEditor(editor);
            window.resize(640, 400);
            window.show();
            editor->setFocus();
        }
    };

private slots:
    // A stored text of 100,000 paragraphs opens laid out as far as it is
    // shown; the rest is laid out when it is reached.
    void largeTextOpens() {
        Fixture f;
        const int n = kLarge;
        const QString stored = richEditRtf(n);
        QSignalSpy changed(f.editor, &QTextEdit::textChanged);
        f.editor->loadStored(stored);
        QTextDocument* doc = f.editor->document();
        QCOMPARE(doc->blockCount(), n);
        QCOMPARE(doc->firstBlock().text(), QStringLiteral("primeira"));
        QCOMPARE(doc->lastBlock().text(), QStringLiteral("última"));
        QVERIFY(!laidOut(doc->lastBlock()));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!doc->isUndoAvailable());

        f.window.grab();
        QVERIFY(laidOut(doc->firstBlock()));
        QVERIFY(!laidOut(doc->lastBlock()));
        QVERIFY(f.bar->boldButton()->isChecked());
        QVERIFY(f.bar->alignCenterButton()->isChecked());

        QTest::keyClick(f.editor, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(laidOut(doc->lastBlock()));
        QCOMPARE(f.editor->textCursor().block().text(), QStringLiteral("última"));
        QVERIFY(f.editor->viewport()->rect().contains(f.editor->cursorRect()));
        QVERIFY(!f.bar->boldButton()->isChecked());
        QCOMPARE(f.editor->storedText(), stored);
    }

    // A larger stored text opens and, not edited, is written back as it was
    // read; edited, it is written anew.
    void largerTextOpensAndKeepsItsForm() {
        Fixture f;
        const int n = kLarge + 5;
        const QString stored = richEditRtf(n);
        f.editor->loadStored(stored);
        QTextDocument* doc = f.editor->document();
        QCOMPARE(doc->blockCount(), n);
        QVERIFY(!laidOut(doc->lastBlock()));
        QCOMPARE(f.editor->storedText(), stored);

        QTest::keyClick(f.editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(f.editor, QStringLiteral("!"));
        QCOMPARE(doc->lastBlock().text(), QStringLiteral("última!"));
        QTest::keyClick(f.editor, Qt::Key_Home);
        QTest::keyClick(f.editor, Qt::Key_Backspace);
        QCOMPARE(doc->blockCount(), n - 1);

        const QString edited = f.editor->storedText();
        QVERIFY(edited != stored);
        RichEdit other;
        other.loadStored(edited);
        QCOMPARE(other.document()->blockCount(), n - 1);
        QCOMPARE(other.toPlainText(), f.editor->toPlainText());
    }
};

VELTRA_TEST_MAIN(TestLargeText)
#include "tst_largetext.moc"
