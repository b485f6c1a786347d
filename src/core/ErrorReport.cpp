/*
 * Builds the support report for a failed statement and keeps lost connections and concurrent
 * changes out of it. ReportError is the entry point. A concurrent change gets a plain warning, and
 * a lost connection goes to HandleLostConnection. Any other failure fills an ErrorReport through
 * Tela, which traces the error, shows a message box and mails the report before the caller may
 * show the window. The lost-connection path shares file-level flags: g_offerOpen allows one
 * reconnect question at a time, g_toldInAction tells the loss once per user action, and the
 * ErrorScope depth decides how long ConnectionLostInScope stays true.
 */
#include "core/ErrorReport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DataModule.h"
#include "core/DbUpdate.h"
#include "core/InstallationKey.h"
#include "core/MainValues.h"
#include "core/SessionUser.h"
#include "core/TraceLog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/Secrets.h"
#include "platform/text/ColorNames.h"

namespace core {

namespace {

// Pads the caption to 17 characters so every value starts after 20 characters in the monospaced
// memo; "Sistema" (7 characters) gets 10 spaces before ": ".
QString label(const QString& text) {
    return QLatin1Char(' ') + text.leftJustified(17) + QStringLiteral(": ");
}

// A space and 65 dashes, the rule between groups of the report.
QString separator() {
    return QLatin1Char(' ') + QString(65, QLatin1Char('-'));
}

}  // namespace

// The configuration file is loaded again on each call. A missing, non-numeric or non-positive
// SMTP_PORT keeps the default 587, so "abc" and "0" both give 587. A password that RevealSecret
// cannot open becomes empty. AUTENTICACAO_SEM_TLS counts only as "S" after trimming and
// upper-casing: " s " is true and "SIM" is false.
SupportMailbox supportMailbox() {
    const platform::ini::IniFile ini = platform::ini::IniFile::load(configFilePath());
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

// The memo is read-only and unwrapped, in a monospaced font so the padded captions line up. The
// send button mails again whatever lines Tela stored and ignores the result, because sendMail
// traces its own failures.
ErrorReport::ErrorReport(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogErro"));
    platform::dialogs::frameWindow(this, 8, Qt::black, Qt::white);
    resize(640, 480);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->addWidget(platform::dialogs::titleBand(this, QStringLiteral("Registro não pode ser processado"),
                                                platform::text::fromValue(platform::dialogs::kOrangeRed)));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    memo_->setFont(mono);
    lay->addWidget(memo_, 1);
    auto* send =
        platform::dialogs::button(this, QStringLiteral("btEnviar"), QStringLiteral("Enviar por E-Mail"));
    auto* close = platform::dialogs::button(this, QStringLiteral("btFechar"), QStringLiteral("Fechar"));
    platform::dialogs::addButtonRow(lay, {send, close});
    connect(send, &QPushButton::clicked, this, [this] { sendMail(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void ErrorReport::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    platform::dialogs::centreOnMainWindow(this);
}

// The error is traced before any other step runs. The caption falls back to the main caption plus
// the version string only when MainValues has none. lines_ is replaced whole, and lastSql and
// errorMessage each stay one entry even when they span several lines. The mail goes out after the
// message call returns and before ReportError shows the window.
void ErrorReport::Tela(const QString& frame, const QString& lastSql, const QString& errorMessage) {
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
        label(QStringLiteral("Empresa")) + sessionUser().company + QStringLiteral(" - ") + v.panel(2),
        label(QStringLiteral("Horario")) + when.date().toString(shortDateFormat()) + QStringLiteral(" - ") +
            when.time().toString(longTimeFormat()),
        label(QStringLiteral("Usuario")) + sessionUser().login,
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
    platform::dialogs::message(
        QStringLiteral("Ocorreu um erro e seu registro não pode ser processado.\nContate com suporte."),
        QString(), platform::dialogs::Icon::Error, platform::dialogs::Ok);
    sendMail();
}

// Settings are read again on each call. The body holds at most the first 20 entries of lines_,
// each HTML-escaped. Of the 21 lines Tela builds, the trailing blank one falls outside the 20, and
// the closing " <BR>" ends the body instead. No recipient is added when DESTINATARIO is empty. A
// failed send is only traced and returns false, and nothing is shown to the user.
bool ErrorReport::sendMail() {
    const SupportMailbox box = supportMailbox();
    platform::mail::Message m;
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
    m.attachments << platform::mail::Attachment{traceFilePath(), QString()};
    platform::mail::Server server;
    server.host = box.host;
    server.port = box.port;
    server.user = box.address;
    server.password = box.password;
    server.loginAuthentication = true;
    // The password travels inside TLS: STARTTLS, or TLS from the start on port 465.
    server.security =
        box.port == 465 ? platform::mail::Security::Tls : platform::mail::Security::StartTlsIfOffered;
    // Authentication without TLS is allowed only when AUTENTICACAO_SEM_TLS=S.
    server.allowPlainAuthentication = box.plainAuthentication;
    server.connectTimeoutMs = 10000;
    const platform::mail::Result r = platform::mail::send(server, m);
    if (!r.ok) WriteTrace(QStringLiteral("Erro ao enviar E-Mail:\r\n") + r.error);
    return r.ok;
}

namespace {

// Depth of live ErrorScope objects; g_lostInScope is cleared only when this depth returns to zero.
int g_scopeDepth = 0;
bool g_lostInScope = false;
// True while askToReconnect's question loop runs. While it is set, new offers return false, and
// HandleLostConnection and NewUserAction leave the per-action flag alone.
bool g_offerOpen = false;
// The last attempt to attach again failed: the connection stays closed and lost.
bool g_reattachFailed = false;
// A lost connection was told to the user in the action running now; ends
// when control is back in the event loop.
bool g_toldInAction = false;

// The reset is posted as a queued call, so it runs only once control is back in the event loop,
// and later failures of the same action still see the flag set. Without an application object it
// clears at once.
void endOfAction() {
    if (!g_toldInAction) return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { g_toldInAction = false; }, Qt::QueuedConnection);
    else
        g_toldInAction = false;
}

QString serverOf(const DataModule* dm) {
    return dm ? dm->settings().ipServidor : QString();
}

// The question, asked until the user declines or the connection is made again.
bool askToReconnect(QWidget* owner, QString question) {
    // The flag is set here and cleared by the scope guard on every return or exception, so a call
    // made while the question is open returns false at once.
    DataModule* dm = DataModule::instance();
    if (!dm || g_offerOpen) return false;
    g_offerOpen = true;
    const auto closed = qScopeGuard([] { g_offerOpen = false; });
    WriteTrace(QStringLiteral("Conexão com o banco de dados perdida"));
    // Each pass asks the current question, and a refusal returns false. A failed reopen sets
    // g_reattachFailed, which ConnectionLost reports while the connection stays closed. It also
    // replaces the question with one carrying the reason in plain words and asks again. Only a
    // successful reopen returns true.
    for (;;) {
        if (!platform::dialogs::confirm(question, QStringLiteral("Confirmação"), owner)) {
            WriteTrace(QStringLiteral("Nova conexão recusada pelo usuário"));
            return false;
        }
        WriteTrace(QStringLiteral("Conectando novamente ao banco de dados"));
        try {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The guard restores the cursor when the try block ends, before the catch block asks
            // again, so the wait cursor is not left over the next question.
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            dm->connection.reopen(dm->responseDeadlineMs());
        } catch (const platform::db::Error& e) {
            g_reattachFailed = true;
            WriteTrace(QStringLiteral("Erro na conexão com o banco de dados"));
            WriteTraceValue(QStringLiteral("Motivo"), e.message().simplified());
            question = ReconnectFailedQuestion(PlainConnectionFailure(e, serverOf(dm)));
            continue;
        }
        // onReconnected runs before the user is told, so it has finished by the time the message
        // appears.
        g_reattachFailed = false;
        WriteTrace(QStringLiteral("Conexão com o banco de dados restabelecida"));
        if (dm->onReconnected) dm->onReconnected();
        platform::dialogs::information(QStringLiteral("A conexão com o banco de dados foi restabelecida."),
                                       QString(), owner);
        return true;
    }
}

}  // namespace

ErrorScope::ErrorScope() {
    ++g_scopeDepth;
}

// Only the outermost scope clears the mark, so a loss met in an inner scope stays visible to the
// enclosing action.
ErrorScope::~ErrorScope() {
    if (--g_scopeDepth == 0) g_lostInScope = false;
}

bool ConnectionLostInScope() {
    return g_scopeDepth > 0 && g_lostInScope;
}

// Case-insensitive substring tests on the server message, so "DEADLOCK" also matches.
bool IsConcurrentChange(const QString& errorMessage) {
    return errorMessage.contains(QLatin1String("update conflicts with concurrent update"),
                                 Qt::CaseInsensitive) ||
           errorMessage.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
           errorMessage.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

QString ConcurrentChangeMessage() {
    return QStringLiteral(
        "Outra estação de trabalho está salvando este registro neste momento.\n"
        "Nada foi gravado. Aguarde alguns instantes e tente novamente.");
}

// A closed connection counts as lost only after an attempt to attach again has failed. Otherwise
// it gives false.
bool ConnectionLost() {
    DataModule* dm = DataModule::instance();
    if (!dm) return false;
    if (!dm->connection.isOpen()) return g_reattachFailed;
    return !dm->connection.alive();
}

QString ReconnectQuestion() {
    return QStringLiteral(
        "A conexão com o banco de dados foi perdida: a rede ou o servidor do banco de dados não está "
        "respondendo.\nO que estava sendo feito não foi concluído.\n\nDeseja conectar novamente?");
}

QString NoAnswerQuestion(int seconds) {
    return QStringLiteral(
               "O servidor do banco de dados não respondeu em %1 segundos: a rede ou o servidor pode "
               "estar fora do ar.\n\nDeseja conectar novamente?")
        .arg(seconds);
}

QString ReconnectFailedQuestion(const QString& plainReason) {
    return QStringLiteral(
               "Não foi possível conectar novamente ao banco de dados: %1.\n"
               "Verifique se o servidor está ligado e se a rede deste computador funciona.\n\n"
               "Deseja tentar novamente?")
        .arg(plainReason);
}

QString InterruptedWorkMessage() {
    return QStringLiteral(
        "A conexão com o banco de dados foi refeita enquanto esta operação estava em andamento.\n"
        "Ela não foi concluída: faça-a novamente.");
}

bool ReconnectOfferOpen() {
    return g_offerOpen;
}

// Unlike askToReconnect, this returns true at once when the connection still works. While a
// question is open it returns false, even if the connection works.
bool OfferReconnect(QWidget* owner) {
    DataModule* dm = DataModule::instance();
    if (!dm || g_offerOpen) return false;
    if (!ConnectionLost()) return true;
    return askToReconnect(owner, ReconnectQuestion());
}

// While the question is open the flag is left set, so the action that opened the question still
// counts as told.
void NewUserAction() {
    if (!g_offerOpen) g_toldInAction = false;
}

// Looks the message up among the errors just raised. A message not found there gives false.
bool IsConnectionLostError(const QString& errorMessage) {
    const std::optional<platform::db::Error> e = platform::db::recentError(errorMessage);
    return e && e->connectionLost();
}

bool HandleLostConnection(QWidget* owner, const QString& frame, const platform::db::Error& error) {
    if (!error.connectionLost()) return false;
    // Tracing and the scope mark happen for every lost-connection error, even when nothing is
    // shown.
    WriteTrace(frame + QStringLiteral(": ") + error.message());
    if (g_scopeDepth > 0) g_lostInScope = true;
    // Told once per action, and never while the question is open.
    if (g_toldInAction || g_offerOpen) return true;
    // The flag is set before any dialog, so failures met while the warning or question is up are
    // only traced. The result is true whatever the user answers.
    g_toldInAction = true;
    DataModule* dm = DataModule::instance();
    if (error.hasCode(platform::db::kConnectionReplaced) && dm && dm->connection.isOpen()) {
        // The connection works again: the work that ran on the old one is undone.
        platform::dialogs::warning(InterruptedWorkMessage(), QStringLiteral("ATENÇÃO"), owner);
    } else if (error.hasCode(platform::db::kNoAnswer)) {
        // The deadline is rounded up to whole seconds: 4500 ms gives (4500 + 999) / 1000 = 5.
        askToReconnect(owner, NoAnswerQuestion(dm ? (dm->responseDeadlineMs() + 999) / 1000 : 0));
    } else {
        askToReconnect(owner, ReconnectQuestion());
    }
    endOfAction();
    return true;
}

bool HandleLostConnection(QWidget* owner, const QString& frame, const QString& errorMessage) {
    const std::optional<platform::db::Error> e = platform::db::recentError(errorMessage);
    return e && HandleLostConnection(owner, frame, *e);
}

void ReportError(QWidget* owner, const QString& frame, const QString& lastSql, const QString& errorMessage,
                 bool showWindow) {
    // A concurrent change is recognised by its text before any lookup, so it never reaches the
    // lost-connection path, the report or the mail.
    if (IsConcurrentChange(errorMessage)) {
        WriteTrace(frame + QStringLiteral(": ") + errorMessage);
        platform::dialogs::warning(ConcurrentChangeMessage(), QStringLiteral("ATENÇÃO"), owner);
        return;
    }
    const std::optional<platform::db::Error> error = platform::db::recentError(errorMessage);
    if (error && HandleLostConnection(owner, frame, *error)) return;
    // The statement that failed, as the error carries it.
    const QString statement = error && !error->statement().isEmpty() ? error->statement() : lastSql;
    // Tela shows the message box and sends the mail whether or not showWindow is set. With
    // showWindow false the window itself is never shown.
    ErrorReport report(owner);
    report.Tela(frame, statement, errorMessage);
    if (showWindow) platform::dialogs::execModal(&report);
}

}  // namespace core
