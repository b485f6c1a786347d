/*
 * Builds the work-plan change-history screen by passing the work-plan history, the object name and
 * the TITULO column with its caption to the shared history screen.
 */
#include "workplan/WorkPlanAuditScreen.h"

#include "workplan/AuditTrail.h"

namespace workplan {

WorkPlanAuditScreen::WorkPlanAuditScreen(framework::Session& session, QWidget* parent)
    : framework::ChangeHistoryScreen(session, workPlanHistory(), QStringLiteral("frmAudCadPlanoTrabalho"),
                                     QStringLiteral("TITULO"), QStringLiteral("Assunto / Atividade"),
                                     parent) {}

}  // namespace workplan
