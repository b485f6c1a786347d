#pragma once
// The main window: the multi-document frame of the whole system. It holds the
// main-window values (company, status-bar panels, colours, search hand-over),
// shows them in its status bar, holds the user control, and opens the screens
// of every subsystem from its menu and toolbar.

#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "core/MainValues.h"

class QAction;
class QLabel;
class QMdiSubWindow;
class QTimer;
class QToolBar;
class QToolButton;

namespace core {
class TDM;
}
namespace userctl {
class AccessControl;
}

namespace shell {

// The multi-document area with the wallpaper stretched over it.
class WallpaperArea : public QMdiArea {
    Q_OBJECT
public:
    explicit WallpaperArea(QWidget* parent = nullptr);
    void setWallpaper(const QPixmap& picture);
    const QPixmap& wallpaper() const { return wallpaper_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap wallpaper_;
};

class TfrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    core::MainValues& values() { return values_; }
    WallpaperArea* mdiArea() const { return mdi_; }
    QLabel* statusPanel(int index) const { return panels_[size_t(index)]; }
    QLabel* serverLabel() const { return server_; }
    // A menu command or toolbar button by its name ("mnuPlanoTrabalho", "btAgenda").
    QAction* action(const QString& name) const;
    QToolButton* toolButton(const QString& name) const;

    // Gives the window its data module: the user control works on its connection.
    void attachDataModule(core::TDM& dm);
    userctl::AccessControl* accessControl() const { return access_.get(); }

    // Screens of the subsystems, by class name. Child screens open inside the
    // frame once each; modal ones are created, shown and freed each time.
    using Factory = std::function<QWidget*(QWidget* parent)>;
    void registerScreen(const QString& screenClass, Factory factory);
    bool hasScreen(const QString& screenClass) const { return factories_.contains(screenClass); }
    // Opens a child screen, or restores and raises the one already open.
    QWidget* OpenChildScreen(const QString& screenClass);
    // The open child screen of a class, or nullptr.
    QWidget* childScreen(const QString& screenClass) const;
    int ShowModalScreen(const QString& screenClass);

    // Restores the window when minimised and brings it to the front.
    void bringToFront();
    // When true, closing asks nothing (the program is ending on its own).
    void setCloseWithoutQuestion(bool on) { closeWithoutQuestion_ = on; }

    // The start-of-day reminders: one second after each login.
    QTimer* reminderTimer() const { return timer1_; }
    // Logs off and shows the login again.
    void Logoff();
    // Opens the installer's download address in the browser.
    void AtualizacaoSistemaClick();

signals:
    // The window has closed and the program is to end.
    void closing();
    // A login was refused and "Cancelar" chosen: the program ends.
    void loginCancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void buildMenu();
    void buildToolBar();
    void buildStatusBar();
    void bindCommands();
    void runCommand(const QString& screenClass, bool modal);
    void startOfDayReminders();

    core::MainValues values_;
    WallpaperArea* mdi_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* server_ = nullptr;
    std::array<QLabel*, 4> panels_{};
    QHash<QString, QAction*> actions_;
    QHash<QString, QToolButton*> buttons_;
    QHash<QString, Factory> factories_;
    QHash<QString, QPointer<QMdiSubWindow>> children_;
    std::unique_ptr<userctl::AccessControl> access_;
    QTimer* timer1_ = nullptr;
    core::TDM* dm_ = nullptr;
    bool shown_ = false;
    bool closeWithoutQuestion_ = false;
};

// The controls of this system's screens placed under rights control, by screen and group.
struct PermissionGroup {
    const char* form;
    const char* group;
};
const QList<PermissionGroup>& permissionGroups();
QString permissionGroupOf(const QString& form);

}  // namespace shell
