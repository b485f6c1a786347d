// Large texts in the rich-text editor: a stored text of the largest size the
// editor accepts opens laid out only as far as it is shown, a stored text
// above that size (old data) still opens and is written back as it was read,
// and pasting or typing past the limits is refused with a message, nothing
// inserted.

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QMimeData>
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

void paste(RichEdit* editor, QMimeData* data) {
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

void pasteText(RichEdit* editor, const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    paste(editor, data);
}

QString repeated(const QString& line, int times) {
    QString out;
    out.reserve(line.size() * times);
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

int characters(const RichEdit& e) {
    return e.document()->characterCount() - 1;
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
    // A stored text of the largest size the editor accepts opens laid out as
    // far as it is shown; the rest is laid out when it is reached.
    void largestTextOpens() {
        Fixture f;
        platform::dialogs::Recorder rec;
        const int n = RichEdit::kMaxParagraphs;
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

        // One paragraph more than the limit is refused.
        QTest::keyClick(f.editor, Qt::Key_Return);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral(
                     "O texto ficaria com 100.001 parágrafos; o limite é 100.000. Nada foi incluído.")});
        QCOMPARE(doc->blockCount(), n);
        QCOMPARE(f.editor->storedText(), stored);
    }

    // A stored text above the limits (old data) opens and, not edited, is
    // written back as it was read; it can be corrected and shortened, not grown.
    void textAboveTheLimitOpensAndKeepsItsForm() {
        Fixture f;
        platform::dialogs::Recorder rec;
        const int n = RichEdit::kMaxParagraphs + 5;
        const QString stored = richEditRtf(n);
        f.editor->loadStored(stored);
        QTextDocument* doc = f.editor->document();
        QCOMPARE(doc->blockCount(), n);
        QVERIFY(!laidOut(doc->lastBlock()));
        QCOMPARE(f.editor->storedText(), stored);

        QTest::keyClick(f.editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f.editor, Qt::Key_Return);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral(
                     "O texto ficaria com 100.006 parágrafos; o limite é 100.000. Nada foi incluído.")});
        QCOMPARE(doc->blockCount(), n);
        QCOMPARE(f.editor->storedText(), stored);

        QTest::keyClicks(f.editor, QStringLiteral("!"));
        QCOMPARE(doc->lastBlock().text(), QStringLiteral("última!"));
        QTest::keyClick(f.editor, Qt::Key_Home);
        QTest::keyClick(f.editor, Qt::Key_Backspace);
        QCOMPARE(doc->blockCount(), n - 1);
        QCOMPARE(rec.messageTexts().size(), 1);

        const QString edited = f.editor->storedText();
        QVERIFY(edited != stored);
        RichEdit other;
        other.loadStored(edited);
        QCOMPARE(other.document()->blockCount(), n - 1);
        QCOMPARE(other.toPlainText(), f.editor->toPlainText());
    }

    // A paste that would take the text past a limit inserts nothing and says why.
    void pastePastTheLimitsIsRefused() {
        Fixture f;
        platform::dialogs::Recorder rec;
        f.editor->setPlainText(QStringLiteral("texto existente"));
        QTest::keyClick(f.editor, Qt::Key_End, Qt::ControlModifier);

        pasteText(f.editor, repeated(QStringLiteral("\nlinha"), RichEdit::kMaxParagraphs));
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral(
                     "O texto ficaria com 100.001 parágrafos; o limite é 100.000. Nada foi colado.")});
        QCOMPARE(rec.messages().first().icon, platform::dialogs::Icon::Information);
        QCOMPARE(f.editor->toPlainText(), QStringLiteral("texto existente"));
        QVERIFY(!f.editor->document()->isUndoAvailable());

        rec.clear();
        pasteText(f.editor, repeated(QString(99, QLatin1Char('a')) + QLatin1Char('\n'), 10'000));
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral(
                     "O texto ficaria com 1.000.015 caracteres; o limite é 1.000.000. Nada foi colado.")});
        QCOMPARE(f.editor->toPlainText(), QStringLiteral("texto existente"));

        // Formatted text is measured as it would be inserted.
        rec.clear();
        auto* html = new QMimeData;
        html->setHtml(repeated(QStringLiteral("<p><b>linha</b></p>"), RichEdit::kMaxParagraphs + 1));
        paste(f.editor, html);
        QCOMPARE(rec.messageTexts(),
                 QStringList{QStringLiteral(
                     "O texto ficaria com 100.001 parágrafos; o limite é 100.000. Nada foi colado.")});
        QCOMPARE(f.editor->toPlainText(), QStringLiteral("texto existente"));
        QVERIFY(!f.editor->document()->isUndoAvailable());

        // Replacing a selection counts what the selection gives back.
        rec.clear();
        f.editor->loadStored(repeated(QStringLiteral("linha\n"), RichEdit::kMaxParagraphs - 1) +
                             QStringLiteral("fim"));
        QTest::keyClick(f.editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f.editor, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(f.editor, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(f.editor, Qt::Key_Home, Qt::ShiftModifier);
        pasteText(f.editor, QStringLiteral("um\ndois"));
        QVERIFY(rec.messageTexts().isEmpty());
        QCOMPARE(f.editor->document()->blockCount(), RichEdit::kMaxParagraphs - 1);
        QCOMPARE(f.editor->document()->lastBlock().text(), QStringLiteral("dois"));
        QCOMPARE(f.editor->document()->lastBlock().previous().text(), QStringLiteral("um"));
        pasteText(f.editor, QStringLiteral("\n\n"));
        QCOMPARE(rec.messageTexts().size(), 1);
        QCOMPARE(f.editor->document()->blockCount(), RichEdit::kMaxParagraphs - 1);
    }

    // A large paste within the limits goes in whole, the view shows where it
    // ends, and one undo takes it back.
    void largePasteWithinTheLimits() {
        Fixture f;
        platform::dialogs::Recorder rec;
        const QString before =
            QStringLiteral("início\n") + repeated(QStringLiteral("resto\n"), 2000) + QStringLiteral("fim");
        f.editor->setPlainText(before);
        QTextDocument* doc = f.editor->document();
        doc->documentLayout()->documentSize();  // laid out to the end, as a text worked on is
        QTest::keyClick(f.editor, Qt::Key_Home, Qt::ControlModifier);

        pasteText(f.editor, repeated(QStringLiteral("colada\n"), 50'000));
        QVERIFY(rec.messageTexts().isEmpty());
        QCOMPARE(doc->blockCount(), 52'002);
        QCOMPARE(doc->findBlockByNumber(49'999).text(), QStringLiteral("colada"));
        QCOMPARE(doc->findBlockByNumber(50'000).text(), QStringLiteral("início"));
        QCOMPARE(doc->lastBlock().text(), QStringLiteral("fim"));
        QCOMPARE(f.editor->textCursor().block().blockNumber(), 50'000);
        QVERIFY(f.editor->viewport()->rect().contains(f.editor->cursorRect()));

        QTest::keyClick(f.editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.editor->toPlainText(), before);
    }

    // Typing past the character limit is refused; typing over a selection
    // counts what the selection gives back.
    void typingPastTheLimitIsRefused() {
        Fixture f;
        platform::dialogs::Recorder rec;
        const QString full = repeated(QString(99, QLatin1Char('a')) + QLatin1Char('\n'), 9'999) +
                             QString(100, QLatin1Char('b'));
        f.editor->loadStored(full);
        QCOMPARE(characters(*f.editor), RichEdit::kMaxCharacters);
        QTest::keyClick(f.editor, Qt::Key_End, Qt::ControlModifier);

        const QString refused = QStringLiteral(
            "O texto ficaria com 1.000.001 caracteres; o limite é 1.000.000. Nada foi incluído.");
        QTest::keyClicks(f.editor, QStringLiteral("x"));
        QCOMPARE(rec.messageTexts(), QStringList{refused});
        QTest::keyClick(f.editor, Qt::Key_Return);
        QCOMPARE(rec.messageTexts(), QStringList({refused, refused}));
        QCOMPARE(f.editor->toPlainText(), full);

        for (int i = 0; i < 3; ++i) QTest::keyClick(f.editor, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClicks(f.editor, QStringLiteral("y"));
        QTest::keyClicks(f.editor, QStringLiteral("zz"));
        QCOMPARE(characters(*f.editor), RichEdit::kMaxCharacters);
        QVERIFY(f.editor->toPlainText().endsWith(QStringLiteral("bbyzz")));
        QTest::keyClicks(f.editor, QStringLiteral("w"));
        QCOMPARE(rec.messageTexts().size(), 3);
        QCOMPARE(characters(*f.editor), RichEdit::kMaxCharacters);
    }
};

VELTRA_TEST_MAIN(TestLargeText)
#include "tst_largetext.moc"
