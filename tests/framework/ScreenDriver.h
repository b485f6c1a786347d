#pragma once
// Driving catalogue screens of a logged-in session by the main window's
// commands, clicks and keys.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

#include "framework/CatalogueListModel.h"
#include "framework/CatalogueScreen.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"

namespace testing {

// Opens a screen by its first menu command, as the user would.
inline framework::CatalogueScreen* openCatalogue(TestSession& s, const QString& key) {
    const framework::ScreenEntry* e = s.screens().find(key);
    if (!e || e->commands.isEmpty()) return nullptr;
    QAction* a = s.mainWindow().action(e->commands.first());
    if (!a || !a->isEnabled()) return nullptr;
    a->trigger();
    auto* screen = qobject_cast<framework::CatalogueScreen*>(s.mainWindow().childScreen(key));
    if (screen) QApplication::processEvents();
    return screen;
}

// Closes a screen with "Voltar" and waits until it is gone.
inline bool closeCatalogue(TestSession& s, const QString& key) {
    QWidget* w = s.mainWindow().childScreen(key);
    if (!w) return true;
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Voltar")), Qt::LeftButton);
    for (int i = 0; i < 100 && s.mainWindow().childScreen(key); ++i) QTest::qWait(10);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !s.mainWindow().childScreen(key);
}

// Types a code into the code field and moves on with Tab, as a user does.
inline void typeCode(framework::CatalogueScreen* screen, const QString& code) {
    QLineEdit* c = screen->codeField();
    QTest::mouseClick(c, Qt::LeftButton);
    c->selectAll();
    QTest::keyClick(c, Qt::Key_Delete);
    QTest::keyClicks(c, code);
    QTest::keyClick(c, Qt::Key_Tab);
}

inline void typeDescription(framework::CatalogueScreen* screen, const QString& text) {
    QLineEdit* d = screen->descriptionField();
    d->selectAll();
    QTest::keyClick(d, Qt::Key_Delete);
    QTest::keyClicks(d, text);
}

inline QPushButton* barButton(QWidget* screen, const char* name) {
    return screen->findChild<QPushButton*>(QLatin1String(name));
}

}  // namespace testing
