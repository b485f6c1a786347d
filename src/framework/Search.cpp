/*
 * Runs a search dialog modally on the stack and returns its chosen code. The dialog's owner is the
 * given parent, or the session's main window when none is given.
 */
#include "framework/Search.h"

#include "framework/CompanySearchDialog.h"
#include "framework/GeneralSearchDialog.h"
#include "framework/Session.h"
#include "platform/dialogs/Dialogs.h"

namespace framework {

namespace {

QWidget* owner(const Session& s, QWidget* parent) {
    return parent ? parent : s.mainWindow;
}

// An empty choice becomes nullopt, as after "Voltar" or closing the window, so the caller keeps
// its own code.
std::optional<QString> choiceOf(const SearchDialog& dialog) {
    if (dialog.chosen().isEmpty()) return std::nullopt;
    return dialog.chosen();
}

}  // namespace

std::optional<QString> RunGeneralSearch(Session& session, int kind, QWidget* parent) {
    GeneralSearchDialog dialog(session, kind, owner(session, parent));
    platform::dialogs::execModal(&dialog);
    return choiceOf(dialog);
}

std::optional<QString> RunCompanySearch(Session& session, QWidget* parent) {
    CompanySearchDialog dialog(session, owner(session, parent));
    platform::dialogs::execModal(&dialog);
    return choiceOf(dialog);
}

}  // namespace framework
