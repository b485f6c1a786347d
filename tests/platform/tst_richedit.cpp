// The rich-text editor and its formatting toolbar, driven as a user would.

#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/richtext/RichEdit.h"
#include "support/TestSupport.h"

using platform::richtext::FormattingToolBar;
using platform::richtext::RichEdit;

namespace {

// Anchors the editor's own cursor at from and moves it to to with KeepAnchor, so the selection
// covers characters from up to but not including to. The cursor is installed with setTextCursor
// because the tests then read the toolbar's checked states, which follow the editor's cursor.
void select(RichEdit& e, int from, int to) {
    QTextCursor c = e.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
}

QTextCharFormat formatAt(RichEdit& e, int pos) {
    QTextCursor c(e.document());
    // QTextCursor::charFormat reports the character just before the cursor, so the position pos +
    // 1 gives the format of the character at pos; pos 0 reads the first character.
    c.setPosition(pos + 1);
    return c.charFormat();
}

bool bold(RichEdit& e, int pos) {
    // Any weight from DemiBold up counts as bold, so text made bold by the toolbar, a font dialog
    // or a stored value passes whatever exact weight it carries.
    return formatAt(e, pos).fontWeight() >= QFont::DemiBold;
}

}  // namespace

class TestRichEdit : public QObject {
    Q_OBJECT

    struct Fixture {
        // The window is the parent of the layout, the toolbar and the editor, so destroying the
        // fixture at the end of each test deletes them all; editor and bar are not owned
        // separately.
        QWidget window;
        RichEdit* editor;
        FormattingToolBar* bar;
        Fixture() {
            auto* lay = new QVBoxLayout(&window);
            bar = new FormattingToolBar(&window);
            editor = new RichEdit(&window);
            lay->addWidget(bar);
            lay->addWidget(editor);
            // Once the editor is set, the tests expect the toolbar to apply its actions to this
            // editor and to show the format at its cursor.
            bar->setEditor(editor);
            // The window is shown and the editor focused so mouse clicks reach visible buttons and
            // typed keys go to the editor as a user's would.
            window.show();
            editor->setFocus();
        }
    };

private slots:
    void buttonsAndHints() {
        Fixture f;
        // The tooltips are expected in Portuguese, exactly as written.
        QCOMPARE(f.bar->boldButton()->toolTip(), QStringLiteral("Negrito"));
        QCOMPARE(f.bar->italicButton()->toolTip(), QStringLiteral("Itálico"));
        QCOMPARE(f.bar->underlineButton()->toolTip(), QStringLiteral("Sublinhado"));
        // In an empty editor the toolbar shows left alignment as the active one and no other.
        QVERIFY(f.bar->alignLeftButton()->isChecked());
        QVERIFY(!f.bar->alignCenterButton()->isChecked());
    }

    // Enter starts a new paragraph in the editor.
    void enterMakesNewLines() {
        Fixture f;
        QTest::keyClicks(f.editor, QStringLiteral("linha um"));
        QTest::keyClick(f.editor, Qt::Key_Return);
        QTest::keyClicks(f.editor, QStringLiteral("linha dois"));
        // Return must start a second block, not insert a line break inside the first, so the plain
        // text joins the two blocks with one newline.
        QCOMPARE(f.editor->document()->blockCount(), 2);
        QCOMPARE(f.editor->toPlainText(), QStringLiteral("linha um\nlinha dois"));
    }

