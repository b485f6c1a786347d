#pragma once
// The change history screen of the work plan (TfrmAudCadPlanoTrabalho):
// AUD_PLANO_TRABALHO, the item named by its "Assunto / Atividade".

#include "framework/ChangeHistoryScreen.h"

namespace workplan {

class WorkPlanAuditScreen : public framework::ChangeHistoryScreen {
    Q_OBJECT
public:
    explicit WorkPlanAuditScreen(framework::Session& session, QWidget* parent = nullptr);
};

}  // namespace workplan
