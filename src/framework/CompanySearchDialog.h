#pragma once
// The company search (frmPesquisaEmpresa, title "CONSULTA EMPRESA") of the
// company screen: code and name of the companies whose legal name (or trade
// name, by the choice "Tipo de Pesquisa": `tipoRazaoSocial`,
// `tipoNomeFantasia`) begins with the typed text, in the database's order.
// The order choice of the base has no effect here.

#include "framework/SearchDialog.h"

namespace framework {

class CompanySearchDialog : public SearchDialog {
    Q_OBJECT
public:
    enum class NameKind { LegalName, TradeName };

    explicit CompanySearchDialog(Session& session, QWidget* parent = nullptr);

    NameKind nameKind() const;

protected:
    QList<Row> search(const QString& text) override;

private:
    QRadioButton* legalName_ = nullptr;
    QRadioButton* tradeName_ = nullptr;
};

}  // namespace framework
