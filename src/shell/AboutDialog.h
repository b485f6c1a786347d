#pragma once
// The about box: the system's description, the program file's date and the
// database and program versions; it opens the list of the system's updates.

#include <QDialog>

class QLabel;
class QPushButton;

namespace shell {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* descr_sistema;
    QLabel* versao;
    QLabel* versao_banco;
    QLabel* versao_sistema;
    QPushButton* btFechar;
    QPushButton* btAtualizacoes;

    void FormShow();
    void AtualizacoesClick();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool shown_ = false;
};

}  // namespace shell
