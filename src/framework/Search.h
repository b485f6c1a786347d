#pragma once
// The general search, as record screens call it: the exchange fields of the
// main-window values are prepared (Codigo and Codigo1 cleared, the current
// code in Codigo2, the company in Codigo3, the kind in tipo_pesquisa), the
// general search dialog is shown modally, and the chosen code comes back.
// Without a choice the result is empty and the caller puts its code back
// (Codigo2); with one, the exchange fields are cleared again.

#include <QString>
#include <optional>

class QWidget;

namespace framework {

struct Session;

std::optional<QString> RunGeneralSearch(Session& session, int kind, const QString& currentCode,
                                        QWidget* parent = nullptr);

// The company search of the company screen, through the same exchange fields
// (Codigo3 cleared, no kind): the chosen company code, or nothing.
std::optional<QString> RunCompanySearch(Session& session, const QString& currentCode,
                                        QWidget* parent = nullptr);

}  // namespace framework
