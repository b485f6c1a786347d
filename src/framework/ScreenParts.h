#pragma once
// Pieces that the child screens of the main window share, whatever their base:
// the read-only record lists, the frame of a screen in the main window, its
// activation and its maximised, painted window.

#include <QList>
#include <QString>
#include <functional>

class QAbstractItemModel;
class QDialog;
class QEvent;
class QMdiSubWindow;
class QTableView;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace framework {

struct Session;

// A read-only list of records: whole rows, one at a time, grid lines, no row
// numbers; its columns keep the widths given (the last stretches when asked).
QTableView* recordList(QWidget* parent, const QString& name, QAbstractItemModel* model,
                       const QList<int>& widths = {}, bool stretchLast = false);

// The frame of a screen inside the main window; nullptr outside it.
QMdiSubWindow* frameOf(const QWidget* screen);
// Makes a window the screen's own (a record or list screen shown modally):
// the window takes the screen's name and title, is modal, and holds the
// screen (taking ownership of it) edge to edge.
void hostScreen(QDialog* window, QWidget* screen);
// Closes a screen and its frame.
void closeScreen(QWidget* screen);

// Calls onActivate each time the screen becomes the active one: inside the
// main window when its frame becomes the area's active one, outside it when
// its own window does. Call once the screen is shown (and so has its frame).
void watchActivation(QWidget* screen, std::function<void()> onActivate);
// Calls the watcher's onActivate now when the screen is already the active
// one and its activation was not told yet (a screen shown active).
void activateIfActive(QWidget* screen);
// Whether the screen is the main window's active one now (its frame the
// area's active subwindow, not minimised).
bool isActiveScreen(const QWidget* screen);
// Hides the controls of the screen's permission group that the user's profile does not grant.
void applyScreenRights(QWidget* screen, const Session& session);
// The code of the record a window shows, read-only and out of the tab
// order, with its label "Código", at the right of a row of its own added to
// `layout`.
QLineEdit* shownCodeField(QBoxLayout* layout, QWidget* parent);
// The house colours of fields, painted as the field's base (and a list's
// button): the pale yellow ($9BFFFF) of choice lists and looked-up fields,
// the light yellow ($80FFFF) of a required field.
enum class FieldColour { List, Required };
void paintField(QWidget* field, FieldColour colour);

// The notice a screen shows while it works ("AGUARDE LENDO DOCUMENTOS
// ANEXADOS!!!", "ATUALIZANDO ...."): white bold text on teal across its
// place, named "Aviso", hidden until shown.
QLabel* noticeLabel(const QString& text, QWidget* parent);

// Whether a focus event is a move of the user's (a key, a click) and not
// focus coming and going with another window (a box, a list popping up, the
// window left and come back to).
bool isUserFocusMove(const QEvent* focusEvent);

// Maximises the screen in the main window and paints it in the background
// colour of the main-window values.
void maximiseAndPaint(QWidget* screen, const Session& session);

}  // namespace framework
