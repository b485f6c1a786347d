#include "workplan/AuditTrail.h"

namespace workplan {

// Placeholder until the audit table joins: nothing is written.
void RecordWorkPlanChange(const QString&, const QString&, const QVariantMap&, const QVariantMap&) {}

}  // namespace workplan
