#include "framework/Search.h"

namespace framework {

// Placeholder until the search dialogs join: nothing is ever chosen.
std::optional<QString> RunGeneralSearch(Session&, int, const QString&, QWidget*) {
    return std::nullopt;
}

std::optional<QString> RunCompanySearch(Session&, const QString&, QWidget*) {
    return std::nullopt;
}

}  // namespace framework
