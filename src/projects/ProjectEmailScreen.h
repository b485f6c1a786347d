#pragma once
// The project e-mail (TfrmEnvioEmailProjeto): one project sent by e-mail. The
// introduction (the free text, editable) starts with the project's key
// lines; nine boxes choose the sections that follow it, each under its
// heading; the project's documents (kind 5) are offered as attachments. The
// sender's name is SMTP_FROMNAME when set, else "MARDEVOLO".

#include <QString>
#include <QStringList>

#include "framework/EmailScreen.h"

namespace projects {

class ProjectEmailScreen : public framework::EmailScreen {
    Q_OBJECT
public:
    ProjectEmailScreen(framework::Session& session, const QString& code, QWidget* parent = nullptr);

    // Opens the screen modally for a project and destroys it afterwards.
    static void run(framework::Session& session, const QString& code, QWidget* parent);

protected:
    void loadRecord() override;
    void writeLetter(framework::Letter& letter) override;

private:
    QStringList sections_;  // the stored texts, in the sections' order
};

}  // namespace projects
