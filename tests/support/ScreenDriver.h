#pragma once
// Driving the real screens as a user does, for every suite: clicks and keys
// go to the widgets, nothing is set behind the screen's back.
//
// Screens of a session
//   openScreen(s, key [, command])  opens a child screen by its menu or toolbar command
//   closeScreen(s, key)             "Voltar" (or its frame closed) and waits until it is gone
//   activate(window)                makes a window the active one, where keys and focus go
//
// Windows of the dialog layer (platform::dialogs::Recorder)
//   inModal<Dialog>(rec, open, work)         runs `work` in the first modal window of that type
//   inRecordDialog<Screen>(rec, open, work)  the same for a record screen in a window of its own
//
// Fields
//   focusField(field)        the focus given with a click (setFocus for a field out of sight)
//   typeInto(field, text)    replaces a field's text: click, Ctrl+A, Delete, then key by key
//   typeCode(screen, code)   the same in the record cycle's code field, left with Tab
//   typeDate(field, digits)  a date's or a time's digits typed into its masked field from the start
//   typeAtEnd(editor, text)  a formatted text's editor: Ctrl+End, then key by key
//   pressKey(key)            a key (F2, Tab, Enter...) pressed where the focus is
//
// Drop-down lists
//   chooseIndex(list, index, how)  an entry chosen By::Keys (Home, Down...), By::DropDown (Alt+Down,
//                                  the entry walked to, Enter) or By::Mouse (a click opens the
//                                  list, a click on the entry)
//   chooseId(list, id, how)        the entry of a row id of a keyed list ("" the blank entry)
//   entryIds(list), entryTexts(list)
//
// Buttons
//   barButton(screen, name)  a push button by its object name
//   click(button)            a push button in its middle; a check box or radio button on its mark
//   press(window, name)      click() on the button of that object name; the test fails without it
//
// List views
//   columnTexts(model, column)  a column's texts, top to bottom (a keyed text list: its full texts)
//   rowKeys(model)              the rows' keys of a keyed text list, top to bottom
//   rowWith(model, column, text)  the first row showing that text in the column, or -1
//   rowCentre(view, row [, column]), clickRow(view, row [, column]), doubleClickRow(view, row [, column])

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

#include "framework/CatalogueListModel.h"
#include "framework/CatalogueScreen.h"
#include "framework/KeyedComboBox.h"
#include "framework/RecordCycle.h"
#include "framework/RecordDialog.h"
#include "framework/TextListModel.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/MainWindow.h"
#include "support/TestSession.h"

