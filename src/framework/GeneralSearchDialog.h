#pragma once
// The general search dialog (frmPesquisaGeral, caption "PESQUISA GERAL"): the
// search of the catalogue and record screens, for a search kind (see
// SearchKinds.h). It searches the kind's description by the order choice
// ("Início": the text begins it, "Qualquer Parte": contains it, "Fim": ends
// it), the typed "%" and "_" keeping their LIKE meaning, and writes an
// event-log entry per search for the kinds that have one. The choice is the
// dialog's chosen().

#include "framework/SearchDialog.h"

namespace framework {

struct SearchKind;

class GeneralSearchDialog : public SearchDialog {
    Q_OBJECT
public:
    // kind: the search kind's number (an unknown one searches nothing).
    GeneralSearchDialog(Session& session, int kind, QWidget* parent = nullptr);

    // The LIKE pattern of a typed text for an order.
    static QString pattern(const QString& text, Order order);

protected:
    QList<Row> search(const QString& text) override;
    void showEvent(QShowEvent* e) override;

private:
    void showStep();

    int number_ = 0;
    const SearchKind* kind_ = nullptr;
    bool shown_ = false;
};

}  // namespace framework
