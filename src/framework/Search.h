#pragma once
// The searches as the screens call them: the dialog is shown modally and
// its choice comes back as the result; nothing when the user chose nothing
// (the caller keeps its code).

#include <QString>
#include <optional>

class QWidget;

namespace framework {

struct Session;

// The general search of a kind (see SearchKinds.h).
std::optional<QString> RunGeneralSearch(Session& session, int kind, QWidget* parent = nullptr);

// The company search of the company screen: the chosen company code.
std::optional<QString> RunCompanySearch(Session& session, QWidget* parent = nullptr);

}  // namespace framework