    // A toggle removes the style when the whole selection has it, and adds it otherwise.
    void togglesFollowTheSelection() {
        Fixture f;
        f.editor->setPlainText(QStringLiteral("abcdef"));
        // Positions 0 to 3 select "abc" out of "abcdef".
        select(*f.editor, 0, 3);
        QTest::mouseClick(f.bar->boldButton(), Qt::LeftButton);
        // The selection end is exclusive, so 'd' at position 3 stays plain.
        QVERIFY(bold(*f.editor, 0) && bold(*f.editor, 2) && !bold(*f.editor, 3));
        QVERIFY(f.bar->boldButton()->isChecked());
        // Mixed selection: bold is added to all of it.
        select(*f.editor, 2, 5);
        // Positions 2 to 5 cover a bold 'c' and a plain "de", so the button shows unchecked for a
        // mixed selection.
        QVERIFY(!f.bar->boldButton()->isChecked());
        QTest::mouseClick(f.bar->boldButton(), Qt::LeftButton);
        // 'c', 'd' and 'e' are bold now; 'f' at position 5 was never selected.
        QVERIFY(bold(*f.editor, 3) && bold(*f.editor, 4) && !bold(*f.editor, 5));
        // All bold now: removed.
        select(*f.editor, 0, 5);
        QVERIFY(f.bar->boldButton()->isChecked());
        QTest::mouseClick(f.bar->boldButton(), Qt::LeftButton);
        // All six characters are checked, 'f' included, so no bold is left anywhere.
        for (int i = 0; i < 6; ++i) QVERIFY(!bold(*f.editor, i));
        QVERIFY(!f.bar->boldButton()->isChecked());

        // Only 'b' is selected, and both italic and underline are applied to it.
        select(*f.editor, 1, 2);
        QTest::mouseClick(f.bar->italicButton(), Qt::LeftButton);
        QTest::mouseClick(f.bar->underlineButton(), Qt::LeftButton);
        QVERIFY(formatAt(*f.editor, 1).fontItalic());
        QVERIFY(formatAt(*f.editor, 1).fontUnderline());
        // Moving the cursor shows the state of the text there.
        QTextCursor c = f.editor->textCursor();
        // Position 2 follows 'b', and the toolbar shows the format of the character before the
        // cursor, so both buttons are checked without any selection.
        c.setPosition(2);
        f.editor->setTextCursor(c);
        QVERIFY(f.bar->italicButton()->isChecked());
        QVERIFY(f.bar->underlineButton()->isChecked());
        // Position 5 follows 'e', which is plain.
        c.setPosition(5);
        f.editor->setTextCursor(c);
        QVERIFY(!f.bar->italicButton()->isChecked());
        // With no selection the toggle sets what is typed next.
        QTest::mouseClick(f.bar->boldButton(), Qt::LeftButton);
        QTest::keyClicks(f.editor, QStringLiteral("X"));
        // The X is inserted at position 5 and takes the pending bold, while 'e' at position 4
        // keeps its plain format.
        QVERIFY(bold(*f.editor, 5));
        QVERIFY(!bold(*f.editor, 4));
    }

    void alignmentButtons() {
        Fixture f;
        f.editor->setPlainText(QStringLiteral("um\ndois"));
        // After setPlainText the cursor is in the first paragraph, so the centre click aligns only
        // that paragraph, as the checks below read.
        QTest::mouseClick(f.bar->alignCenterButton(), Qt::LeftButton);
        QCOMPARE(f.editor->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::Alignment(Qt::AlignHCenter));
        QVERIFY(f.bar->alignCenterButton()->isChecked() && !f.bar->alignLeftButton()->isChecked());
        QTextCursor c = f.editor->textCursor();
        // Moving to the end puts the cursor in the second paragraph, still left-aligned, and the
        // buttons switch back to show it.
        c.movePosition(QTextCursor::End);
        f.editor->setTextCursor(c);
        QVERIFY(f.bar->alignLeftButton()->isChecked() && !f.bar->alignCenterButton()->isChecked());
        QTest::mouseClick(f.bar->alignRightButton(), Qt::LeftButton);
        QVERIFY(f.bar->alignRightButton()->isChecked() && !f.bar->alignLeftButton()->isChecked());
        // A toolbar that only shows the alignment leaves the paragraph as it is.
        f.bar->setAlignmentActions(false);
        QTest::mouseClick(f.bar->alignLeftButton(), Qt::LeftButton);
        QVERIFY(f.bar->alignRightButton()->isChecked());
        QCOMPARE(f.editor->document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::Alignment(Qt::AlignRight));
    }

