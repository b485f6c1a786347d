#pragma once
// The work-plan query screen: the current company's items, filtered by
// entity, area, responsible person and status and by the end date, ordered
// by deadline; a double click opens an item in the entry screen.
//
// A plain child window of the main window (not a record form): the orange
// title, the filter lists, the list and the bottom bar. At every activation
// the trace line "Aberto <name>", the name in status panel 1, maximised and
// painted in the main-window background colour; closing writes nothing.
// The four filters are held for the program run, apart from the entry
// screen's held ids.

#include <QWidget>

#include "workplan/WorkPlanQueryModel.h"

class QCheckBox;
class QDateEdit;
class QMdiSubWindow;
class QPushButton;
class QTableView;

namespace framework {
class KeyedComboBox;
struct Session;
}  // namespace framework

namespace workplan {

class WorkPlanQueryScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkPlanQueryScreen(framework::Session& session, QWidget* parent = nullptr);

    // The filters held for the program run in the session's held state (ids
    // as text, "" = none; no end date).
    WorkPlanFilter heldFilters() const;

    QTableView* list() const { return list_; }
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
    void showEvent(QShowEvent* e) override;

private:
    void holdFilters(const WorkPlanFilter& f);
    void activateStep();
    void fillFilterLists();
    void filterChosen();

    framework::Session& session_;
    framework::KeyedComboBox* entity_ = nullptr;
    framework::KeyedComboBox* area_ = nullptr;
    framework::KeyedComboBox* responsible_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    QTableView* list_ = nullptr;
    WorkPlanQueryModel* model_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* mail_ = nullptr;
    QPushButton* back_ = nullptr;
    QCheckBox* concluded_ = nullptr;
    QDateEdit* concludedFrom_ = nullptr;
    bool shown_ = false;
};

}  // namespace workplan
