#pragma once
// The change history screen of a record kind: the changes recorded in the
// kind's history table (framework/ChangeHistory.h), either of the record
// whose code is entered or of every record by date of change (newest first),
// and the field changes of the selected change below, in the record screen's
// order with its labels. Nothing is written. Closing minimises the screen
// inside the main window; its command brings it back.

#include "framework/ChangeHistory.h"
#include "framework/RecordScreen.h"
#include "framework/TextListModel.h"

class QLineEdit;
class QRadioButton;
class QTableView;

namespace framework {

class ChangeHistoryScreen : public RecordScreen {
    Q_OBJECT
public:
    // name: the screen's object name; title: its title band; recordLabel:
    // the label of the field naming the record (its title column). The
    // window caption is "Auditoria" unless the screen sets another.
    ChangeHistoryScreen(Session& session, const HistoryDescription& history, const QString& name,
                        const QString& title, const QString& recordLabel, QWidget* parent = nullptr);

    QLineEdit* codeField() const { return codigo_; }
    QLineEdit* titleField() const { return descrTitulo_; }
    QRadioButton* byCodeButton() const { return byCode_; }
    QRadioButton* byDateButton() const { return byDate_; }
    QTableView* changeList() const { return changes_; }
    QTableView* fieldList() const { return fields_; }
    TextListModel* changeModel() const { return changeModel_; }
    TextListModel* fieldModel() const { return fieldModel_; }

    // Fills the change list for the selected mode (and empties the field list).
    void refreshChanges();
    // The changes of one record, as if its code were typed.
    void showRecord(const QString& code);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void codeLeft();
    void showFields(const QString& change);

    const HistoryDescription& history_;
    QRadioButton* byCode_ = nullptr;
    QRadioButton* byDate_ = nullptr;
    QLineEdit* codigo_ = nullptr;
    QLineEdit* descrTitulo_ = nullptr;
    QTableView* changes_ = nullptr;
    QTableView* fields_ = nullptr;
    TextListModel* changeModel_ = nullptr;
    TextListModel* fieldModel_ = nullptr;
};

}  // namespace framework
