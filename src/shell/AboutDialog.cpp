/*
 * A frameless, fixed-size about box whose widgets sit at absolute positions. The constructor
 * creates the labels and buttons; their texts are filled once, on the first show, by FormShow from
 * the executable date, the database version and the program version. The updates button opens
 * UpdateHistoryDialog modally and "Fechar" accepts the dialog. Since the window has no frame,
 * paintEvent draws its background, a top band and a border.
 */
#include "shell/AboutDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DbUpdate.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/text/ColorNames.h"
#include "shell/UpdateHistoryDialog.h"

namespace shell {

using namespace core;

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OUT0002"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // All child geometry is absolute within 498 by 300. For example, the close button starts at x
    // 382 and is 100 wide, so it ends at 482, leaving the same 16 px margin on the right as the
    // labels, which run from 16 to 16 + 466 = 482.
    setFixedSize(498, 300);
    auto* logo = new QLabel(systemName(), this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setGeometry(300, 14, 184, 40);
    logo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    logo->setStyleSheet(QStringLiteral("color: #0080FF; font-size: 20px; font-weight: bold;"));
    // Shared setup for the right-aligned gray lines. The version lines sit 22 px apart, at y 170,
    // 192 and 214.
    auto makeLabel = [this](const char* name, int y) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(16, y, 466, 20);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("color: gray;"));
        return l;
    };
    descr_sistema = makeLabel("descr_sistema", 120);
    // Replaces the style makeLabel set, keeping the gray and making the text larger and bold.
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
    connect(btAtualizacoes, &QPushButton::clicked, this, &AboutDialog::AtualizacoesClick);
}

void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The gradient spans the whole height but only the top 110 px are filled. The band therefore
    // fades only about 110/300 of the way from the light blue towards white.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xE8, 0xF0, 0xFB));
    g.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 0, width(), 110), g);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    // Shrinking the rectangle by one keeps the right and bottom lines of the 1-px pen inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void AboutDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centred on every show, while the texts are filled only on the first.
    platform::dialogs::centreOnScreen(this);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void AboutDialog::FormShow() {
    // Called before the executable date is formatted with shortDateFormat().
    useDayFirstDates();
    descr_sistema->setText(QStringLiteral("MARDEVOLO"));
    versao->setText(QStringLiteral("Data do Executável  ") +
                    executableDate().date().toString(shortDateFormat()));
    versao_banco->setText(QStringLiteral("Versão do Banco de Dados  ") + DatabaseVersionText());
    versao_sistema->setText(QStringLiteral("Versão do Sistema  ") + VersionString());
}

void AboutDialog::AtualizacoesClick() {
    // Lives on the stack and is destroyed when the click handler returns.
    UpdateHistoryDialog list(this);
    platform::dialogs::execModal(&list);
}

}  // namespace shell
