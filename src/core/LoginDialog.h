#pragma once
// The login window: login name, password and the company to work for.

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform::access {
class AccessControl;
}

namespace core {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(platform::access::AccessControl& access, QWidget* parent = nullptr);

    QLineEdit* EditLogin;
    QLineEdit* EditSenha;
    QComboBox* empresa;
    QPushButton* btConfirmar;
    QPushButton* btCancelar;

    void FormShow();
    void ConfirmarClick();
    void CancelarClick();

    // Runs after a successful login, before the window closes (the main
    // window enables its start-of-day reminders here).
    std::function<void()> onLogin;
    // Ends the program ("Cancelar").
    std::function<void()> onCancel;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

public slots:
    void reject() override;
    void setVisible(bool visible) override;

private:
    void refuseCompany();
    void versionMarker();

    platform::access::AccessControl& access_;
    bool shown_ = false;
};

}  // namespace core
