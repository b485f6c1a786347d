#pragma once
// The day list (TfrmLembreteAgenda, "AGENDA DE REUNIÃOES E EVENTOS"): the
// live events of one day, shown modally over the whole screen after each
// login (the start-of-day reminders) and from the reports menu. It lists the
// events of the day in "Data de Início" (today when blank) as it opens;
// "Enviar E-mail" opens the day reminder e-mail for the date in the field.
//
// In the date field, Enter or the left-arrow key: blank, the list is read
// again for today; an impossible date is refused ("Data Inválida !") and
// cleared; a possible one changes nothing on the screen (the e-mail takes
// it).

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

protected:
    void firstShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    framework::DateField* date_ = nullptr;
    framework::TextListModel* model_ = nullptr;
    QPushButton* email_ = nullptr;
};

}  // namespace agenda
