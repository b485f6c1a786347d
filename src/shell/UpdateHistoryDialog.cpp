/*
 * Builds a fixed-size dialog that lists the system's updates in three columns, filled from
 * VERSAO_ATUALIZACAO. The constructor only lays out the widgets. showEvent recentres the dialog on
 * every show but calls FormShow only the first time, guarded by shown_, so showing the same
 * instance again does not query again. A database error goes first to HandleLostConnection and is
 * shown as a message only when that returns false.
 */
#include "shell/UpdateHistoryDialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"

namespace shell {

using namespace core;

UpdateHistoryDialog::UpdateHistoryDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmListaAtualizacoes"));
    setWindowTitle(QStringLiteral("Atualizações do Sistema"));
    setFixedSize(760, 460);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(platform::dialogs::titleBand(this, QStringLiteral("Atualizações do Sistema"),
                                                platform::text::fromValue(platform::dialogs::kOrangeRed)));
    lista = new QTreeWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setRootIsDecorated(false);
    lista->setHeaderLabels({QStringLiteral("Versão"), QStringLiteral("Data"), QStringLiteral("Descrição")});
    lista->setColumnWidth(0, 80);
    lista->setColumnWidth(1, 100);
    // The description column is far wider than the 760-pixel dialog, so long descriptions are not
    // cut at the edge and the view scrolls sideways instead.
    lista->setColumnWidth(2, 2000);
    // Sorting stays off so the rows keep the query's order, newest date first.
    lista->setSortingEnabled(false);
    lista->setMouseTracking(true);
    lista->setStyleSheet(QStringLiteral(
        "QTreeWidget::item { border-bottom: 1px solid #D0D0D0; border-right: 1px solid #D0D0D0; }"));
    lay->addWidget(lista, 1);
    auto* back = platform::dialogs::button(this, QStringLiteral("btVoltar"), QStringLiteral("Voltar"));
    platform::dialogs::addButtonRow(lay, {back});
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
}

void UpdateHistoryDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centring comes before the shown_ check, so it happens on every show and not only the first.
    platform::dialogs::centreOnScreen(this);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void UpdateHistoryDialog::FormShow() {
    // Clearing first means a direct second call to FormShow replaces the rows rather than adding
    // duplicates.
    lista->clear();
    try {
        Lookup look;
        OpenQuery(Query1,
                  QStringLiteral("SELECT VERSAO, DATA, DESCRICAO FROM VERSAO_ATUALIZACAO WHERE SISTEMA = ? "
                                 "ORDER BY DATA DESC, ID ASC"),
                  {systemName()});
        // Each row becomes one item; rows that share a date appear in ascending ID order.
        for (; !AtEnd(Query1); NextRow(Query1))
            new QTreeWidgetItem(lista, {FieldText(Query1, QStringLiteral("VERSAO")),
                                        FieldText(Query1, QStringLiteral("DATA")),
                                        FieldText(Query1, QStringLiteral("DESCRICAO"))});
    } catch (const platform::db::Error& e) {
        if (!HandleLostConnection(this, objectName(), e)) platform::dialogs::error(e.message());
    }
}

}  // namespace shell
