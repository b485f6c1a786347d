/*
 * Provides a rich-text editor that caps its text at kMaxCharacters characters and kMaxParagraphs
 * paragraphs, plus a tool bar of formatting buttons that drives it. Typed keys, input-method
 * commits and pastes are measured first and passed to admits. admits predicts the size after the
 * selection is replaced and refuses, with an information box, any insertion that would newly
 * exceed a limit. loadStored fills the document with layout deferred and keeps an RTF input as it
 * was read, so an unchanged text is written back verbatim. Any later edit drops that copy.
 * FormattingToolBar follows one editor's cursor, selection and format signals to keep its toggles
 * checked, and merges the formats it builds into that editor's current selection.
 */
#include "platform/richtext/RichEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QToolButton>

#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichText.h"

namespace platform::richtext {

// ------------------------------------------------------------------ RichEdit

namespace {

// While it lives, the document's layout leaves changes alone (with a page
// of 0 x 0 it does nothing). When it ends, the layout starts over from the
// top: what is shown is laid out when it is painted, the rest in steps
// between the program's events.
class DeferredLayout {
public:
    // A page of 0 x 0 (isNull) is left alone, so such a document is neither changed here nor
    // restored later.
    explicit DeferredLayout(QTextDocument* doc) : doc_(doc), page_(doc->pageSize()) {
        if (!page_.isNull()) doc_->setPageSize(QSizeF(0, 0));
    }
    ~DeferredLayout() {
        // Putting the old page size back is what makes the document lay itself out again from the
        // top.
        if (!page_.isNull()) doc_->setPageSize(page_);
    }
    // A copy would restore the page size a second time, so copying is forbidden.
    DeferredLayout(const DeferredLayout&) = delete;
    DeferredLayout& operator=(const DeferredLayout&) = delete;

private:
    QTextDocument* doc_;
    // The page size before the deferral. When it is 0 x 0, both the constructor and the destructor
    // do nothing.
    QSizeF page_;
};

// Characters and paragraph ends of plain text as the editor inserts it (a
// CR LF pair is one paragraph end).
struct PlainTextSize {
    qsizetype characters = 0;
    qsizetype breaks = 0;
};

PlainTextSize plainTextSize(const QString& text) {
    // Each character starts out counted. A CR LF pair later gives one of its two back, so the pair
    // counts as one character and one break.
    PlainTextSize s{text.size(), 0};
    const QChar* p = text.constData();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = p[i].unicode();
        // For example, "ab\r\ncd\n" has size 7. It gives 6 characters and 2 breaks.
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') {
            --s.characters;
            ++i;
            ++s.breaks;
        } else if (c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) {
            ++s.breaks;
        }
    }
    return s;
}

}  // namespace

RichEdit::RichEdit(QWidget* parent) : QTextEdit(parent) {
    setEditorDefaults(document());
    setTabChangesFocus(false);
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Any change made outside loadStored drops the kept stored text, so storedText then rebuilds
    // it from the document.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!loading_) loaded_ = QString();
    });
}

void RichEdit::loadStored(const QString& stored) {
    loading_ = true;
    {
        // Laid out as it goes in, a text of many paragraphs would keep the
        // program busy for as long as its whole height takes. The cursor,
        // left at the end by the filling, goes to the start before the
        // layout resumes: shown at the end, it would need all of it.
        const DeferredLayout deferred(document());
        platform::richtext::loadStored(stored, document());
        // Moving the cursor inside the deferral's scope means the layout restarts with the cursor
        // at the top.
        moveCursor(QTextCursor::Start);
    }
    loading_ = false;
    // Only RTF input is kept verbatim. Any other stored form is rebuilt by toStored when it is
    // written.
    loaded_ = isRtf(stored) ? stored : QString();
}

QString RichEdit::storedText() const {
    // A text read and not changed is written back as it was read: also one
    // from before the limits, or in another program's form.
    if (!loaded_.isNull()) return loaded_;
    return platform::richtext::toStored(document());
}

