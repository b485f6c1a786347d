#include "framework/ScreenParts.h"

#include <QEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

#include "framework/ScreenRegistry.h"
#include "framework/Session.h"
#include "platform/access/AccessControl.h"
#include "platform/text/ColorNames.h"

namespace framework {

namespace {

// Sees the activation of a screen that is a window of its own.
class ActivationWatcher : public QObject {
public:
    ActivationWatcher(QWidget* screen, std::function<void()> onActivate)
        : QObject(screen), screen_(screen), onActivate_(std::move(onActivate)) {
        screen->installEventFilter(this);
    }
    void activated() { onActivate_(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == screen_ && e->type() == QEvent::ActivationChange && !frameOf(screen_) &&
            screen_->isActiveWindow())
            onActivate_();
        return false;
    }

private:
    QWidget* screen_;
    std::function<void()> onActivate_;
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

void closeScreen(QWidget* screen) {
    if (QMdiSubWindow* f = frameOf(screen))
        f->close();
    else
        screen->close();
}

void watchActivation(QWidget* screen, std::function<void()> onActivate) {
    auto* watcher = new ActivationWatcher(screen, std::move(onActivate));
    if (QMdiSubWindow* f = frameOf(screen)) {
        QObject::connect(f, &QMdiSubWindow::windowStateChanged, watcher,
                         [watcher](Qt::WindowStates before, Qt::WindowStates now) {
                             if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                                 watcher->activated();
                         });
    }
}

bool isActiveScreen(const QWidget* screen) {
    const QMdiSubWindow* f = frameOf(screen);
    return f && f->isActiveWindow() && f->mdiArea() && f->mdiArea()->activeSubWindow() == f;
}

void applyScreenRights(QWidget* screen, const Session& session) {
    if (!session.access) return;
    const QString group =
        session.screens ? session.screens->permissionGroupOf(screen->objectName()) : QString();
    session.access->applyFormRights(screen, group);
}

void maximiseAndPaint(QWidget* screen, const Session& session) {
    if (QMdiSubWindow* f = frameOf(screen); f && !f->isMaximized() && !f->isMinimized()) f->showMaximized();
    const std::optional<QColor> c = platform::text::stringToColor(values(session).tela_color);
    QPalette p = screen->palette();
    p.setColor(QPalette::Window, c ? *c : platform::text::buttonFace());
    screen->setPalette(p);
}

}  // namespace framework
