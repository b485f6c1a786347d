#pragma once
// "Seleção de Entidades": the active entities with a check box each, for the
// general report's choice of several entities. "OK" gives the codes of the
// ticked rows, from the last row to the first, joined with ", " (empty when
// none is ticked); "Cancelar" leaves the caller's choice as it was.

#include <QDialog>

class QStandardItemModel;
class QTableView;

namespace workplan {

class EntitySelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit EntitySelectionDialog(QWidget* parent = nullptr);

    // Reads the entities; throws the database layer's error.
    void load();
    QTableView* list() const { return list_; }
    QStandardItemModel* model() const { return model_; }
    // After "OK": the ticked codes, last row first, joined with ", ".
    QString selection() const;

private:
    QTableView* list_ = nullptr;
    QStandardItemModel* model_ = nullptr;
};

}  // namespace workplan
