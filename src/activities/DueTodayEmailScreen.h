#pragma once
// The e-mail of the activities due (TfrmAtividadesVencDiaEmail), opened by
// "Enviar E-mail" of the due-today view: the activities the view lists, in
// its order, in one letter under the user's free text, a block per activity
// (topic, situation, subject, execution note, the three dates, the overdue
// ones marked "VENCIDA", the people, the observation), with the documents of
// those activities (kind 10) offered, none ticked. Subject "Assunto do
// E-Mail", starting "Plano de gestão de atividades - atividades vencendo em"
// and the day; the developer's test address goes into "Para" where the
// installation sets one.

#include <QDate>
#include <QList>

#include "activities/ActivityData.h"
#include "framework/EmailScreen.h"

namespace activities {

class DueTodayEmailScreen : public framework::EmailScreen {
    Q_OBJECT
public:
    // `due`: the activities as the view lists them on `today`.
    DueTodayEmailScreen(framework::Session& session, QList<Activity> due, const QDate& today,
                        QWidget* parent = nullptr);
    // Shows the screen modally for one use.
    static void run(framework::Session& session, const QList<Activity>& due, const QDate& today,
                    QWidget* parent);

    const QList<Activity>& activities() const { return due_; }

protected:
    void writeLetter(framework::Letter& letter) override;
    QList<framework::EmailDocument> readDocuments() override;

private:
    QList<Activity> due_;
    QDate today_;
};

}  // namespace activities
