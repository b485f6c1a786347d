/*
 * Builds the company search on the shared search dialog. A "Tipo de Pesquisa" pair of radio
 * buttons chooses whether search() looks in the legal-name column or the trade-name column.
 * search() turns the typed text into rows of code and name. The choice is read again at each
 * search, so switching it and searching again changes the column without rebuilding anything.
 */
#include "framework/CompanySearchDialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/DataAccess.h"
#include "framework/SearchKinds.h"

namespace framework {

CompanySearchDialog::CompanySearchDialog(Session& session, QWidget* parent)
    : SearchDialog(session, QStringLiteral("frmPesquisaEmpresa"), QStringLiteral("CONSULTA EMPRESA"),
                   parent) {
    auto* box = new QGroupBox(QStringLiteral("|  Tipo de Pesquisa  |"), this);
    box->setObjectName(QStringLiteral("tipoPesquisa"));
    auto* row = new QHBoxLayout(box);
    legalName_ = new QRadioButton(QStringLiteral("  Razão Social"), box);
    legalName_->setObjectName(QStringLiteral("tipoRazaoSocial"));
    tradeName_ = new QRadioButton(QStringLiteral("  Nome Fantasia"), box);
    tradeName_->setObjectName(QStringLiteral("tipoNomeFantasia"));
    // The group makes the two buttons exclusive, and legal name is checked from the start, so one
    // kind is always selected when a search runs.
    auto* group = new QButtonGroup(this);
    group->addButton(legalName_);
    group->addButton(tradeName_);
    row->addWidget(legalName_);
    row->addWidget(tradeName_);
    row->addStretch(1);
    legalName_->setChecked(true);
    extraArea()->addWidget(box);
    // Choosing the kind of name goes back to the search text.
    for (QRadioButton* b : {legalName_, tradeName_})
        connect(b, &QRadioButton::clicked, this, [this] { searchField()->setFocus(Qt::OtherFocusReason); });
}

CompanySearchDialog::NameKind CompanySearchDialog::nameKind() const {
    return tradeName_->isChecked() ? NameKind::TradeName : NameKind::LegalName;
}

QList<SearchDialog::Row> CompanySearchDialog::search(const QString& text) {
    // Only a checked trade name picks NOME_FANTASIA; otherwise RAZAO_SOCIAL is used. The same
    // column fills the select list, the condition and the ORDER BY.
    const QString column =
        nameKind() == NameKind::TradeName ? QStringLiteral("NOME_FANTASIA") : QStringLiteral("RAZAO_SOCIAL");
    // Listed by the name, as a Brazilian reader orders it, not in the order the companies were entered.
    const QString sql =
        QStringLiteral("SELECT COD_EMPRESA, %1 AS NOME FROM EMPRESAS WHERE %2 ORDER BY %1 COLLATE UNICODE, 1")
            .arg(column, searchCondition(column));
    QList<Row> rows;
    core::Lookup look;
    // The typed text plus a trailing % is the one bound parameter, so "Ab" is sent as "Ab%" to the
    // condition searchCondition built for the chosen column.
    core::OpenQuery(core::QPesq, sql, {text + QLatin1Char('%')});
    // Each row gives its code and the NOME alias, so the base dialog gets one name column
    // whichever kind was chosen. Equal names come in code order from the ORDER BY's second key.
    for (; !core::AtEnd(core::QPesq); core::NextRow(core::QPesq))
        rows.append({core::FieldText(core::QPesq, QStringLiteral("COD_EMPRESA")),
                     core::FieldText(core::QPesq, QStringLiteral("NOME"))});
    return rows;
}

}  // namespace framework
