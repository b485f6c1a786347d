#pragma once
// The error report: when a statement of a screen fails, the report tells the
// user that the record cannot be processed, collects what support needs,
// writes the error to the trace log and mails the report with the day's
// trace log to the support mailbox.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "platform/db/FbDatabase.h"
#include "platform/mail/Smtp.h"

class QPlainTextEdit;

namespace core {

// The support mailbox: installation settings in section [SUPORTE] of
// QUENTARO.INI (SMTP_HOST, SMTP_PORT, EMAIL, SENHA protected like the
// database password, DESTINATARIO). The password travels only inside TLS
// (STARTTLS, or TLS from the start on port 465) unless AUTENTICACAO_SEM_TLS=S
// allows a local relay without TLS.
struct SupportMailbox {
    QString host;
    int port = 587;
    QString address;
    QString password;
    QString recipient;
    bool plainAuthentication = false;
};
SupportMailbox supportMailbox();

class ErrorReport : public QDialog {
    Q_OBJECT
public:
    explicit ErrorReport(QWidget* owner = nullptr);

    // Traces the error, reads the database version, fills the report, shows
    // the message box and mails the report.
    void Tela(const QString& frame, const QString& lastSql, const QString& errorMessage);

    QString reportText() const { return lines_.join(QLatin1Char('\n')); }
    const QStringList& reportLines() const { return lines_; }
    QPlainTextEdit* memo() const { return memo_; }

    // The report as mail; false when it could not be sent (the reason is traced).
    bool sendMail();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QStringList lines_;
    QPlainTextEdit* memo_;
};

// The pattern of every screen: the report built (message box and mail), and
// its window shown when asked; it names the statement that failed (the one
// the error carries, else lastSql). Two failures are told in plain words
// instead, without a report and without a mail:
// - the record was being changed by another workstation at that moment (an
//   update conflict or a lock conflict): the user is asked to try again;
// - the connection to the database is lost (told by the error's codes):
//   HandleLostConnection.
void ReportError(QWidget* owner, const QString& frame, const QString& lastSql, const QString& errorMessage,
                 bool showWindow = true);

// The one handling of a lost connection, whichever screen or timer met it:
// the failure is traced; once per user action (until control is back in
// the event loop) one plain message says that the connection was lost, with
// the offer to connect again (OfferReconnect's question); later failures of
// the same action are only traced. No error report, no mail. Inside an
// ErrorScope, ConnectionLostInScope() is true afterwards. True when the
// error told of a lost connection and was handled here; false, and nothing
// done, for any other failure.
bool HandleLostConnection(QWidget* owner, const QString& frame, const platform::db::Error& error);
// The same for an error known only by its message (found among the errors
// just raised, platform::db::recentError).
bool HandleLostConnection(QWidget* owner, const QString& frame, const QString& errorMessage);
// A new user action begins (a click, a key; the application object calls
// it): a lost connection met from now on is told again. Does nothing while
// the question is open.
void NewUserAction();
// Whether a failure known by its message told of a lost connection.
bool IsConnectionLostError(const QString& errorMessage);

// Whether a server's message tells of another transaction changing the same
// row at that moment ("update conflicts with concurrent update", "lock conflict").
bool IsConcurrentChange(const QString& errorMessage);
// The box shown for it.
QString ConcurrentChangeMessage();
// Whether the data module's connection to the database no longer works (asks
// the server); also after an attempt to attach again failed.
bool ConnectionLost();

// When the connection is lost: asks the user whether to connect again and,
// on Yes, attaches again with the same settings (what the old attachment
// held is let go), waiting for the server at most the installation's
// response time (the window is redrawn meanwhile), tells the user and calls
// the data module's onReconnected. An attachment that fails is told in
// plain words with the offer to try again. True when the connection works
// afterwards (also when it worked already). One offer at a time: asked
// again while the question is open, it returns false at once.
bool OfferReconnect(QWidget* owner = nullptr);
// The question of the offer.
QString ReconnectQuestion();
// The question when the server stopped answering (the keep-alive waited `seconds`).
QString NoAnswerQuestion(int seconds);
// The question after an attempt to connect again failed, with its reason in plain words.
QString ReconnectFailedQuestion(const QString& plainReason);
// What the user is told after a failure of a connection that has been made
// again meanwhile (the interrupted work is not done).
QString InterruptedWorkMessage();
// Whether the question is open now.
bool ReconnectOfferOpen();

// One user action that may meet many failures (a save of many keys, a
// screen refilling its lists). Once a failure inside it is found to be a lost
// connection, that one is reported and ConnectionLostInScope() is true until
// the outermost scope ends: the action ends there, and further failures are
// only traced. Scopes nest; a failure of its own (the connection working)
// is reported each time.
class ErrorScope {
public:
    ErrorScope();
    ~ErrorScope();
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;
};
bool ConnectionLostInScope();

}  // namespace core
