#include "core/SplashScreen.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DbUpdate.h"
#include "core/Termination.h"
#include "core/TraceLog.h"
#include "platform/dialogs/Widgets.h"

namespace core {

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("OUT0001"));
    setFixedSize(498, 296);
    sistema = new QLabel(this);
    sistema->setObjectName(QStringLiteral("sistema"));
    sistema->setGeometry(20, 40, 460, 60);
    sistema->setStyleSheet(QStringLiteral("color: white; font-size: 36px; font-weight: bold;"));
    auto* shadow = new QGraphicsDropShadowEffect(sistema);
    shadow->setColor(QColor(0, 0, 160));
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(2);
    sistema->setGraphicsEffect(shadow);
    descr_sistema = new QLabel(this);
    descr_sistema->setObjectName(QStringLiteral("descr_sistema"));
    descr_sistema->setGeometry(24, 100, 460, 24);
    descr_sistema->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 15px; font-weight: bold;"));
    auto makeInfo = [this](const char* name, int y) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(20, y, 458, 20);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("color: white;"));
        return l;
    };
    versao = makeInfo("versao", 216);
    versao_banco = makeInfo("versao_banco", 238);
    versao_sistema = makeInfo("versao_sistema", 260);
    // Says why the start takes longer: another workstation is updating the database.
    situacao = new QLabel(this);
    situacao->setObjectName(QStringLiteral("situacao"));
    situacao->setGeometry(20, 180, 458, 24);
    situacao->setAlignment(Qt::AlignCenter);
    situacao->setStyleSheet(QStringLiteral("color: #FFF3B0; font-weight: bold;"));
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x10, 0x2A, 0x6B));
    g.setColorAt(1, QColor(0x3A, 0x7B, 0xD5));
    p.fillRect(rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    for (int i = 0; i < 6; ++i) p.drawLine(0, 150 + i * 9, width(), 130 + i * 12);
}

void SplashScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    platform::dialogs::centreOnScreen(this);
}

void SplashScreen::FormShow() {
    WriteTrace(QStringLiteral("Entrando no Splash.."));
    useDayFirstDates();
    sistema->setText(systemName());
    QString description = applicationTitle();
    description.remove(systemName()).remove(QStringLiteral(" - "));
    descr_sistema->setText(description);
    versao->setText(QStringLiteral("Data do Executável  ") +
                    executableDate().date().toString(shortDateFormat()));
    repaint();

    AtualizaBanco(systemName(), this, [this](const QString& status) {
        situacao->setText(status);
        repaint();
    });

    const QString text = DatabaseVersionText();
    WriteTraceValue(QStringLiteral("Versao Banco"), text);
    versao_banco->setText(QStringLiteral("Versão do Banco de Dados  ") + text);
    versao_sistema->setText(QStringLiteral("Versão do Sistema  ") + VersionString());
    repaint();
}

void SplashScreen::FormClose() {
    WriteTrace(QStringLiteral("Saindo no Splash.."));
    // The splash stays on screen, its work done, for the hold time; the
    // program waits meanwhile (a request to stop ends the wait).
    waitUnlessTerminated(holdMs_);
    hide();
}

}  // namespace core
