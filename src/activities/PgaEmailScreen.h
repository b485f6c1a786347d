#pragma once
// The activity e-mail (TfrmEnviaEmailPGA): the activity as the record screen
// shows it at the moment (unsaved edits too) sent as a letter, with the
// activity's archived documents (kind 10) offered as attachments. Subject
// "Assunto do E-Mail", starting "Plano de gestão de atividades"; the
// developer's test address goes into "Para" where the installation sets one.

#include "framework/EmailScreen.h"

namespace activities {

// What the letter shows of the activity: the descriptions as its lists show
// them, the texts as typed, the formatted texts in their stored form.
struct PgaLetterFields {
    QString topic;
    QString status;
    QString subject;
    QString execution;
    QString observation;  // stored (RTF)
    QString manager;
    QString responsible1;
    QString responsible2;
    QString result;  // stored (RTF)
};

class PgaEmailScreen : public framework::EmailScreen {
    Q_OBJECT
public:
    PgaEmailScreen(framework::Session& session, const QString& activityId, PgaLetterFields fields,
                   QWidget* parent = nullptr);
    // Shows the screen modally for one use.
    static void run(framework::Session& session, const QString& activityId, const PgaLetterFields& fields,
                    QWidget* parent);

protected:
    void writeLetter(framework::Letter& letter) override;

private:
    PgaLetterFields fields_;
};

}  // namespace activities
