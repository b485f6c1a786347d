#include "framework/Search.h"

#include "core/MainValues.h"
#include "framework/CompanySearchDialog.h"
#include "framework/GeneralSearchDialog.h"
#include "framework/Session.h"
#include "platform/dialogs/Dialogs.h"

namespace framework {

namespace {

QWidget* owner(const Session& s, QWidget* parent) {
    return parent ? parent : s.mainWindow;
}

}  // namespace

std::optional<QString> RunGeneralSearch(Session& session, int kind, const QString& currentCode,
                                        QWidget* parent) {
    core::MainValues& v = values(session);
    v.Codigo.clear();
    v.Codigo1.clear();
    v.Codigo2 = currentCode;
    v.Codigo3 = v.cod_empresa;
    v.tipo_pesquisa = QString::number(kind);
    {
        GeneralSearchDialog dialog(session, owner(session, parent));
        platform::dialogs::execModal(&dialog);
    }
    if (v.Codigo1.isEmpty()) return std::nullopt;  // Codigo2 holds the caller's code
    const QString chosen = v.Codigo1;
    v.Codigo.clear();
    v.Codigo1.clear();
    v.Codigo2.clear();
    v.Codigo3.clear();
    v.tipo_pesquisa.clear();
    return chosen;
}

std::optional<QString> RunCompanySearch(Session& session, const QString& currentCode, QWidget* parent) {
    core::MainValues& v = values(session);
    v.Codigo.clear();
    v.Codigo1.clear();
    v.Codigo2 = currentCode;
    v.Codigo3.clear();
    {
        CompanySearchDialog dialog(session, owner(session, parent));
        platform::dialogs::execModal(&dialog);
    }
    if (v.Codigo1.isEmpty()) return std::nullopt;  // Codigo2 holds the caller's code
    return v.Codigo1;
}

}  // namespace framework
