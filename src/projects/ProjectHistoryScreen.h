#pragma once
// The change history of the projects (TfrmAudCadProjeto): AUD_PROJETO, the
// project named by its "Descrição"; reached from the project record.

#include "framework/ChangeHistoryScreen.h"

namespace projects {

class ProjectHistoryScreen : public framework::ChangeHistoryScreen {
    Q_OBJECT
public:
    explicit ProjectHistoryScreen(framework::Session& session, QWidget* parent = nullptr);
};

}  // namespace projects
