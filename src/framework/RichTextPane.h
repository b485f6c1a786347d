#pragma once
// A formatted text as the screens show it: a formatting toolbar over a
// rich-text editor, with a character counter beside the toolbar when the
// screen asks for one. A screen puts one pane per text (a tab, a group box).
//
// Options:
// - counterName: the counter label's object name; empty, no counter. The
//   counter shows the text's length plus one after each key released in the
//   editor and after each loadStored(); it keeps its width, so the toolbar
//   beside it stays where it is as the number grows.
// - alignmentActs: false leaves the alignment buttons in place, showing the
//   paragraph's alignment, without changing it.
// - enterIsLineBreak: Enter makes a new paragraph in the editor even in a
//   window where Enter moves to the next field; false lets that window's
//   Enter move on from the editor too.
// - wrap: false keeps each paragraph on one line, with both scroll bars.

#include <QString>
#include <QWidget>

class QLabel;

namespace platform::richtext {
class FormattingToolBar;
class RichEdit;
}  // namespace platform::richtext

namespace framework {

struct RichTextPaneOptions {
    QString counterName;
    bool alignmentActs = true;
    bool enterIsLineBreak = true;
    bool wrap = true;
};

class RichTextPane : public QWidget {
    Q_OBJECT
public:
    RichTextPane(const QString& editorName, const RichTextPaneOptions& options, QWidget* parent = nullptr);

    platform::richtext::RichEdit* editor() const { return editor_; }
    platform::richtext::FormattingToolBar* toolBar() const { return bar_; }
    QLabel* counter() const { return counter_; }  // nullptr without one

    // The text in its stored form (RTF, or plain text from older rows).
    void loadStored(const QString& stored);
    QString storedText() const;
    void clear();

signals:
    // The text or its formatting changed (also by loadStored and clear).
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void updateCount();

    platform::richtext::RichEdit* editor_ = nullptr;
    platform::richtext::FormattingToolBar* bar_ = nullptr;
    QLabel* counter_ = nullptr;
};

}  // namespace framework
