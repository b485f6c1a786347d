/*
 * Shows a frameless about box with the system name, the executable's date, and the database and
 * program versions. From it the user can open a modal list of the updates recorded for this
 * system. Both dialogs build their widgets in the constructor and fill them in FormShow. Their
 * showEvent centres them on every show but calls FormShow only on the first. The update list reads
 * the VERSAO_ATUALIZACAO table filtered by systemName(), the same text the about box's logo label
 * shows.
 */
#include "TOUT0002.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DbUpdate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Widgets.h"
#include "text/ColorNames.h"

namespace shell {

using namespace core;

// The size is fixed at 498 by 300 with no frame, so the widgets below are placed by absolute
// geometry and paintEvent draws the border itself.
TOUT0002::TOUT0002(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OUT0002"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(498, 300);
    auto* logo = new QLabel(systemName(), this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setGeometry(300, 14, 184, 40);
    logo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    logo->setStyleSheet(QStringLiteral("color: #0080FF; font-size: 20px; font-weight: bold;"));
    // Every info label spans the same 466-pixel column starting at x 16 and is right-aligned, so
    // texts of different lengths end at one right edge; only y differs from label to label.
    auto makeLabel = [this](const char* name, int y) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(16, y, 466, 20);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("color: gray;"));
        return l;
    };
    descr_sistema = makeLabel("descr_sistema", 120);
    // This replaces the gray style that makeLabel set, so it must come after the makeLabel call.
    descr_sistema->setStyleSheet(QStringLiteral("color: gray; font-size: 16px; font-weight: bold;"));
    versao = makeLabel("versao", 170);
    versao_banco = makeLabel("versao_banco", 192);
    versao_sistema = makeLabel("versao_sistema", 214);
    btAtualizacoes = new QPushButton(QStringLiteral("Informações das Atualizações"), this);
    btAtualizacoes->setObjectName(QStringLiteral("btAtualizacoes"));
    btAtualizacoes->setGeometry(16, 256, 220, 30);
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    btFechar->setGeometry(382, 256, 100, 30);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btAtualizacoes, &QPushButton::clicked, this, &TOUT0002::AtualizacoesClick);
}

// The gradient is defined over the full height of 300, but only the top 110 pixels are filled with
// it. The band therefore fades only about a third of the way from light blue toward white.
void TOUT0002::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xE8, 0xF0, 0xFB));
    g.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 0, width(), 110), g);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    // Shrinking the rectangle by one pixel on the right and bottom keeps the one-pixel outline
    // inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TOUT0002::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dlg::centreOnScreen(this);
    // The texts are filled once; any later show only recentres the dialog.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TOUT0002::FormShow() {
    useDayFirstDates();
    descr_sistema->setText(QStringLiteral("MARDEVOLO"));
    versao->setText(QStringLiteral("Data do Executável  ") +
                    executableDate().date().toString(shortDateFormat()));
    versao_banco->setText(QStringLiteral("Versão do Banco de Dados  ") + DatabaseVersionText());
    versao_sistema->setText(QStringLiteral("Versão do Sistema  ") + VersionString());
}

void TOUT0002::AtualizacoesClick() {
    // The list is created on the stack with the about box as parent and is freed when the click
    // handler returns.
    TfrmListaAtualizacoes list(this);
    dlg::execModal(&list);
}

TfrmListaAtualizacoes::TfrmListaAtualizacoes(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmListaAtualizacoes"));
    setWindowTitle(QStringLiteral("Atualizações do Sistema"));
    setFixedSize(760, 460);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(
        dlg::titleBand(this, QStringLiteral("Atualizações do Sistema"), colors::fromValue(dlg::kOrangeRed)));
    lista = new QTreeWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setRootIsDecorated(false);
    lista->setHeaderLabels({QStringLiteral("Versão"), QStringLiteral("Data"), QStringLiteral("Descrição")});
    lista->setColumnWidth(0, 80);
    lista->setColumnWidth(1, 100);
    // A 2000-pixel description column keeps long descriptions on one line, and the horizontal
    // scroll bar reaches the rest of them.
    lista->setColumnWidth(2, 2000);
    lista->setSortingEnabled(false);
    lista->setMouseTracking(true);
    lista->setStyleSheet(QStringLiteral(
        "QTreeWidget::item { border-bottom: 1px solid #D0D0D0; border-right: 1px solid #D0D0D0; }"));
    lay->addWidget(lista, 1);
    auto* back = dlg::button(this, QStringLiteral("btVoltar"), QStringLiteral("Voltar"));
    dlg::addButtonRow(lay, {back});
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmListaAtualizacoes::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dlg::centreOnScreen(this);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmListaAtualizacoes::FormShow() {
    // Clearing first means a repeated call would not duplicate rows.
    lista->clear();
    try {
        Lookup look;
        // The newest dates come first; entries with the same date stay in ID order.
        OpenQuery(Query1,
                  QStringLiteral("SELECT VERSAO, DATA, DESCRICAO FROM VERSAO_ATUALIZACAO WHERE SISTEMA = ? "
                                 "ORDER BY DATA DESC, ID ASC"),
                  {systemName()});
        // Each result row becomes one tree row, with its fields read by column name.
        for (; !AtEnd(Query1); NextRow(Query1))
            new QTreeWidgetItem(lista, {FieldText(Query1, QStringLiteral("VERSAO")),
                                        FieldText(Query1, QStringLiteral("DATA")),
                                        FieldText(Query1, QStringLiteral("DESCRICAO"))});
    } catch (const fbdb::Error& e) {
        // A database error is shown, and the rows already added before it stay in the list.
        dlg::error(e.message());
    }
}

}  // namespace shell
