#pragma once
// The rich-text editor of the screens and its formatting toolbar.
//
// RichEdit keeps its text in the stored form (RTF) through loadStored() and
// storedText(); Enter starts a new paragraph. A loaded text is laid out as
// far as it is shown and the rest while the program waits for input, so a
// large one opens at once. Typing, pasting and dropping stop at
// kMaxCharacters characters and kMaxParagraphs paragraphs: what would pass a
// limit is refused with a message, nothing of it inserted. A stored text
// above the limits (from before them) still opens in full; it can be
// corrected and shortened, not grown.
//
// FormattingToolBar acts on one editor: paragraph alignment (left, centre,
// right), the font dialog, the colour dialog, and the bold, italic and
// underline toggles; it shows the selection's state whenever the selection
// changes.

#include <QTextEdit>
#include <QWidget>

class QToolButton;

namespace platform::richtext {

class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget* parent = nullptr);

    // About 330 pages of 3,000 characters: more than any letter, plan or
    // report the association writes, and still a text that opens within a
    // second. Paragraph ends count as characters.
    static constexpr int kMaxCharacters = 1'000'000;
    // Opening costs most per paragraph: 100,000 is some 2,500 pages of
    // one-line paragraphs, and a text of nothing but empty lines then opens
    // about as quickly as the largest text of full ones.
    static constexpr int kMaxParagraphs = 100'000;

    void loadStored(const QString& stored);
    // The text in the stored form. Until the text is changed, exactly the
    // stored value it was loaded from (when that was RTF).
    QString storedText() const;
    // True when every character of the selection (or the insertion point) has the property.
    bool selectionIsBold() const;
    bool selectionIsItalic() const;
    bool selectionIsUnderlined() const;
    Qt::Alignment paragraphAlignment() const;
    QColor selectionColor() const;

signals:
    // The editor lost the focus (screens refresh previews or save then).
    void editingFinished();

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    enum class Insertion { Typed, Pasted };
    // False, after the message, when putting `characters` characters with
    // `breaks` paragraph ends in place of the selection would take the text
    // past a limit (and make it larger than it is).
    bool admits(qsizetype characters, qsizetype breaks, Insertion how);

    template <typename Pred>
    bool selectionAll(Pred pred) const;

    QString loaded_;  // the stored value read, while the text is unchanged since
    bool loading_ = false;
};

class FormattingToolBar : public QWidget {
    Q_OBJECT
public:
    explicit FormattingToolBar(QWidget* parent = nullptr);

    void setEditor(RichEdit* editor);
    RichEdit* editor() const { return editor_; }
    // Some toolbars show the alignment of the paragraph without changing it.
    void setAlignmentActions(bool active) { alignActive_ = active; }

    QToolButton* alignLeftButton() const { return left_; }
    QToolButton* alignCenterButton() const { return center_; }
    QToolButton* alignRightButton() const { return right_; }
    QToolButton* fontButton() const { return font_; }
    QToolButton* colorButton() const { return color_; }
    QToolButton* boldButton() const { return bold_; }
    QToolButton* italicButton() const { return italic_; }
    QToolButton* underlineButton() const { return underline_; }

public slots:
    void align(Qt::Alignment a);
    void chooseFont();
    void chooseColor();
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    // Shows the selection's state on the buttons.
    void refresh();

private:
    QToolButton* makeButton(const QString& name, const QString& hint, bool checkable);
    void merge(const QTextCharFormat& f);

    RichEdit* editor_ = nullptr;
    bool alignActive_ = true;
    QToolButton *left_, *center_, *right_, *font_, *color_, *bold_, *italic_, *underline_;
};

}  // namespace platform::richtext
