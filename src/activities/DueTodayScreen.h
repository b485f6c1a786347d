#pragma once
// The activities due today (TfrmAtividadesVencDia, "LISTA DE ATIVIDADES
// VENCENDO"): the activities of the current company planned for today on
// this workstation, whatever their situation or end date, in the activity
// list's columns; shown modally over the whole screen after each login,
// after the agenda's day list. With none due it closes itself as it opens.

#include "framework/ListScreen.h"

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

protected:
    void firstShow() override;

private:
    framework::TextListModel* model_ = nullptr;
    QPushButton* email_ = nullptr;
};

}  // namespace activities