namespace testing {

// ---------------------------------------------------------------- windows

// Makes a window the active one (as the desktop makes a window that opens
// or is clicked), where the keys and the focus go.
inline bool activate(QWidget* window) {
    window = window->window();
    if (QApplication::activeWindow() == window) return true;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Opens a child screen by a command of the main window (its first menu
// command unless one is named), as the user would, with the main window
// active; the screen when it is of the type asked for.
template <typename Screen = QWidget>
Screen* openScreen(TestSession& s, const QString& key, const QString& command = QString()) {
    QString name = command;
    if (name.isEmpty()) {
        const framework::ScreenEntry* e = s.screens().find(key);
        if (!e || e->commands.isEmpty()) return nullptr;
        name = e->commands.first();
    }
    QAction* a = s.mainWindow().action(name);
    if (!a || !a->isEnabled()) return nullptr;
    if (!activate(&s.mainWindow())) return nullptr;
    a->trigger();
    auto* screen = qobject_cast<Screen*>(s.mainWindow().childScreen(key));
    if (screen) QApplication::processEvents();
    return screen;
}

inline framework::CatalogueScreen* openCatalogue(TestSession& s, const QString& key) {
    return openScreen<framework::CatalogueScreen>(s, key);
}

// Closes a screen with its "Voltar" (or "btVoltar"; a screen without one by
// closing its frame) and waits until it is gone. (In ScreenDriver.cpp, with
// the session's library.)
bool closeScreen(TestSession& s, const QString& key);

inline bool closeCatalogue(TestSession& s, const QString& key) {
    return closeScreen(s, key);
}

// ---------------------------------------------------------------- the dialog layer

// Runs `work` in the first modal window of type Dialog that `open` shows
// (a click, a command, a run() of the screen), made the active window first;
// later windows of that type are left to the recorder's answers, windows of
// other types go on to the recorder's handler set before. Calls nest: `work`
// may itself run inModal for a window that its screen opens. False when
// none opened.
template <typename Dialog = QDialog>
bool inModal(platform::dialogs::Recorder& rec, const std::function<void()>& open,
             const std::function<void(Dialog*)>& work) {
    bool seen = false;
    const std::function<void(QDialog*)> before = rec.onModal;
    // Held apart from the recorder: a nested call replaces the recorder's
    // handler while this one still runs.
    const auto handler = std::make_shared<std::function<void(QDialog*)>>([&](QDialog* d) {
        auto* dialog = dynamic_cast<Dialog*>(d);
        if (!dialog) {
            if (before) before(d);
            return;
        }
        if (seen) return;
        seen = true;
        if (!activate(d)) qWarning("%s did not become active", qPrintable(d->objectName()));
        work(dialog);
    });
    rec.onModal = [handler](QDialog* d) {
        const auto keep = handler;
        (*keep)(d);
    };
    open();
    rec.onModal = before;
    return seen;
}

// Runs `work` in the record screen of type Screen that `open` shows in a
// window of its own (a click on "Novo", a double click on a row), while it
// is shown; false when none opened.
template <typename Screen>
bool inRecordDialog(platform::dialogs::Recorder& rec, const std::function<void()>& open,
                    const std::function<void(Screen*)>& work) {
    bool seen = false;
    const bool opened = inModal<framework::RecordDialog>(rec, open, [&](framework::RecordDialog* d) {
        auto* screen = dynamic_cast<Screen*>(d->screen());
        if (!screen) return;
        seen = true;
        QApplication::processEvents();
        work(screen);
    });
    return opened && seen;
}

// ---------------------------------------------------------------- fields

// Gives a field the focus as a user does, with a click on it; a field out
// of sight (on a tab not shown) is given it directly.
inline void focusField(QWidget* field) {
    if (field->isVisible()) QTest::mouseClick(field, Qt::LeftButton);
    if (QApplication::focusWidget() != field) field->setFocus();
}

// Replaces the text of a field by typing: a click into it, Ctrl+A and
// Delete, then the text key by key (accented letters arrive as the key
// events of a keyboard that has them).
inline void typeInto(QWidget* field, const QString& text) {
    focusField(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}

// Types a code into a code field and moves on with Tab, as a user does.
inline void typeCode(QLineEdit* codeField, const QString& code) {
    typeInto(codeField, code);
    QTest::keyClick(codeField, Qt::Key_Tab);
}
inline void typeCode(framework::RecordCycleScreen* screen, const QString& code) {
    typeCode(screen->codeField(), code);
}

inline void typeDescription(framework::CatalogueScreen* screen, const QString& text) {
    typeInto(screen->descriptionField(), text);
}

// Presses a key where the focus is, as a user's keyboard does.
inline void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

// Types the digits of a date or a time ("15032024", "1400") into its masked
// field from the field's start (Home), the field given the focus directly
// (a click would put the cursor where it lands); what the digits do not
// reach stays as it was.
inline void typeDate(QLineEdit* field, const QString& digits) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, digits);
}

// Types text at the end of a formatted text's editor (Ctrl+End first).
inline void typeAtEnd(QTextEdit* editor, const QString& text) {
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    typeText(editor, text);
}

// ---------------------------------------------------------------- drop-down lists

enum class By {
    Keys,      // the list focused, Home, then Down to the entry
    DropDown,  // the list focused, Alt+Down opens it, Home and Down walk to the entry, Enter takes it
    Mouse,     // a click on the list opens it, a click on the entry takes it
};

// Chooses the entry at an index of a drop-down list; true when the list
// took it (the entry selected, or chosen when the list then selects another
// of its own accord).
inline bool chooseIndex(QComboBox* list, int index, By how = By::Keys) {
    if (index < 0 || index >= list->count()) return false;
    QSignalSpy chosen(list, &QComboBox::activated);
    if (how == By::Keys) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
    } else {
        QAbstractItemView* view = list->view();
        const QModelIndex entry = view->model()->index(index, list->modelColumn(), list->rootModelIndex());
        if (how == By::DropDown) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
            if (!view->isVisible()) return false;
            QTest::keyClick(view, Qt::Key_Home);
            for (int i = 0; i < index; ++i) QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            QTest::mouseClick(list, Qt::LeftButton);
            if (!view->isVisible()) return false;
            view->scrollTo(entry);
            // The list ignores a release on its entries for a moment after the
            // click that opened it (that click's own release); the user's click
            // on the entry is taken once the list takes clicks.
            const bool taken = QTest::qWaitFor(
                [&] {
                    if (!view->isVisible()) return true;
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
                    return !view->isVisible();
                },
                5000);
            if (!taken) return false;
        }
        // The drop-down gone, its window is the active one again (as the desktop makes it).
        QApplication::processEvents();
        activate(list);
    }
    return list->currentIndex() == index || (!chosen.isEmpty() && chosen.last().value(0).toInt() == index);
}