    // A cancelled dialog leaves the selection unchanged; a confirmed one applies its choice.
    void fontAndColourDialogs() {
        Fixture f;
        // The recorder keeps each dialog request in requests and answers the next dialog as told
        // by cancelNext, answerFont or answerColor.
        platform::dialogs::Recorder rec;
        f.editor->setPlainText(QStringLiteral("texto"));
        select(*f.editor, 0, 5);
        // The stored text before the dialogs is the reference that both cancelled dialogs must
        // leave untouched.
        const QString before = f.editor->storedText();
        rec.cancelNext();
        QTest::mouseClick(f.bar->fontButton(), Qt::LeftButton);
        rec.cancelNext();
        QTest::mouseClick(f.bar->colorButton(), Qt::LeftButton);
        QCOMPARE(f.editor->storedText(), before);
        QCOMPARE(rec.requests.size(), 2);
        QCOMPARE(rec.requests[0].kind, platform::dialogs::Kind::Font);
        // The font dialog is expected to open on the editor's current font, Arial for fresh text.
        QCOMPARE(rec.requests[0].font.family(), QStringLiteral("Arial"));

        QFont chosen(QStringLiteral("Courier New"), 18);
        chosen.setItalic(true);
        chosen.setBold(true);
        // A confirmed font answer carries both a font and a colour, and all of family, size,
        // italic, bold and colour must reach the selection.
        rec.answerFont(chosen, QColor(0, 128, 0));
        QTest::mouseClick(f.bar->fontButton(), Qt::LeftButton);
        const QTextCharFormat fmt = formatAt(*f.editor, 2);
        QCOMPARE(fmt.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
        QCOMPARE(fmt.fontPointSize(), 18.0);
        QVERIFY(fmt.fontItalic());
        QVERIFY(fmt.fontWeight() >= QFont::DemiBold);
        QCOMPARE(fmt.foreground().color(), QColor(0, 128, 0));
        // The selection is still in place, so the toolbar follows the new bold and italic at once.
        QVERIFY(f.bar->boldButton()->isChecked() && f.bar->italicButton()->isChecked());

        rec.answerColor(QColor(255, 0, 0));
        // Only 't' is selected for the colour dialog.
        select(*f.editor, 0, 1);
        QTest::mouseClick(f.bar->colorButton(), Qt::LeftButton);
        QCOMPARE(formatAt(*f.editor, 0).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatAt(*f.editor, 1).foreground().color(), QColor(0, 128, 0));
        // The colour dialog opens on the selection's current colour, the green the font dialog
        // set.
        QCOMPARE(rec.requests.last().color, QColor(0, 128, 0));
    }

    // The stored form keeps what the editor shows.
    void storedRoundTrip() {
        Fixture f;
        f.editor->setPlainText(QStringLiteral("Providências tomadas"));
        // Positions 0 to 12 select "Providências", the first word; position 12 is the space and 13
        // the 't' of "tomadas".
        select(*f.editor, 0, 12);
        QTest::mouseClick(f.bar->boldButton(), Qt::LeftButton);
        QTest::mouseClick(f.bar->alignCenterButton(), Qt::LeftButton);
        const QString stored = f.editor->storedText();
        // The stored form is expected to be RTF, starting with the RTF group header.
        QVERIFY(stored.startsWith(QStringLiteral("{\\rtf1")));
        RichEdit other;
        other.loadStored(stored);
        QCOMPARE(other.toPlainText(), QStringLiteral("Providências tomadas"));
        QVERIFY(bold(other, 0) && !bold(other, 13));
        QCOMPARE(other.document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::Alignment(Qt::AlignHCenter));
        // Storing the reloaded document must give the same string, so saving a loaded value does
        // not change it.
        QCOMPARE(other.storedText(), stored);
        // A stored value that is not RTF is loaded as plain text, for values kept before
        // formatting existed.
        other.loadStored(QStringLiteral("texto antigo sem formatação"));
        QCOMPARE(other.toPlainText(), QStringLiteral("texto antigo sem formatação"));
    }
};

VELTRA_TEST_MAIN(TestRichEdit)
#include "tst_richedit.moc"
