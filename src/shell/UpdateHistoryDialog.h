#pragma once
// The list of the system's updates (VERSAO_ATUALIZACAO), opened from the about box.

#include <QDialog>

class QTreeWidget;

namespace shell {

class UpdateHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateHistoryDialog(QWidget* parent = nullptr);

    QTreeWidget* lista;
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};

}  // namespace shell