inline int indexOfId(const framework::KeyedComboBox* list, const QString& id) {
    for (int i = 0; i < list->count(); ++i)
        if (list->idAt(i) == id) return i;
    return -1;
}

// Chooses the entry of a row id ("" the blank or "all" entry) of a keyed
// list; true when the list holds the id afterwards (for the blank entry:
// when the list took the choice).
inline bool chooseId(framework::KeyedComboBox* list, const QString& id, By how = By::Keys) {
    const int index = indexOfId(list, id);
    if (index < 0 || !chooseIndex(list, index, how)) return false;
    return id.isEmpty() || list->heldId() == id;
}
inline bool chooseId(framework::KeyedComboBox* list, int id, By how = By::Keys) {
    return chooseId(list, QString::number(id), how);
}

// The row ids of a keyed list's entries, in order ("" for the blank entry).
inline QStringList entryIds(const framework::KeyedComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->idAt(i);
    return out;
}

// The texts a drop-down list shows, in order.
inline QStringList entryTexts(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// ---------------------------------------------------------------- buttons

inline QPushButton* barButton(QWidget* screen, const char* name) {
    return screen->findChild<QPushButton*>(QLatin1String(name));
}

// Clicks a button as a user does: a push button in its middle, a check box
// or a radio button on its mark (the row may be wider than mark and caption).
inline void click(QAbstractButton* button) {
    if (!qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
    }
    QStyleOptionButton o;
    o.initFrom(button);
    o.text = button->text();
    o.icon = button->icon();
    o.iconSize = button->iconSize();
    const QStyle::SubElement mark =
        qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->style()->subElementRect(mark, &o, button).center());
}

// Clicks the button of a window found by its object name; the test fails
// when the window has none.
inline void press(QWidget* window, const char* name) {
    auto* b = window->findChild<QAbstractButton*>(QLatin1String(name));
    QVERIFY2(b, name);
    click(b);
}

// ---------------------------------------------------------------- list views

// The texts of a column of a list, top to bottom.
inline QStringList columnTexts(const QAbstractItemModel* model, int column) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
    return out;
}
// The full texts of a column of a keyed text list (a formatted text whole,
// not the short line the list paints).
inline QStringList columnTexts(const framework::TextListModel* model, int column) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) out << model->text(r, column);
    return out;
}

// The keys of a keyed text list's rows, top to bottom.
inline QStringList rowKeys(const framework::TextListModel* model) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) out << model->keyAt(r);
    return out;
}

// The first row of a list showing a text in a column, or -1.
inline int rowWith(const QAbstractItemModel* model, int column, const QString& text) {
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, column).data().toString() == text) return r;
    return -1;
}

inline QPoint rowCentre(const QAbstractItemView* view, int row, int column = 1) {
    return view->visualRect(view->model()->index(row, column)).center();
}

// Clicks a row (on its cell of a column).
inline void clickRow(QAbstractItemView* view, int row, int column = 1) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(view, row, column));
}

// Double-clicks a row as the window system delivers it: a click, then the
// second press as a double click.
inline void doubleClickRow(QAbstractItemView* view, int row, int column = 1) {
    const QPoint at = rowCentre(view, row, column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace testing
