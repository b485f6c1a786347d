#pragma once
// The activities due (TfrmAtividadesVencDia, "LISTA DE ATIVIDADES
// VENCENDO"): the activities of the current company not concluded (no end
// date) whose planned date is today on this workstation or earlier, in the
// activity list's columns, the overdue ones first (by planned date) and
// painted red, with a line that counts them; shown modally over the whole
// screen after each login, after the agenda's day list. With none due it
// closes itself as it opens.
//
// A double click opens the activity in its record window; the view is read
// again when that window closes. "Enviar E-mail" mails the activities listed
// (DueTodayEmailScreen); it is enabled while the view lists any.

#include <QDate>
#include <QList>

#include "activities/ActivityData.h"
#include "framework/ListScreen.h"

class QLabel;
class QPushButton;

namespace framework {
class TextListModel;
}

namespace activities {

class DueTodayScreen : public framework::ListScreen {
    Q_OBJECT
public:
    explicit DueTodayScreen(framework::Session& session, QWidget* parent = nullptr);
    // The screen in its modal window, as the registry opens it.
    static framework::ListDialog* dialog(framework::Session& session, QWidget* parent);

    framework::TextListModel* model() const { return model_; }
    QPushButton* emailButton() const { return email_; }
    QLabel* legend() const { return legend_; }
    // The activities listed, in the list's order.
    const QList<Activity>& activities() const { return due_; }
    // Whether the list's row shows an overdue activity.
    bool isOverdue(int row) const;
    // The activities read again.
    void refresh();

protected:
    void firstShow() override;

private:
    void openActivity(int row);
    void sendEmail();

    framework::TextListModel* model_ = nullptr;
    QPushButton* email_ = nullptr;
    QLabel* legend_ = nullptr;
    QList<Activity> due_;
    QDate today_;
};

}  // namespace activities
