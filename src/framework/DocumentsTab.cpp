#include "framework/DocumentsTab.h"

namespace framework {

// Placeholder until the document archive joins.
DocumentsTab::DocumentsTab(Session& session, int kind, QWidget* parent)
    : QWidget(parent), session_(session), kind_(kind) {}

void DocumentsTab::setRecord(const QString& code) {
    record_ = code;
}
void DocumentsTab::clear() {
    record_.clear();
}
void DocumentsTab::refresh() {}
bool DocumentsTab::attach() {
    return false;
}
bool DocumentsTab::deleteSelected() {
    return false;
}
bool DocumentsTab::openSelected() {
    return false;
}
bool DocumentsTab::hasSelection() const {
    return false;
}

}  // namespace framework
