#pragma once
// The day list (TfrmLembreteAgenda, "AGENDA DE REUNIÃOES E EVENTOS"): the
// live events of one day, shown modally over the whole screen after each
// login (the start-of-day reminders) and from the reports menu. It lists the
// events of the day in "Data de Início" (today when blank) as it opens;
// "Enviar E-mail" opens the day reminder e-mail for the day listed.
//
// The list always shows the day the e-mail sends: it is read again for the
// date in the field when Enter or the left-arrow key is pressed there, when
// a whole date is typed or picked in the calendar, and before "Enviar
// E-mail". A blank field means today; an impossible date is refused ("Data
// Inválida !"), cleared and keeps the focus, and nothing is sent for it.

#include <QDate>

#include "agenda/AgendaData.h"
#include "framework/ListScreen.h"

class QPushButton;

namespace framework {
class DateField;
class TextListModel;
}  // namespace framework

namespace agenda {

class DayListScreen : public framework::ListScreen {
    Q_OBJECT
public:
    explicit DayListScreen(framework::Session& session, QWidget* parent = nullptr);
    // The screen in its modal window, as the registry opens it.
    static framework::ListDialog* dialog(framework::Session& session, QWidget* parent);

    framework::DateField* dateField() const { return date_; }
    framework::TextListModel* model() const { return model_; }
    QPushButton* emailButton() const { return email_; }
    // Lists the events of the day in the field (today when blank).
    void fill();
    // The day the list shows (and the e-mail sends).
    QDate shownDay() const { return shownDay_; }

protected:
    void firstShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The list follows a whole, possible date in the field; false (told,
    // field cleared) for an impossible one.
    bool followField();
    void sendEmail();

    framework::DateField* date_ = nullptr;
    framework::TextListModel* model_ = nullptr;
    QPushButton* email_ = nullptr;
    QDate shownDay_;
};

}  // namespace agenda
