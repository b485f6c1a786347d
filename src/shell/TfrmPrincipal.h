#pragma once
// The main window: the multi-document frame of the whole system. It holds the
// main-window values (company, status-bar panels, colours, search hand-over),
// shows them in its status bar, and opens the screens of every subsystem.

#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <array>

#include "core/MainValues.h"

class QLabel;
class QToolBar;
class QToolButton;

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

    // Restores the window when minimised and brings it to the front.
    void bringToFront();

    // When true, closing asks nothing (the program is ending on its own).
    void setCloseWithoutQuestion(bool on) { closeWithoutQuestion_ = on; }

signals:
    // The window has closed and the program is to end.
    void closing();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void buildToolBar();
    void buildStatusBar();

    core::MainValues values_;
    WallpaperArea* mdi_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* server_ = nullptr;
    std::array<QLabel*, 4> panels_{};
    bool shown_ = false;
    bool closeWithoutQuestion_ = false;
};

}  // namespace shell
