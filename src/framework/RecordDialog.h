#pragma once
// A record screen shown as a window of its own rather than a child of the
// main window: framed, centred on the main window, modal, created for one
// use by its caller, which hands it the record's code (a blank code: a new
// record). The screen inside is a RecordCycleScreen like any other: it keeps
// its record cycle, its button bar and its trace lines ("Aberto" when the
// window opens, "Fechado" when it closes); "Voltar" closes the window. The
// function keys of the bar are the screen's choice
// (RecordScreen::setFunctionKeys).

#include <QDialog>

namespace framework {

class RecordCycleScreen;

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    // Takes the screen as its content (and ownership of it).
    explicit RecordDialog(RecordCycleScreen* screen, QWidget* parent = nullptr);

    RecordCycleScreen* screen() const { return screen_; }
    // Shows the window modally with the record of the code loaded; its result.
    int run(const QString& code);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    RecordCycleScreen* screen_;
    QString code_;
    bool opened_ = false;
};

}  // namespace framework
