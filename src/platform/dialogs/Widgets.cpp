#include "platform/dialogs/Widgets.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace platform::dialogs {

namespace {
constexpr char kKeepsEnter[] = "veltraKeepsEnter";

QPointer<QWidget>& mainWindowRef() {
    static QPointer<QWidget> w;
    return w;
}

// The available area (without panels) of the screen showing a point.
QRect availableAreaAt(QPoint at, const QWidget* window) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen && window) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A rectangle's top left corner moved so that the rectangle lies inside an
// area; a rectangle larger than the area keeps its top left corner inside.
QPoint insideArea(QRect r, const QRect& area) {
    if (area.isEmpty()) return r.topLeft();
    const int x = std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width()));
    const int y = std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height()));
    return QPoint(x, y);
}

// Keeps the window system's record of a window placed in its show step in
// step with the window. Placed just before it appears, a window can keep,
// in the toolkit's record of its native window, the place it had before
// (the screen's corner) while it shows where it was put; the toolkit then
// opens the window's pop-ups (drop-down lists, calendars) from that corner.
// Once the window is on the screen, a record that disagrees with the window
// is set again to where the window is, which the window manager confirms.
class PlaceKeeper : public QObject {
public:
    explicit PlaceKeeper(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("placeKeeper"));
        window->installEventFilter(this);
        if (window->windowHandle()) window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == window_ && e->type() == QEvent::Show && window_->windowHandle())
            window_->windowHandle()->installEventFilter(this);
        if (watched == window_ && e->type() == QEvent::Hide) deleteLater();
        if (watched != window_ && e->type() == QEvent::Expose && !checked_) {
            checked_ = true;
            // After the events of its appearing.
            QTimer::singleShot(0, this, [this] {
                QWindow* native = window_->windowHandle();
                if (native && window_->isVisible() && native->geometry() != window_->geometry())
                    native->setGeometry(window_->geometry());
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget* window_;
    bool checked_ = false;
};

// Moves a window's centre to a point, inside the available area of the
// screen there; in one move, so that the window system gets one position.
void moveCentreTo(QWidget* window, QPoint centre) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(centre);
    const QPoint place = insideArea(frame, availableAreaAt(centre, window));
    window->move(place);
    // A window not yet on the screen keeps its place as it appears.
    if (window->isWindow() && !window->testAttribute(Qt::WA_Mapped) &&
        !window->findChild<PlaceKeeper*>(QStringLiteral("placeKeeper"), Qt::FindDirectChildrenOnly))
        new PlaceKeeper(window);
}

// Sees the keys of a window and of every control inside it.
class EnterFilter : public QObject {
public:
    explicit EnterFilter(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("enterMovesFocus"));
        watch(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded) {
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) watch(w);
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* target = qobject_cast<QWidget*>(watched);
        // Only the control that has the focus acts; the key then does not reach its parents.
        if (!target || !target->hasFocus() || target->property(kKeepsEnter).toBool()) return false;
        if (qobject_cast<QPushButton*>(target) || qobject_cast<QToolButton*>(target)) {
            auto* b = static_cast<QAbstractButton*>(target);
            if (b->isEnabled()) b->click();
            return true;
        }
        focusNext(target);
        return true;
    }

private:
    void watch(QWidget* w) {
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
    }

    // The next control of the window in the tab order that takes the focus.
    void focusNext(QWidget* from) {
        QWidget* top = window_ ? window_.data() : from->window();
        for (QWidget* n = from->nextInFocusChain(); n && n != from; n = n->nextInFocusChain()) {
            if (n == top || !top->isAncestorOf(n) || n->isWindow() || n->focusProxy()) continue;
            if (!n->isVisible() || !n->isEnabled() || !(n->focusPolicy() & Qt::TabFocus)) continue;
            n->setFocus(Qt::TabFocusReason);
            return;
        }
    }

    QPointer<QWidget> window_;
};
}  // namespace

void enterMovesFocus(QWidget* window) {
    if (!window || window->findChild<QObject*>(QStringLiteral("enterMovesFocus"), Qt::FindDirectChildrenOnly))
        return;
    new EnterFilter(window);
}

void keepEnter(QWidget* control) {
    control->setProperty(kKeepsEnter, true);
}

QLabel* titleBand(QWidget* parent, const QString& text, const QColor& background, int pixelSize) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("titulo"));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(
        QStringLiteral("background: %1; color: white; font-weight: bold; font-size: %2px; padding: 6px;")
            .arg(background.name())
            .arg(pixelSize));
    return l;
}

void frameWindow(QWidget* window, int borderWidth, const QColor& border, const QColor& background) {
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_StyledBackground);
    window->setStyleSheet(QStringLiteral("#%1 { border: %2px solid %3; background: %4; }")
                              .arg(window->objectName())
                              .arg(borderWidth)
                              .arg(border.name(), background.name()));
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

void addButtonRow(QBoxLayout* layout, const QList<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) row->addWidget(b);
    layout->addLayout(row);
}

void setMainWindow(QWidget* window) {
    mainWindowRef() = window;
}

QWidget* mainWindow() {
    return mainWindowRef().data();
}

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    moveCentreTo(window, screen->availableGeometry().center());
}

void fillScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void centreOver(QWidget* window, const QWidget* over) {
    const QWidget* top = over ? over->window() : nullptr;
    if (!top || !top->isVisible()) {
        centreOnScreen(window);
        return;
    }
    moveCentreTo(window, top->frameGeometry().center());
}

void centreOnMainWindow(QWidget* window) {
    centreOver(window, mainWindow());
}

void keepOnScreen(QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QPoint at = insideArea(frame, availableAreaAt(frame.center(), window));
    // move() places the frame's corner on a top-level window.
    if (at != frame.topLeft()) window->move(at);
}

void placePopup(QWidget* popup, const QRect& anchor) {
    const QRect area = availableAreaAt(anchor.center(), popup);
    // Its window made first, so that the position set is where it shows.
    popup->winId();
    QRect r(QPoint(anchor.left(), anchor.bottom() + 1), popup->frameGeometry().size());
    // No room below: above, when there is room there.
    if (r.bottom() > area.bottom() && anchor.top() - r.height() >= area.top()) r.moveBottom(anchor.top() - 1);
    popup->move(insideArea(r, area));
}

}  // namespace platform::dialogs
