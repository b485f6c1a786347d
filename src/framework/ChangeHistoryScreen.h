#pragma once
// The audit screen of the work plan (TfrmAudCadPlanoTrabalho): the changes
// recorded in AUD_PLANO_TRABALHO, either of the item whose code is entered or
// of every item by date of change (newest first), and the field changes of
// the selected change below. Nothing is written. Closing minimises the
// screen inside the main window; its menu command brings it back.

#include "framework/RecordScreen.h"
#include "framework/TextListModel.h"

class QLineEdit;
class QRadioButton;
class QTableView;

namespace workplan {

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
    framework::TextListModel* changeModel() const { return changeModel_; }
    framework::TextListModel* fieldModel() const { return fieldModel_; }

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
    framework::TextListModel* changeModel_ = nullptr;
    framework::TextListModel* fieldModel_ = nullptr;
};

}  // namespace workplan
