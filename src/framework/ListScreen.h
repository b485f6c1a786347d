#pragma once
// The base of the list screens in the main window (the work-plan query, the
// project and activity lists): not a record form but a plain child window,
// maximised and painted in the main-window background colour, with a title
// band, a filter area, the list and a bottom bar of buttons.
//
// A descendant builds its filters into filterArea(), gives the list its
// model (setListModel), adds its buttons to the bottom bar in their order
// (addButton, addBackButton; other controls after them through
// bottomBar()), and fills the list in its own refresh. firstShow() runs
// once, when the screen is first shown, after the user's rights are applied.
//
// At every activation: the trace line "Aberto <name>" (unless turned off),
// the name in the status panel 1, maximised and painted. Enter moves to the
// next control. A double click on a row emits rowActivated(row); a
// descendant that opens the row's record hands it over with
// openInRecordScreen(), which asks first when that screen holds unsaved
// edits.
//
// A screen brought forward again after the user was on another screen of
// the main window (a record opened from the list, then closed or left) is
// told so by shownAgain(), where a list reads its rows again: what was
// changed there shows at once.

#include <QDialog>
#include <QList>
#include <QWidget>

class QAbstractItemModel;
class QHBoxLayout;
class QPushButton;
class QTableView;

namespace framework {

struct Session;

class ListScreen : public QWidget {
    Q_OBJECT
public:
    ListScreen(Session& session, const QString& objectName, const QString& windowTitle, const QString& band,
               QWidget* parent = nullptr);

    Session& session() const { return session_; }
    QWidget* filterArea() const { return filters_; }
    QTableView* list() const { return list_; }
    QHBoxLayout* bottomBar() const { return bar_; }

    // The list's model and its column widths; a width of 0 hides the column
    // (present, not seen). The list is read-only, one whole row at a time.
    void setListModel(QAbstractItemModel* model, const QList<int>& widths);
    // Rows painted alternately white and light grey ($DFDFDF).
    void setStriped(bool on);
    bool isStriped() const;
    // Sorting by a click on a column header; rows stay as queried until then.
    void setSortable(bool on);
    // The trace line at each activation (on by default).
    void setTraceOnActivation(bool on) { traceOnActivation_ = on; }

    // A button at the end of the bottom bar's buttons.
    QPushButton* addButton(const QString& name, const QString& caption);
    // A button that closes the screen.
    QPushButton* addBackButton(const QString& name, const QString& caption = QStringLiteral("Voltar"));

    // Opens the record screen registered under `screenKey` (creating it, or
    // bringing the open one forward) on `code`. False when there is no
    // code, the screen could not be shown, the user kept the edits in hand
    // there, or the code has no record.
    bool openInRecordScreen(const QString& screenKey, const QString& code);

signals:
    void rowActivated(int row);

protected:
    virtual void firstShow() {}
    // Brought forward again after another screen of the main window was the
    // active one; called after the activation step.
    virtual void shownAgain() {}
    // The activation step; a descendant adds to it by calling this first.
    virtual void activated();
    void showEvent(QShowEvent* e) override;

private:
    Session& session_;
    QWidget* filters_ = nullptr;
    QTableView* list_ = nullptr;
    QHBoxLayout* bar_ = nullptr;
    int buttons_ = 0;
    bool traceOnActivation_ = true;
    bool shown_ = false;
    bool left_ = false;  // another screen became the active one since this one was
};

// A list screen shown as a window of its own (the agenda's day list, opened
// by the start-of-day reminders): modal, filling the screen, carrying the
// screen's name; the screen's "Voltar" closes it.
class ListDialog : public QDialog {
    Q_OBJECT
public:
    // Takes the screen as its content (and ownership of it).
    explicit ListDialog(ListScreen* screen, QWidget* parent = nullptr);
    ListScreen* screen() const { return screen_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    ListScreen* screen_;
    bool filled_ = false;
};

}  // namespace framework
