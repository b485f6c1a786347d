#pragma once
// Sending e-mail through an SMTP server (libcurl): a message with a plain
// and an HTML body, copies and attachments, built as MIME here and submitted
// with authentication when the server offers it.
//
// Header values come from what users type: a value with a line break is
// refused (it would add headers), names and subjects outside ASCII travel as
// encoded words. A password travels only inside TLS unless plain
// authentication is explicitly allowed.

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
    QString password;
    // With a password, StartTlsIfOffered and None still require TLS (STARTTLS)
    // unless allowPlainAuthentication is set (a local relay without TLS).
    Security security = Security::StartTlsIfOffered;
    bool allowPlainAuthentication = false;
    bool loginAuthentication = false;  // AUTH LOGIN instead of the best mechanism offered
    QString caFile;                    // certificates trusted instead of the system's; empty: the system's
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 120000;
    int attempts = 1;
};

struct Result {
    bool ok = false;
    QString error;
};

// The message as it travels (headers and body, CR LF line ends). A header
// value with a line break, an address that cannot travel, or an attachment
// file that cannot be read make the result empty and set error.
QByteArray buildMime(const Message& m, QString* error = nullptr,
                     const QDateTime& date = QDateTime::currentDateTime());

// Called while the message travels with the bytes handed to the connection so
// far and the message's whole size; a new attempt starts again from zero. It
// runs on the sending thread.
using Progress = std::function<void(qint64 sent, qint64 total)>;

// Submits the message. Blocks until the server accepted it or the last
// attempt failed; safe to call off the user-interface thread.
Result send(const Server& server, const Message& message, const Progress& progress = {});

// Splits a list of addresses typed with commas or blanks between them.
QStringList splitAddresses(const QString& text);

}  // namespace platform::mail
