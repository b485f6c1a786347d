/*
 * Runs the general search for one numbered search kind. The kind is looked up when the dialog is
 * first shown, and that also sets its title. Each search then turns the typed text into a LIKE
 * pattern by the chosen order and logs the search for kinds with an event name. It reads code and
 * description rows from the search query.
 */
#include "framework/GeneralSearchDialog.h"

#include <QLabel>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/EventLog.h"
#include "framework/Session.h"
#include "framework/SearchKinds.h"

namespace framework {

GeneralSearchDialog::GeneralSearchDialog(Session& session, int kind, QWidget* parent)
    : SearchDialog(session, QStringLiteral("frmPesquisaGeral"), QStringLiteral("CONSULTA GERAL"), parent),
      number_(kind) {
    setWindowTitle(QStringLiteral("PESQUISA GERAL"));
    setColumnWidths(120, 500);
}

// Example: for text ABC, Start gives ABC%, Anywhere gives %ABC% and End gives %ABC. Start breaks
// out of the switch to the final return.
QString GeneralSearchDialog::pattern(const QString& text, Order order) {
    switch (order) {
        case Order::Anywhere:
            return QLatin1Char('%') + text + QLatin1Char('%');
        case Order::End:
            return QLatin1Char('%') + text;
        case Order::Start:
            break;
    }
    return text + QLatin1Char('%');
}

void GeneralSearchDialog::showEvent(QShowEvent* e) {
    // The kind is resolved on the first show only. Later shows keep the kind and title already
    // set.
    if (!shown_) {
        shown_ = true;
        showStep();
    }
    SearchDialog::showEvent(e);
}

void GeneralSearchDialog::showStep() {
    core::useDayFirstDates();
    core::setShortTimeFormat(QStringLiteral("hh:mm:ss"));
    kind_ = findSearchKind(number_);
    if (kind_) titleLabel()->setText(QString::fromUtf8(kind_->title));
}

QList<SearchDialog::Row> GeneralSearchDialog::search(const QString& text) {
    // An unknown kind number leaves kind_ null, so every search returns no rows.
    if (!kind_) return {};
    if (kind_->eventName)
        core::LogEvent(QStringLiteral("PesquisaGeral"), QStringLiteral("CONSULTA"),
                       QStringLiteral("Pesquisando em %1 (%2) por %3")
                           .arg(QLatin1String(kind_->eventName))
                           .arg(kind_->kind)
                           .arg(text));
    QVariantList params{pattern(text, order())};
    // No company, no rows: the company's own kinds never show another's.
    if (kind_->currentCompanyOnly) params << core::IdValue(session().user().company);
    QList<Row> rows;
    core::Lookup look;
    core::OpenQuery(core::QPesq, searchStatement(*kind_), params);
    for (; !core::AtEnd(core::QPesq); core::NextRow(core::QPesq))
        rows.append({core::FieldText(core::QPesq, QStringLiteral("CODIGO")),
                     core::FieldText(core::QPesq, QStringLiteral("DESCRICAO"))});
    return rows;
}

}  // namespace framework
