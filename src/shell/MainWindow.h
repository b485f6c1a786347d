#pragma once
// The main window: the multi-document frame of the whole system. It holds the
// main-window values (company, status-bar panels, colours, search hand-over),
// shows them in its status bar, holds the user control and the session that
// screens share, and opens the screens of the registry from its menu and
// toolbar: a command is enabled while a registered screen with a factory
// names it.

#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "core/MainValues.h"
#include "framework/ScreenRegistry.h"
#include "framework/Session.h"

class QAction;
class QLabel;
class QMdiSubWindow;
class QTimer;
class QToolBar;
class QToolButton;

namespace core {
class DataModule;
}
namespace platform::access {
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

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(framework::ScreenRegistry& screens, QWidget* parent = nullptr);
    ~MainWindow() override;

    core::MainValues& values() { return values_; }
    WallpaperArea* mdiArea() const { return mdi_; }
    QLabel* statusPanel(int index) const { return panels_[size_t(index)]; }
    QLabel* serverLabel() const { return server_; }
    // A menu command or toolbar button by its name ("mnuPlanoTrabalho", "btAgenda").
    QAction* action(const QString& name) const;
    QToolButton* toolButton(const QString& name) const;

    // Gives the window its data module: the user control works on its connection.
    void attachDataModule(core::DataModule& dm);
    platform::access::AccessControl* accessControl() const { return access_.get(); }

    // What the screens share; filled by this window.
    framework::Session& session() { return session_; }
    framework::ScreenRegistry& screens() const { return screens_; }

    // Screens of the registry, by key. Child screens open inside the frame
    // once each; modal ones are created, shown and freed each time.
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
    QTimer* reminderTimer() const { return reminderTimer_; }
    // The keep-alive: every ten minutes from the window's creation to the
    // program's end, logged in or not, a statement of its own keeps the
    // connection in use. It runs off the window's thread: a server that
    // does not answer within the installation's response time is told to
    // the user with the offer to connect again, and the window stays usable
    // meanwhile. A failure is shown once and stops it; when the connection
    // was lost, the user is offered to connect again, and a new connection
    // starts it again.
    QTimer* keepAliveTimer() const { return keepAliveTimer_; }
    // Logs off and shows the login again.
    void Logoff();
    // Opens the installer's download address in the browser.
    void AtualizacaoSistemaClick();

signals:
    // The window has closed and the program is to end.
    void closing();
    // A run of the keep-alive has ended (and what it had to tell was told),
    // or was passed over (the user being asked to connect again).
    void keepAliveFinished();
    // "Cancelar" chosen at the login, or the login window closed without a
    // login: the program ends.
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
    void runCommand(const QString& command);
    // Opens a screen; an error of its opening is shown and the window stays as it was.
    void openScreen(const QString& key, bool modal);
    // Enables the screen commands whose screens the program has.
    void updateCommands();
    void startOfDayReminders();
    void keepAlive();
    // After a screen was minimised or closed: the screen used last of the
    // others comes forward, maximised.
    void bringForwardNextScreen();

    core::MainValues values_;
    WallpaperArea* mdi_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* server_ = nullptr;
    std::array<QLabel*, 4> panels_{};
    QHash<QString, QAction*> actions_;
    QHash<QString, QToolButton*> buttons_;
    framework::ScreenRegistry& screens_;
    framework::Session session_;
    QStringList screenCommands_;  // the menu items and buttons that open screens
    QHash<QString, QPointer<QMdiSubWindow>> children_;
    std::unique_ptr<platform::access::AccessControl> access_;
    QTimer* reminderTimer_ = nullptr;
    QTimer* keepAliveTimer_ = nullptr;
    core::DataModule* dm_ = nullptr;
    bool keepAliveRunning_ = false;
    bool shown_ = false;
    bool closeWithoutQuestion_ = false;
};

}  // namespace shell
