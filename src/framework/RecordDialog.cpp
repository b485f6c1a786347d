#include "framework/RecordDialog.h"


#include "framework/RecordCycle.h"
#include "framework/ScreenParts.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"

namespace framework {

RecordDialog::RecordDialog(RecordCycleScreen* screen, QWidget* parent) : QDialog(parent), screen_(screen) {
    hostScreen(this, screen);
}

int RecordDialog::run(const QString& code) {
    code_ = code.trimmed();
    return platform::dialogs::execModal(this);
}

void RecordDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (opened_) return;
    opened_ = true;
    platform::dialogs::centreOnMainWindow(this);
    // The screen has run its show step; the record handed in loads now.
    screen_->openRecord(code_);
}

void RecordDialog::done(int result) {
    // The screen's close step (its trace line) runs with the window's close;
    // a screen that keeps its unsaved edits keeps the window open.
    if (screen_->isVisible() && !screen_->close()) return;
    QDialog::done(result);
}

}  // namespace framework
