#include "TfrmLogErro.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppInfo.h"
#include "DataAccess.h"
#include "DbUpdate.h"
#include "InstallationKey.h"
#include "MainValues.h"
#include "TraceLog.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Widgets.h"
#include "ini/IniFile.h"
#include "secrets/Secrets.h"
#include "text/ColorNames.h"

namespace core {

namespace {

QString label(const QString& text) {
    return QLatin1Char(' ') + text.leftJustified(17) + QStringLiteral(": ");
}

QString separator() {
    return QLatin1Char(' ') + QString(65, QLatin1Char('-'));
}

}  // namespace

SupportMailbox supportMailbox() {
    const IniFile ini = IniFile::load(configFilePath());
    const QString section = QStringLiteral("SUPORTE");
    SupportMailbox m;
    m.host = ini.value(section, QStringLiteral("SMTP_HOST"));
    bool ok = false;
    const int port = ini.value(section, QStringLiteral("SMTP_PORT")).toInt(&ok);
    if (ok && port > 0) m.port = port;
    m.address = ini.value(section, QStringLiteral("EMAIL"));
    m.password = RevealSecret(ini.value(section, QStringLiteral("SENHA"))).value_or(QString());
    m.recipient = ini.value(section, QStringLiteral("DESTINATARIO"));
    m.plainAuthentication =
        ini.value(section, QStringLiteral("AUTENTICACAO_SEM_TLS")).trimmed().toUpper() == QLatin1String("S");
    return m;
}

TfrmLogErro::TfrmLogErro(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogErro"));
    dlg::frameWindow(this, 8, Qt::black, Qt::white);
    resize(640, 480);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->addWidget(dlg::titleBand(this, QStringLiteral("Registro não pode ser processado"),
                                  colors::fromValue(dlg::kOrangeRed)));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    memo_->setFont(mono);
    lay->addWidget(memo_, 1);
    auto* send = dlg::button(this, QStringLiteral("btEnviar"), QStringLiteral("Enviar por E-Mail"));
    auto* close = dlg::button(this, QStringLiteral("btFechar"), QStringLiteral("Fechar"));
    dlg::addButtonRow(lay, {send, close});
    connect(send, &QPushButton::clicked, this, [this] { sendMail(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmLogErro::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    dlg::centreOnMainWindow(this);
}

void TfrmLogErro::Tela(const QString& frame, const QString& lastSql, const QString& errorMessage) {
    WriteTrace(errorMessage);
    const QString version = DatabaseVersionText();
    const MainValues& v = mainValues();
    const QString caption =
        v.caption.isEmpty() ? mainCaption() + QStringLiteral(" - ") + VersionString() : v.caption;
    const QDateTime when = now();
    lines_ = QStringList{
        separator(),
        label(QStringLiteral("Sistema")) + caption,
        separator(),
        label(QStringLiteral("Frame")) + frame,
        label(QStringLiteral("Empresa")) + v.cod_empresa + QStringLiteral(" - ") + v.panel(2),
        label(QStringLiteral("Horario")) + when.date().toString(shortDateFormat()) + QStringLiteral(" - ") +
            when.time().toString(longTimeFormat()),
        label(QStringLiteral("Usuario")) + v.panel(0),
        separator(),
        label(QStringLiteral("Versao Banco")) + version,
        label(QStringLiteral("Nome Computador")) + ComputerName(),
        label(QStringLiteral("Nome Usuario")) + WindowsUserName(),
        separator(),
        QStringLiteral(" Ultimo SQL gerado:"),
        QStringLiteral(" "),
        QLatin1Char(' ') + lastSql,
        separator(),
        QStringLiteral(" Erro encontrado  :"),
        QStringLiteral(" "),
        QLatin1Char(' ') + errorMessage,
        separator(),
        QStringLiteral(" "),
    };
    memo_->setPlainText(reportText());
    dlg::message(
        QStringLiteral("Ocorreu um erro e seu registro não pode ser processado.\nContate com suporte."),
        QString(), dlg::Icon::Error, dlg::Ok);
    sendMail();
}

bool TfrmLogErro::sendMail() {
    const SupportMailbox box = supportMailbox();
    mail::Message m;
    m.subject = QStringLiteral("ERRO NO SISTEMA ") + systemName();
    QString html = QStringLiteral("<HTML><BODY>");
    // The statement and the server's message are text, not markup.
    for (int i = 0; i < 20 && i < lines_.size(); ++i)
        html += lines_[i].toHtmlEscaped() + QStringLiteral("<BR>");
    html += QStringLiteral(" <BR></BODY></HTML>");
    m.htmlBody = html;
    m.fromAddress = box.address;
    m.fromName = systemName();
    m.replyTo = box.address;
    if (!box.recipient.isEmpty()) m.to << box.recipient;
    m.attachments << mail::Attachment{traceFilePath(), QString()};
    mail::Server server;
    server.host = box.host;
    server.port = box.port;
    server.user = box.address;
    server.password = box.password;
    server.loginAuthentication = true;
    // The password travels inside TLS: STARTTLS, or TLS from the start on port 465.
    server.security = box.port == 465 ? mail::Security::Tls : mail::Security::StartTlsIfOffered;
    server.allowPlainAuthentication = box.plainAuthentication;
    server.connectTimeoutMs = 10000;
    const mail::Result r = mail::send(server, m);
    if (!r.ok) WriteTrace(QStringLiteral("Erro ao enviar E-Mail:\r\n") + r.error);
    return r.ok;
}

void ReportError(QWidget* owner, const QString& frame, const QString& lastSql, const QString& errorMessage,
                 bool showWindow) {
    TfrmLogErro report(owner);
    report.Tela(frame, lastSql, errorMessage);
    if (showWindow) dlg::execModal(&report);
}

}  // namespace core
