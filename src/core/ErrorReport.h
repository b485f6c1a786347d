#pragma once
// The error report: when a statement of a screen fails, the report tells the
// user that the record cannot be processed, collects what support needs,
// writes the error to the trace log and mails the report with the day's
// trace log to the support mailbox.

#include <QDialog>
#include <QString>
#include <QStringList>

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
// its window shown when asked. Two failures are told in plain words instead,
// without a report:
// - the record was being changed by another workstation at that moment (an
//   update conflict or a lock conflict): the user is asked to try again;
// - inside an ErrorScope, a failure after the connection to the database
//   was found lost and reported once is only traced.
// A scope's first failure of a lost connection is followed by the offer to
// connect again (OfferReconnect); the action ends all the same.
void ReportError(QWidget* owner, const QString& frame, const QString& lastSql, const QString& errorMessage,
                 bool showWindow = true);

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
// held is let go), tells the user and calls the data module's
// onReconnected. A failed attachment is shown. True when the connection
// works afterwards (also when it worked already). One offer at a time: asked
// again while the question is open, it returns false at once.
bool OfferReconnect(QWidget* owner = nullptr);
// The question of the offer.
QString ReconnectQuestion();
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