bool RichEdit::admits(qsizetype characters, qsizetype breaks, Insertion how) {
    const QTextDocument* doc = document();
    const QTextCursor c = textCursor();
    // characterCount includes the document's closing paragraph separator, hence the minus one.
    const qsizetype now = doc->characterCount() - 1;
    const qsizetype paragraphs = doc->blockCount();
    // The selection is replaced by the insertion. For example, 100 characters with 10 selected,
    // plus 3 typed, gives 93.
    const qsizetype afterCharacters = now - (c.selectionEnd() - c.selectionStart()) + characters;
    // A selection removes the paragraph boundaries it spans. From block 2 into block 4 it removes
    // two, and each inserted break then adds one.
    const qsizetype afterParagraphs =
        paragraphs + breaks -
        (doc->findBlock(c.selectionEnd()).blockNumber() - doc->findBlock(c.selectionStart()).blockNumber());
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QString nothing =
        how == Insertion::Pasted ? QStringLiteral("Nada foi colado.") : QStringLiteral("Nada foi incluído.");
    QString message;
    // The second condition lets through any edit that does not grow the count. A text already over
    // a limit can therefore still be edited or shortened; only growth is refused.
    if (afterCharacters > kMaxCharacters && afterCharacters > now)
        message =
            QStringLiteral("O texto ficaria com %1 caracteres; o limite é %2. %3")
                .arg(brazil.toString(qlonglong(afterCharacters)), brazil.toString(kMaxCharacters), nothing);
    else if (afterParagraphs > kMaxParagraphs && afterParagraphs > paragraphs)
        message =
            QStringLiteral("O texto ficaria com %1 parágrafos; o limite é %2. %3")
                .arg(brazil.toString(qlonglong(afterParagraphs)), brazil.toString(kMaxParagraphs), nothing);
    if (message.isEmpty()) return true;
    platform::dialogs::information(message, QString(), this);
    return false;
}

void RichEdit::keyPressEvent(QKeyEvent* e) {
    // What the editor would insert for the key: a paragraph end, a line
    // break, or the key's text (printable, or a tab).
    qsizetype characters = 0, breaks = 0;
    // A paragraph separator adds one character and one paragraph. A line separator adds a
    // character but no paragraph.
    if (e->matches(QKeySequence::InsertParagraphSeparator)) {
        characters = breaks = 1;
    } else if (e->matches(QKeySequence::InsertLineSeparator)) {
        characters = 1;
    } else {
        const QString text = e->text();
        // Keys such as Backspace carry non-printable text, so they count as zero and are never
        // checked.
        if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t')))
            characters = text.size();
    }
    // Keys that insert nothing, and any key in a read-only editor, go straight to the base class.
    if (characters > 0 && !isReadOnly()) {
        // Overwriting takes out the character after the cursor.
        const QTextCursor c = textCursor();
        // Overwriting inside a paragraph with no selection replaces one character, so growth is
        // one less. A paragraph end never overwrites.
        if (overwriteMode() && !c.hasSelection() && !c.atBlockEnd() && breaks == 0) --characters;
        if (!admits(characters, breaks, Insertion::Typed)) {
            // Accepting the refused key keeps it from reaching the parent widget.
            e->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(e);
}

void RichEdit::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    if (!commit.isEmpty() && !isReadOnly()) {
        const PlainTextSize s = plainTextSize(commit);
        if (!admits(s.characters, s.breaks, Insertion::Typed)) {
            // The composition goes on; only its text is not taken.
            QInputMethodEvent kept(e->preeditString(), e->attributes());
            QTextEdit::inputMethodEvent(&kept);
            e->accept();
            return;
        }
    }
    QTextEdit::inputMethodEvent(e);
}

template <typename Pred>
bool RichEdit::selectionAll(Pred pred) const {
    const QTextCursor c = textCursor();
    // Without a selection, the format that typing would use decides the answer.
    if (!c.hasSelection()) return pred(currentCharFormat());
    const int start = c.selectionStart(), end = c.selectionEnd();
    // Visits each fragment that overlaps the selection, block by block. A fragment that only
    // touches an end is skipped. The result is true only when every overlapping fragment passes,
    // so a mixed selection reads as not styled.
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            const int fs = f.position(), fe = f.position() + f.length();
            if (fe <= start || fs >= end) continue;
            if (!pred(f.charFormat())) return false;
        }
    }
    return true;
}

