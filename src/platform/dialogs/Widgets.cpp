#include "Widgets.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace dlg {

namespace {
QPointer<QWidget>& mainWindowRef() {
    static QPointer<QWidget> w;
    return w;
}

void moveCentreTo(QWidget* window, QPoint centre) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(centre);
    window->move(frame.topLeft());
}
}  // namespace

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

}  // namespace dlg
