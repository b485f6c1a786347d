#pragma once
// The audit screen of the work plan (TfrmAudCadPlanoTrabalho): the changes
// recorded in AUD_PLANO_TRABALHO, either of the item whose code is entered or
// of every item by date of change (newest first), and the field changes of
// the selected change below. Nothing is written. Closing minimises the
// screen inside the main window; its menu command brings it back.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include "framework/RecordScreen.h"

class QLineEdit;
class QRadioButton;
class QTableView;

namespace workplan {

// A read-only list of text rows under fixed headers; each row has a key.
class AuditListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AuditListModel(QStringList headers, QObject* parent = nullptr);

    void setRows(QList<QStringList> rows, QStringList keys = {});
    QString keyAt(int row) const;
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    QList<QStringList> rows_;
    QStringList keys_;
};

class WorkPlanAuditScreen : public framework::RecordScreen {
    Q_OBJECT
public:
    explicit WorkPlanAuditScreen(framework::Session& session, QWidget* parent = nullptr);

    QLineEdit* codeField() const { return codigo_; }
    QLineEdit* titleField() const { return descrTitulo_; }
    QRadioButton* byCodeButton() const { return byCode_; }
    QRadioButton* byDateButton() const { return byDate_; }
    QTableView* changeList() const { return changes_; }
    QTableView* fieldList() const { return fields_; }
    AuditListModel* changeModel() const { return changeModel_; }
    AuditListModel* fieldModel() const { return fieldModel_; }

    // Fills the change list for the selected mode (and empties the field list).
    void refreshChanges();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void codeLeft();
    void showFields(const QString& change);

    QRadioButton* byCode_ = nullptr;
    QRadioButton* byDate_ = nullptr;
    QLineEdit* codigo_ = nullptr;
    QLineEdit* descrTitulo_ = nullptr;
    QTableView* changes_ = nullptr;
    QTableView* fields_ = nullptr;
    AuditListModel* changeModel_ = nullptr;
    AuditListModel* fieldModel_ = nullptr;
};

}  // namespace workplan