bool RichEdit::selectionIsBold() const {
    // DemiBold or heavier counts as bold.
    return selectionAll([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; });
}
bool RichEdit::selectionIsItalic() const {
    return selectionAll([](const QTextCharFormat& f) { return f.fontItalic(); });
}
bool RichEdit::selectionIsUnderlined() const {
    return selectionAll([](const QTextCharFormat& f) { return f.fontUnderline(); });
}

Qt::Alignment RichEdit::paragraphAlignment() const {
    // Only the horizontal bits are kept, so vertical flags cannot affect the buttons' check in
    // refresh.
    return textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

QColor RichEdit::selectionColor() const {
    const QTextCharFormat f = currentCharFormat();
    // Without a set brush, the palette's text colour is used, so the dialogs start from the colour
    // seen on screen.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        return f.foreground().color();
    return palette().color(QPalette::Text);
}

void RichEdit::focusOutEvent(QFocusEvent* e) {
    QTextEdit::focusOutEvent(e);
    // Emitted on every focus loss, after the base handling, whether or not the text changed.
    emit editingFinished();
}

void RichEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || isReadOnly()) return;
    // The text a paste brings is measured before anything is built from it:
    // a text far too large is refused at once.
    if (source->hasText()) {
        // Only the plain-text form is measured here. When it passes, a formatted form is measured
        // again after it is built.
        const PlainTextSize s = plainTextSize(source->text());
        if (!admits(s.characters, s.breaks, Insertion::Pasted)) return;
    }
    // Formatted text is read as the toolkit's editor reads it, in a document
    // of its own (without a layout), and measured as it will be inserted.
    QTextDocument scratch;
    bool formatted = true;
    const QStringList formats = source->formats();
    // Markdown is used only when it is the first format the source lists.
    if (!formats.isEmpty() && formats.first() == QLatin1String("text/markdown"))
        scratch.setMarkdown(QString::fromUtf8(source->data(QStringLiteral("text/markdown"))));
    else if (acceptRichText() && source->hasFormat(QStringLiteral("application/x-qrichtext")))
        scratch.setHtml(QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />") +
                        QString::fromUtf8(source->data(QStringLiteral("application/x-qrichtext"))));
    else if (acceptRichText() && source->hasHtml())
        scratch.setHtml(source->html());
    else
        formatted = false;
    QTextDocumentFragment fragment;
    if (formatted) {
        // Pasted text keeps its formatting but not pictures, which the stored form cannot hold.
        QTextCursor c(&scratch);
        // Each object replacement character, the placeholder for an embedded picture, is found
        // from the previous match onward and deleted.
        while (!(c = scratch.find(QString(QChar::ObjectReplacementCharacter), c)).isNull())
            c.removeSelectedText();
        // The closing separator and the first block are not added by the paste, hence the minus
        // ones. A three-paragraph fragment adds two breaks.
        if (!admits(scratch.characterCount() - 1, scratch.blockCount() - 1, Insertion::Pasted)) return;
        fragment = QTextDocumentFragment(&scratch);
    } else if (source->hasText()) {
        // Plain text takes the formatting where it goes.
        fragment = QTextDocumentFragment::fromPlainText(source->text());
    } else {
        return;
    }
    // Inserted at the editor's cursor, replacing any selection. The cursor is set back so that it
    // stands after the pasted text.
    QTextCursor c = textCursor();
    c.insertFragment(fragment);
    setTextCursor(c);
    ensureCursorVisible();
}

// --------------------------------------------------------- FormattingToolBar

