/*
 * A dialog that lists the active entities, each with a check box in its code column. load fills
 * the list from TIPO_TRABALHO and must run before the dialog is used. selection reads the checked
 * codes back as one comma-separated string, which is empty when nothing is checked. OK and Cancel
 * only accept or reject; the caller reads selection afterwards.
 */
#include "workplan/EntitySelectionDialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "framework/KeyedComboBox.h"
#include "platform/dialogs/Widgets.h"

namespace workplan {

EntitySelectionDialog::EntitySelectionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRelSelecao"));
    setWindowTitle(QStringLiteral("Seleção de Entidades"));
    auto* layout = new QVBoxLayout(this);
    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Entidade")});
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single selection only limits the highlighted row; the check boxes are separate from it, so
    // several entities can be checked.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Check boxes still toggle, because changing a check state is not an edit trigger.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, 80);
    list_->setColumnWidth(1, 400);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setMinimumSize(520, 300);
    layout->addWidget(list_, 1);
    auto* cancel = platform::dialogs::button(this, QStringLiteral("btCancelar"), QStringLiteral("Cancelar"));
    auto* ok = platform::dialogs::button(this, QStringLiteral("btOK"), QStringLiteral("OK"));
    platform::dialogs::addButtonRow(layout, {cancel, ok});
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void EntitySelectionDialog::load() {
    const framework::KeyedRows rows = framework::KeyedComboBox::rowsOf(QStringLiteral(
        "SELECT ID, DESCRICAO FROM TIPO_TRABALHO WHERE ATIVO = 'S' ORDER BY DESCRICAO COLLATE UNICODE"));
    // Clears earlier rows so a repeated load neither duplicates entries nor keeps old checks.
    model_->removeRows(0, model_->rowCount());
    for (const auto& [id, description] : rows) {
        auto* code = new QStandardItem(id);
        code->setCheckable(true);
        code->setCheckState(Qt::Unchecked);
        code->setEditable(false);
        auto* name = new QStandardItem(description);
        name->setEditable(false);
        model_->appendRow({code, name});
    }
}

// Walks from the last row up, so codes come out in reverse list order: rows 1, 2 and 3 with 1 and
// 3 checked give "3, 1".
QString EntitySelectionDialog::selection() const {
    QStringList codes;
    for (int r = model_->rowCount() - 1; r >= 0; --r)
        if (model_->item(r, 0)->checkState() == Qt::Checked) codes << model_->item(r, 0)->text();
    return codes.join(QStringLiteral(", "));
}

}  // namespace workplan
