#pragma once
// Driving the screens of a logged-in session by the main window's commands,
// clicks and keys: opening a screen by its command, closing it with its
// "Voltar", typing into the record cycle's code field.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

#include "framework/CatalogueListModel.h"
#include "framework/CatalogueScreen.h"
#include "framework/RecordCycle.h"
#include "framework/RecordDialog.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"

namespace testing {

// Opens a child screen by its first menu command, as the user would; the
// screen when it is of the type asked for.
template <typename Screen = QWidget>
Screen* openScreen(TestSession& s, const QString& key) {
    const framework::ScreenEntry* e = s.screens().find(key);
    if (!e || e->commands.isEmpty()) return nullptr;
    QAction* a = s.mainWindow().action(e->commands.first());
    if (!a || !a->isEnabled()) return nullptr;
    a->trigger();
    auto* screen = qobject_cast<Screen*>(s.mainWindow().childScreen(key));
    if (screen) QApplication::processEvents();
    return screen;
}

// Runs `work` in the record screen of type Screen that `open` shows in a
// window of its own (a click on "Novo", a double click on a row), while it
// is shown; false when none opened.
template <typename Screen>
bool inRecordDialog(platform::dialogs::Recorder& rec, const std::function<void()>& open,
                    const std::function<void(Screen*)>& work) {
    bool seen = false;
    rec.onModal = [&](QDialog* d) {
        auto* dialog = qobject_cast<framework::RecordDialog*>(d);
        auto* screen = dialog ? qobject_cast<Screen*>(dialog->screen()) : nullptr;
        if (!screen || seen) return;
        seen = true;
        QApplication::setActiveWindow(d);
        QApplication::processEvents();
        work(screen);
    };
    open();
    rec.onModal = nullptr;
    return seen;
}

inline framework::CatalogueScreen* openCatalogue(TestSession& s, const QString& key) {
    return openScreen<framework::CatalogueScreen>(s, key);
}

// Closes a screen with its "Voltar" (or "btVoltar") and waits until it is gone.
inline bool closeScreen(TestSession& s, const QString& key) {
    QWidget* w = s.mainWindow().childScreen(key);
    if (!w) return true;
    auto* back = w->findChild<QPushButton*>(QStringLiteral("Voltar"));
    if (!back) back = w->findChild<QPushButton*>(QStringLiteral("btVoltar"));
    if (!back) return false;
    QTest::mouseClick(back, Qt::LeftButton);
    for (int i = 0; i < 100 && s.mainWindow().childScreen(key); ++i) QTest::qWait(10);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !s.mainWindow().childScreen(key);
}

inline bool closeCatalogue(TestSession& s, const QString& key) {
    return closeScreen(s, key);
}

// Types a code into the code field and moves on with Tab, as a user does.
inline void typeCode(framework::RecordCycleScreen* screen, const QString& code) {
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
