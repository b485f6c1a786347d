#pragma once
// Small pieces the windows share: title bands, framed borderless windows,
// button rows, the colours of the house style and where windows appear.

#include <QColor>
#include <QList>
#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QRect;
class QWidget;

namespace platform::dialogs {

// The house colours, as the toolkit's values ($00BBGGRR, blue first); turn
// them into colours with platform::text::fromValue.
inline constexpr quint32 kOrange = 0x0080FF;     // title bands of the record and list screens
inline constexpr quint32 kOrangeRed = 0x4080FF;  // title bands of reports, lists and notices
inline constexpr quint32 kDarkTeal = 0x808040;   // frames of the dialogs

// A title band across a window: white bold text on a coloured background,
// named "titulo".
QLabel* titleBand(QWidget* parent, const QString& text, const QColor& background, int pixelSize = 16);

// Makes a window borderless with a solid frame of the given width and colour
// around a background (the window needs an object name).
void frameWindow(QWidget* window, int borderWidth, const QColor& border, const QColor& background);

// A push button with its object name.
QPushButton* button(QWidget* parent, const QString& name, const QString& text);

// A row of buttons at the bottom of a window, pushed to the right.
void addButtonRow(QBoxLayout* layout, const QList<QPushButton*>& buttons);

// The program's main window, over which dialogs centre themselves; set by the
// main window when it is created, nullptr when it goes.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

// Moves a window to the centre of the screen it is on (the primary screen
// before it is shown). Call it from the window's show event, once its size is
// known.
void centreOnScreen(QWidget* window);
// Moves a window to the centre of another window, inside the screen; on the
// screen when there is none or it is hidden.
void centreOver(QWidget* window, const QWidget* over);
// Moves a window to the centre of the main window.
void centreOnMainWindow(QWidget* window);

// Moves a window, as little as needed, so that it lies inside the available
// area of its screen (the screen under its centre; the primary one when
// none). A window larger than that area keeps its top left corner inside.
void keepOnScreen(QWidget* window);

// Moves a pop-up (a drop-down calendar, a list) next to the rectangle it
// drops from, in global coordinates: below it, left edges aligned; above it
// when there is no room below; and always inside the available area of the
// rectangle's screen. Call it once the pop-up has its size.
void placePopup(QWidget* popup, const QRect& anchor);

// Shows a top-level window maximised: its geometry is the available area of
// its screen (a desktop without a window manager does not maximise it), and
// its state says maximised for one that does.
void fillScreen(QWidget* window);

// Keyboard preview of a window: the window sees every key before its
// controls. Enter on a focused push or tool button presses the button; on
// any other control Enter is swallowed and the focus moves to the next
// control in the tab order. Controls added later are covered too.
void enterMovesFocus(QWidget* window);
// A control whose Enter stays its own (a new paragraph in a text editor) in
// a window where Enter moves to the next control.
void keepEnter(QWidget* control);

}  // namespace platform::dialogs
