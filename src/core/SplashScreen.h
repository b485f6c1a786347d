#pragma once
// The splash: shown while the database is brought up to date at start; it
// shows the system, the program file's date and the database and program
// versions, and stays four seconds after its work is done.

#include <QWidget>

class QLabel;

namespace core {

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

    // The show step: date format, labels, database update, versions. Throws UpdateError.
    void FormShow();
    // The close step: traces, holds the program the hold time, hides the window.
    void FormClose();

    void setHoldMs(int ms) { holdMs_ = ms; }
    int holdMs() const { return holdMs_; }

    QLabel* sistema;
    QLabel* descr_sistema;
    QLabel* versao;
    QLabel* versao_banco;
    QLabel* versao_sistema;
    QLabel* situacao;  // what the start waits for, when it waits

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int holdMs_ = 4000;
};

}  // namespace core