namespace {

QIcon alignIcon(Qt::Alignment a) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    const int widths[] = {14, 9, 14, 9, 12};
    for (int i = 0; i < 5; ++i) {
        const int w = widths[i];
        const int y = 2 + i * 3;
        int x = 1;
        if (a & Qt::AlignHCenter) x = (16 - w) / 2;
        // A right-aligned line ends at x 14 whatever its width.
        if (a & Qt::AlignRight) x = 15 - w;
        p.drawLine(x, y, x + w - 1, y);
    }
    return QIcon(pm);
}

QIcon letterIcon(const QString& letter, bool bold, bool italic, bool underline,
                 const QColor& bar = QColor()) {
    // Draws a 13-pixel serif letter centred on 16 x 16 pixels. A valid bar colour adds a 3-pixel
    // strip under it, as on the colour button.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("Serif"));
    f.setPixelSize(13);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    p.setFont(f);
    p.setPen(QColor(30, 30, 30));
    p.drawText(QRect(0, -1, 16, 15), Qt::AlignCenter, letter);
    if (bar.isValid()) p.fillRect(QRect(1, 13, 14, 3), bar);
    return QIcon(pm);
}

}  // namespace

FormattingToolBar::FormattingToolBar(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    // Object names let the buttons be found by name. The alignment and style buttons are
    // checkable; font and colour are not.
    left_ = makeButton(QStringLiteral("btAlinhaEsquerda"), QStringLiteral("Alinhar à esquerda"), true);
    center_ = makeButton(QStringLiteral("btCentraliza"), QStringLiteral("Centralizar"), true);
    right_ = makeButton(QStringLiteral("btAlinhaDireita"), QStringLiteral("Alinhar à direita"), true);
    font_ = makeButton(QStringLiteral("btFonte"), QStringLiteral("Fonte"), false);
    color_ = makeButton(QStringLiteral("btCor"), QStringLiteral("Cor"), false);
    bold_ = makeButton(QStringLiteral("btNegrito"), QStringLiteral("Negrito"), true);
    italic_ = makeButton(QStringLiteral("btItalico"), QStringLiteral("Itálico"), true);
    underline_ = makeButton(QStringLiteral("btSublinhado"), QStringLiteral("Sublinhado"), true);
    left_->setIcon(alignIcon(Qt::AlignLeft));
    center_->setIcon(alignIcon(Qt::AlignHCenter));
    right_->setIcon(alignIcon(Qt::AlignRight));
    font_->setIcon(letterIcon(QStringLiteral("A"), false, false, false));
    color_->setIcon(letterIcon(QStringLiteral("A"), true, false, false, Qt::red));
    bold_->setIcon(letterIcon(QStringLiteral("N"), true, false, false));
    italic_->setIcon(letterIcon(QStringLiteral("I"), false, true, false));
    underline_->setIcon(letterIcon(QStringLiteral("S"), false, false, true));
    for (QToolButton* b : {left_, center_, right_, font_, color_, bold_, italic_, underline_})
        lay->addWidget(b);
    lay->addStretch(1);

    connect(left_, &QToolButton::clicked, this, [this] { align(Qt::AlignLeft); });
    connect(center_, &QToolButton::clicked, this, [this] { align(Qt::AlignHCenter); });
    connect(right_, &QToolButton::clicked, this, [this] { align(Qt::AlignRight); });
    connect(font_, &QToolButton::clicked, this, &FormattingToolBar::chooseFont);
    connect(color_, &QToolButton::clicked, this, &FormattingToolBar::chooseColor);
    connect(bold_, &QToolButton::clicked, this, &FormattingToolBar::toggleBold);
    connect(italic_, &QToolButton::clicked, this, &FormattingToolBar::toggleItalic);
    connect(underline_, &QToolButton::clicked, this, &FormattingToolBar::toggleUnderline);
}

QToolButton* FormattingToolBar::makeButton(const QString& name, const QString& hint, bool checkable) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    // NoFocus keeps keyboard focus, and the selection the button acts on, in the editor. A click
    // therefore does not emit editingFinished.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(16, 16));
    return b;
}

