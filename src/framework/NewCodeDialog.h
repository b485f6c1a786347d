#pragma once
// The "Novo Código" window: a freshly drawn record code in large digits, shown
// modally after a new record has been stored under it. Borderless, centred on
// the screen; OK closes it.

#include <QDialog>

class QLabel;
class QPushButton;

namespace framework {

class NewCodeDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewCodeDialog(QWidget* parent = nullptr);

    QLabel* codeLabel() const { return codigo_; }
    QPushButton* okButton() const { return ok_; }
    void setCode(const QString& code);

    // Shows the code through the dialog layer and waits until the window is closed.
    static void showCode(const QString& code, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* codigo_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace framework
