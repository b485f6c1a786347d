/*
 * Sets the generic change-history screen up for projects, with the history from projectHistory(),
 * its screen name and heading, and "Descrição" as the column naming each project.
 */
#include "projects/ProjectHistoryScreen.h"

#include "projects/ProjectSections.h"

namespace projects {

ProjectHistoryScreen::ProjectHistoryScreen(framework::Session& session, QWidget* parent)
    : framework::ChangeHistoryScreen(session, projectHistory(), QStringLiteral("frmAudCadProjeto"),
                                     QStringLiteral("HISTÓRICO DE ALTERAÇÕES DOS PROJETOS"),
                                     QStringLiteral("Descrição"), parent) {
    setWindowTitle(QStringLiteral("Histórico de Projetos"));
}

}  // namespace projects
