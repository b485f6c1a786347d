/*
 * Builds the pane's widgets: an optional counter and the formatting toolbar in a top row, and the
 * editor below taking all spare height. The pane hands its focus to the editor and re-emits the
 * editor's textChanged as edited. The counter is refreshed from the editor's document after
 * loadStored and on key releases caught by an event filter. Storage goes through RichEdit's
 * loadStored and storedText.
 */
#include "framework/RichTextPane.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>

#include "platform/dialogs/Widgets.h"
#include "platform/richtext/RichEdit.h"

namespace framework {

RichTextPane::RichTextPane(const QString& editorName, const RichTextPaneOptions& options, QWidget* parent)
    : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    v->addLayout(top);
    if (!options.counterName.isEmpty()) {
        counter_ = new QLabel(QStringLiteral("0"), this);
        counter_->setObjectName(options.counterName);
        // Room for the largest count a text can reach, so that the toolbar
        // does not move as the number grows.
        counter_->setFixedWidth(counter_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 8);
        top->addWidget(counter_);
    }
    bar_ = new platform::richtext::FormattingToolBar(this);
    bar_->setAlignmentActions(options.alignmentActs);
    top->addWidget(bar_);
    top->addStretch(1);

    editor_ = new platform::richtext::RichEdit(this);
    editor_->setObjectName(editorName);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrap, the horizontal bar stays on, so a long line can be scrolled.
    if (!options.wrap) {
        editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        editor_->setLineWrapMode(QTextEdit::NoWrap);
    }
    if (options.enterIsLineBreak) platform::dialogs::keepEnter(editor_);
    // The toolbar is given the editor only after its alignment option is set and the editor
    // exists.
    bar_->setEditor(editor_);
    v->addWidget(editor_, 1);
    // Focusing the pane, by tab order or setFocus, puts the cursor in the editor.
    setFocusProxy(editor_);

    connect(editor_, &QTextEdit::textChanged, this, &RichTextPane::edited);
    // The filter is installed only with a counter, so a pane without one checks no events.
    if (counter_) editor_->installEventFilter(this);
}

void RichTextPane::loadStored(const QString& stored) {
    editor_->loadStored(stored);
    updateCount();
}

QString RichTextPane::storedText() const {
    return editor_->storedText();
}

void RichTextPane::clear() {
    editor_->clear();
}

// A QTextDocument counts its closing paragraph separator, so "abc" shows 4 and an empty text shows
// 1.
void RichTextPane::updateCount() {
    // The text's length plus one, without copying out the text at every key.
    if (counter_) counter_->setText(QString::number(editor_->document()->characterCount()));
}

bool RichTextPane::eventFilter(QObject* watched, QEvent* e) {
    // Auto-repeat releases are skipped, so a held key updates the count once, at its real release.
    if (watched == editor_ && e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat())
        updateCount();
    // Nothing is swallowed: the editor still gets every key.
    return QWidget::eventFilter(watched, e);
}

}  // namespace framework
