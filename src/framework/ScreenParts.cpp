#include "framework/ScreenParts.h"

#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QVBoxLayout>

#include "framework/ScreenRegistry.h"
#include "framework/Session.h"
#include "platform/access/AccessControl.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {

// Sees the activation of a screen: inside the main window when its frame
// becomes the area's active one (whichever way: a click, the area choosing
// it after another closed or was minimised, the main window getting the
// keyboard back after a box), outside it when its own window does. Each
// activation is told once, until the screen is left.
class ActivationWatcher : public QObject {
public:
    ActivationWatcher(QWidget* screen, std::function<void()> onActivate)
        : QObject(screen), screen_(screen), onActivate_(std::move(onActivate)) {
        setObjectName(QStringLiteral("activationWatcher"));
        QMdiSubWindow* f = frameOf(screen);
        if (!f) {
            // A window of its own, or a screen inside one (a record dialog): its window's activation.
            screen->window()->installEventFilter(this);
            return;
        }
        connect(f, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
            if (now & Qt::WindowActive)
                check();
            else
                active_ = false;
        });
        if (QMdiArea* area = f->mdiArea()) {
            connect(area, &QMdiArea::subWindowActivated, this, [this, f](QMdiSubWindow* w) {
                if (w == f)
                    check();
                else
                    active_ = false;
            });
        }
    }
    // Tells the activation when the screen is the active one and was not told so yet.
    void check() {
        if (active_ || !isActiveScreen(screen_)) return;
        active_ = true;
        onActivate_();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != screen_->window() || e->type() != QEvent::ActivationChange || frameOf(screen_))
            return false;
        if (screen_->isActiveWindow()) onActivate_();
        return false;
    }

private:
    QWidget* screen_;
    std::function<void()> onActivate_;
    bool active_ = false;
};

}  // namespace

QTableView* recordList(QWidget* parent, const QString& name, QAbstractItemModel* model,
                       const QList<int>& widths, bool stretchLast) {
    auto* list = new QTableView(parent);
    list->setObjectName(name);
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    for (int c = 0; c < widths.size(); ++c) list->setColumnWidth(c, widths[c]);
    list->horizontalHeader()->setStretchLastSection(stretchLast);
    return list;
}

QMdiSubWindow* frameOf(const QWidget* screen) {
    return qobject_cast<QMdiSubWindow*>(screen->parentWidget());
}

void hostScreen(QDialog* window, QWidget* screen) {
    // The window carries the screen's name: the trace log and the rights know it by that.
    window->setObjectName(screen->objectName());
    window->setWindowTitle(screen->windowTitle());
    window->setModal(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    screen->setParent(window);
    layout->addWidget(screen);
}

void closeScreen(QWidget* screen) {
    if (QMdiSubWindow* f = frameOf(screen))
        f->close();
    else if (auto* d = qobject_cast<QDialog*>(screen->window()); d && d != screen)
        d->reject();  // a record screen inside a window of its own
    else
        screen->close();
}

void watchActivation(QWidget* screen, std::function<void()> onActivate) {
    new ActivationWatcher(screen, std::move(onActivate));
}

void activateIfActive(QWidget* screen) {
    auto* watcher = screen->findChild<ActivationWatcher*>(QStringLiteral("activationWatcher"),
                                                          Qt::FindDirectChildrenOnly);
    if (watcher) watcher->check();
}

bool isActiveScreen(const QWidget* screen) {
    const QMdiSubWindow* f = frameOf(screen);
    // The area's current subwindow, whether or not the main window has the
    // keyboard now (a desktop without a window manager never gives it).
    return f && f->mdiArea() && f->mdiArea()->currentSubWindow() == f && !f->isMinimized();
}

void applyScreenRights(QWidget* screen, const Session& session) {
    if (!session.access) return;
    const QString group =
        session.screens ? session.screens->permissionGroupOf(screen->objectName()) : QString();
    session.access->applyFormRights(screen, group);
}

QLabel* noticeLabel(const QString& text, QWidget* parent) {
    auto* notice = new QLabel(text, parent);
    notice->setObjectName(QStringLiteral("Aviso"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setAutoFillBackground(true);
    QPalette p = notice->palette();
    p.setColor(QPalette::Window, QColor(0, 128, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    notice->setPalette(p);
    QFont f = notice->font();
    f.setBold(true);
    notice->setFont(f);
    notice->hide();
    return notice;
}

void paintField(QWidget* field, FieldColour colour) {
    const QColor c = platform::text::fromValue(colour == FieldColour::Required ? 0x80FFFF : 0x9BFFFF);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    field->setPalette(p);
}

bool isUserFocusMove(const QEvent* focusEvent) {
    const Qt::FocusReason r = static_cast<const QFocusEvent*>(focusEvent)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

void maximiseAndPaint(QWidget* screen, const Session& session) {
    if (QMdiSubWindow* f = frameOf(screen); f && !f->isMaximized() && !f->isMinimized()) f->showMaximized();
    const std::optional<QColor> c = platform::text::stringToColor(values(session).tela_color);
    QPalette p = screen->palette();
    p.setColor(QPalette::Window, c ? *c : platform::text::buttonFace());
    screen->setPalette(p);
}

QLineEdit* shownCodeField(QBoxLayout* layout, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* code = new QLineEdit(parent);
    code->setObjectName(QStringLiteral("codigo"));
    code->setReadOnly(true);
    code->setFocusPolicy(Qt::NoFocus);
    code->setAlignment(Qt::AlignRight);
    code->setMaximumWidth(code->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12);
    auto* label = new QLabel(QStringLiteral("Código"), parent);
    label->setBuddy(code);
    row->addWidget(label);
    row->addWidget(code);
    layout->addLayout(row);
    return code;
}

}  // namespace framework