void FormattingToolBar::setEditor(RichEdit* editor) {
    // Removes every connection from the previous editor to this bar, so only one editor drives
    // refresh.
    if (editor_) disconnect(editor_, nullptr, this, nullptr);
    editor_ = editor;
    if (!editor_) return;
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &FormattingToolBar::refresh);
    connect(editor_, &QTextEdit::selectionChanged, this, &FormattingToolBar::refresh);
    connect(editor_, &QTextEdit::currentCharFormatChanged, this, &FormattingToolBar::refresh);
    // The pointer is cleared when the editor is destroyed, so later clicks do nothing.
    connect(editor_, &QObject::destroyed, this, [this] { editor_ = nullptr; });
    refresh();
}

void FormattingToolBar::merge(const QTextCharFormat& f) {
    if (!editor_) return;
    editor_->mergeCurrentCharFormat(f);
    // Refreshing after the merge keeps the toggles in step with the new format.
    refresh();
}

void FormattingToolBar::align(Qt::Alignment a) {
    // The alignment changes only while alignActive_ is set. The refresh runs either way, so a
    // button whose click changed nothing goes back to its real state.
    if (editor_ && alignActive_) editor_->setAlignment(a);
    refresh();
}

void FormattingToolBar::chooseFont() {
    if (!editor_) return;
    const QTextCharFormat cur = editor_->currentCharFormat();
    QFont initial = cur.font();
    // A format without its own point size would give the dialog no size, so it starts from the
    // document's default size.
    if (!cur.hasProperty(QTextFormat::FontPointSize))
        initial.setPointSizeF(editor_->document()->defaultFont().pointSizeF());
    // A cancelled dialog leaves the selection as it was.
    auto choice = platform::dialogs::font(this, initial, editor_->selectionColor());
    if (!choice) return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{choice->font.family()});
    // A size of zero or less leaves the text's current size, since an unset property does not
    // change anything when merged.
    if (choice->font.pointSizeF() > 0) f.setFontPointSize(choice->font.pointSizeF());
    // Any other weight picked in the dialog becomes either Bold or Normal.
    f.setFontWeight(choice->font.bold() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(choice->font.italic());
    f.setFontUnderline(choice->font.underline());
    f.setFontStrikeOut(choice->font.strikeOut());
    // An invalid colour leaves the text colour as it was.
    if (choice->color.isValid()) f.setForeground(choice->color);
    merge(f);
}

void FormattingToolBar::chooseColor() {
    if (!editor_) return;
    auto c = platform::dialogs::color(this, editor_->selectionColor());
    if (!c) return;
    QTextCharFormat f;
    f.setForeground(*c);
    merge(f);
}

// Each toggle removes its style when the selection has it, and adds it otherwise.
void FormattingToolBar::toggleBold() {
    if (!editor_) return;
    QTextCharFormat f;
    // For example, a half-bold selection reads as not bold, so the click makes all of it bold.
    f.setFontWeight(editor_->selectionIsBold() ? QFont::Normal : QFont::Bold);
    merge(f);
}

void FormattingToolBar::toggleItalic() {
    if (!editor_) return;
    QTextCharFormat f;
    f.setFontItalic(!editor_->selectionIsItalic());
    merge(f);
}

void FormattingToolBar::toggleUnderline() {
    if (!editor_) return;
    QTextCharFormat f;
    f.setFontUnderline(!editor_->selectionIsUnderlined());
    merge(f);
}

void FormattingToolBar::refresh() {
    if (!editor_) return;
    bold_->setChecked(editor_->selectionIsBold());
    italic_->setChecked(editor_->selectionIsItalic());
    underline_->setChecked(editor_->selectionIsUnderlined());
    const Qt::Alignment a = editor_->paragraphAlignment();
    const bool center = a & Qt::AlignHCenter;
    // Centre wins when both bits are set. Left is checked in every other case, including justified
    // text.
    const bool right = (a & Qt::AlignRight) && !center;
    left_->setChecked(!center && !right);
    center_->setChecked(center);
    right_->setChecked(right);
}

}  // namespace platform::richtext
