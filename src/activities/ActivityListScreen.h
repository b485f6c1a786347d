#pragma once
// The activity list (TfrmListaAtividades, "LISTA DE ATIVIDADES"): the
// activities of the current company, filtered by topic, situation and
// responsible person ("TODOS": any; the person as manager or either further
// responsible), rows painted alternately. A double click opens the activity
// in its record window, "Novo" a new one; the list is read again when that
// window closes, keeping the filters chosen. "Imprimir" opens the PGA report
// with the selected activity printed at once (and shown there as a filter the
// user can lift), or with the list's filters.

#include "framework/ListScreen.h"

class QPushButton;

namespace framework {
class KeyedComboBox;
class TextListModel;
}  // namespace framework

namespace activities {

class ActivityListScreen : public framework::ListScreen {
    Q_OBJECT
public:
    explicit ActivityListScreen(framework::Session& session, QWidget* parent = nullptr);

    framework::KeyedComboBox* topicFilter() const { return topic_; }
    framework::KeyedComboBox* statusFilter() const { return status_; }
    framework::KeyedComboBox* responsibleFilter() const { return responsible_; }
    framework::TextListModel* model() const { return model_; }
    QPushButton* newButton() const { return new_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* refreshButton() const { return refresh_; }

    // The filter lists read again (keeping the filters chosen), then the list.
    void showAgain();
    // The list read again with the filters chosen.
    void refresh();

protected:
    void firstShow() override;

private:
    void openActivity(const QString& code);
    void printActivities();

    framework::KeyedComboBox* topic_ = nullptr;
    framework::KeyedComboBox* status_ = nullptr;
    framework::KeyedComboBox* responsible_ = nullptr;
    framework::TextListModel* model_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* refresh_ = nullptr;
};

}  // namespace activities
