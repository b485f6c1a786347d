#pragma once
// Sending e-mail through an SMTP server (libcurl): a message with a plain
// and an HTML body, copies and attachments, built as MIME here and submitted
// with authentication when the server offers it.
//
// Header values come from what users type: a value with a line break is
// refused (it would add headers), names and subjects outside ASCII travel as
// encoded words (RFC 2047), attachment names outside ASCII as RFC 2231
// parameters (with encoded words in Content-Type's name for older readers).
// Header lines are folded to 78 columns where the words allow. A password
// travels only inside TLS unless plain authentication is explicitly allowed.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::mail {

struct Attachment {
    QString path;  // file to attach
    QString name;  // name shown to the recipient; the file's name when empty
};

struct Message {
    QString fromAddress;
    QString fromName;
    // Addresses as "x@y" or "Name <x@y>".
    QString replyTo;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString textBody;  // plain alternative; may be empty
    QString htmlBody;  // may be empty
    QList<Attachment> attachments;
    // An iCalendar object (RFC 5545) travelling with the letter: a meeting
    // invitation goes as a third alternative of the body ("text/calendar;
    // method=..." for the calendar programs that take the meeting in one
    // click) and as the attachment calendarName for those that open files.
    QByteArray calendar;
    QString calendarMethod = QStringLiteral("REQUEST");
    QString calendarName = QStringLiteral("convite.ics");
    bool readReceipt = false;
};

enum class Security {
    None,               // plain connection
    StartTlsIfOffered,  // STARTTLS when the server offers it
    StartTls,           // STARTTLS required
    Tls,                // TLS from the start (smtps)
};

struct Server {
    QString host;
    int port = 587;
    QString user;
    QString password;  // empty: no authentication
    // With a password, StartTlsIfOffered and None still require TLS (STARTTLS)
    // unless allowPlainAuthentication is set (a local relay without TLS).
    Security security = Security::StartTlsIfOffered;
    bool allowPlainAuthentication = false;
    bool loginAuthentication = false;  // AUTH LOGIN instead of the best mechanism offered
    QString caFile;                    // certificates trusted instead of the system's; empty: the system's
    // Time-outs of one attempt. A message of 25 MB takes minutes over a slow
    // line: nothing ends an attempt that is still moving unless
    // totalTimeoutMs asks for it.
    // - connectTimeoutMs: reaching the server and everything before the
    //   message (greeting, STARTTLS and its handshake, login).
    // - stallTimeoutMs: the longest time the message may stand still on its
    //   way (no byte sent, the server's answer to it not come), and the
    //   longest wait for the server's answer to each command (in whole
    //   seconds, rounded up). 0: libcurl's own waits (two minutes for each
    //   answer, no limit while the message stands still).
    // - totalTimeoutMs: the whole attempt at most this long; 0: no limit.
    int connectTimeoutMs = 10000;
    int stallTimeoutMs = 60000;
    int totalTimeoutMs = 0;
    int attempts = 1;  // attempts in all; a failed one is repeated from the start
};

// What stopped a message, in the terms a user can act on.
enum class Failure {
    None,
    Message,            // refused before any connection (an address, a header, an attachment file)
    HostNotFound,       // the server's name is unknown
    Unreachable,        // no connection (refused, no route, no answer to the connection)
    NoAnswer,           // connected, then the server stopped answering (or the message stood still)
    NotMailServer,      // what answered is not an SMTP server (another service on that port)
    SecureUnavailable,  // the password would have travelled without TLS
    SecureFailed,       // the TLS handshake failed (TLS against a plain port, no common protocol)
    Certificate,        // the server's certificate was refused
    LoginRequired,      // the server takes mail only after a login, and none is set
    LoginRefused,       // the user name or the password was refused
    SenderRefused,      // the sender address was refused
    RecipientRefused,   // a recipient was refused (the server's answer quoted)
    TooLarge,           // the message is larger than the server takes
    MessageRefused,     // the message itself was refused after it was sent
    TryLater,           // a temporary refusal (4xx)
    Other,
};

struct Result {
    bool ok = false;
    Failure failure = Failure::None;
    // What went wrong, in Portuguese words a user can act on (what to check,
    // the server's own answer quoted where it refused something).
    QString reason;
    // The technical account: libcurl's text and the server's last answer.
    QString detail;
    // reason and detail together, as the trace log keeps them.
    QString error;
    // The server's message size limit (EHLO SIZE) when it gave one; 0 otherwise.
    qint64 sizeLimit = 0;
    // The size of the message as it travels (headers and encoded attachments).
    qint64 messageBytes = 0;
};

// The message as it travels (headers and body, CR LF line ends). A header
// value with a line break, an address that cannot travel, or an attachment
// file that cannot be read make the result empty and set error.
QByteArray buildMime(const Message& m, QString* error = nullptr,
                     const QDateTime& date = QDateTime::currentDateTime());

// Called while the message travels with the bytes handed to the connection so
// far and the message's whole size (the encoded message, larger than the
// attachments). Each attempt starts with (0, total); the last call of an
// attempt that got the message out has sent == total. It runs on the sending
// thread, many times for a large message: hand the numbers over to the
// user-interface thread (a queued call) rather than touching widgets.
using Progress = std::function<void(qint64 sent, qint64 total)>;

// Submits the message. Blocks until the server accepted it or the last
// attempt failed; safe to call off the user-interface thread. A refusal that
// another attempt cannot change (a login, an address, the size, a
// certificate: a permanent answer of the server) ends the attempts.
Result send(const Server& server, const Message& message, const Progress& progress = {});

// Splits a list of addresses typed with commas, semicolons or blanks between
// them; a named address ("Diretoria <diretoria@x.org>") stays whole.
QStringList splitAddresses(const QString& text);

// Whether one address (bare or named) has the form of a mailbox, name@domain,
// and can travel.
bool isMailAddress(const QString& text);

}  // namespace platform::mail
