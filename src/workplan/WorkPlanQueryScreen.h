#pragma once
// The work-plan query screen: the current company's items, filtered by
// entity, area, responsible person and status and by the end date, ordered
// by deadline; a double click opens an item in the entry screen.
//
// A list screen of the main window (framework/ListScreen.h); closing
// writes nothing. The four filters are held for the program run, apart
// from the entry screen's held ids.

#include "framework/ListScreen.h"
#include "workplan/WorkPlanQueryModel.h"

class QCheckBox;
class QDateEdit;
class QPushButton;

namespace framework {
class KeyedComboBox;
}  // namespace framework

namespace workplan {

class WorkPlanQueryScreen : public framework::ListScreen {
    Q_OBJECT
public:
    explicit WorkPlanQueryScreen(framework::Session& session, QWidget* parent = nullptr);

    // The filters held for the program run in the session's held state (ids
    // as text, "" = none; no end date).
    WorkPlanFilter heldFilters() const;

    WorkPlanQueryModel* model() const { return model_; }
    // The code of the selected item; "" when none.
    QString selectedCode() const;

public slots:
    // "Atualizar": refills the filter lists and the list, keeping the selected item.
    void refresh();
    // Opens the item in the entry screen; false when it could not be shown there.
    bool openInEntryScreen(const QString& code);
    // "Imprimir": the general report of the selected item, previewed; nothing without one.
    void printSelected();
    // "Enviar E-mail": the work-plan e-mail of the selected item; nothing without one.
    void mailSelected();

protected:
    void firstShow() override;

private:
    void holdFilters(const WorkPlanFilter& f);
    void fillFilterLists();
    void filterChosen();

    framework::KeyedComboBox* entity_ = nullptr;
    framework::KeyedComboBox* area_ = nullptr;
    framework::KeyedComboBox* responsible_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    WorkPlanQueryModel* model_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* mail_ = nullptr;
    QPushButton* back_ = nullptr;
    QCheckBox* concluded_ = nullptr;
    QDateEdit* concludedFrom_ = nullptr;
};

}  // namespace workplan
