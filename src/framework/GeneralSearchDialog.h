#pragma once
// The general search dialog (frmPesquisaGeral, caption "PESQUISA GERAL"): the
// search of the catalogue and record screens, for the kind in tipo_pesquisa
// of the main-window values (see SearchKinds.h). It searches the kind's
// description by the order choice ("Início": the text begins it, "Qualquer
// Parte": contains it, "Fim": ends it), the typed "%" and "_" keeping their
// LIKE meaning, writes an event-log entry per search for the kinds that have
// one, and on closing clears Codigo, Codigo3 and tipo_pesquisa (Codigo1, the
// choice, and Codigo2, the caller's previous code, stay for the caller).

#include "framework/SearchDialog.h"

namespace framework {

struct SearchKind;

class GeneralSearchDialog : public SearchDialog {
    Q_OBJECT
public:
    explicit GeneralSearchDialog(Session& session, QWidget* parent = nullptr);

    void done(int result) override;

    // The LIKE pattern of a typed text for an order.
    static QString pattern(const QString& text, Order order);

protected:
    QList<Row> search(const QString& text) override;
    void showEvent(QShowEvent* e) override;

private:
    void showStep();

    const SearchKind* kind_ = nullptr;
    bool shown_ = false;
};

}  // namespace framework
