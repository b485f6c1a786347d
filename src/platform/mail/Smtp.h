#pragma once
// Sending e-mail through an SMTP server (libcurl): a message with a plain
// and an HTML body, copies and attachments, built as MIME here and submitted
// with authentication when the server offers it.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace mail {

struct Attachment {
    QString path;  // file to attach
    QString name;  // name shown to the recipient; the file's name when empty
};

struct Message {
    QString fromAddress;
    QString fromName;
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
    Security security = Security::StartTlsIfOffered;
    bool loginAuthentication = false;  // AUTH LOGIN instead of the best mechanism offered
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 120000;
    int attempts = 1;
};

struct Result {
    bool ok = false;
    QString error;
};

// The message as it travels (headers and body, CR LF line ends). Attachment
// files that cannot be read make the result empty and set error.
QByteArray buildMime(const Message& m, QString* error = nullptr,
                     const QDateTime& date = QDateTime::currentDateTime());

// Submits the message. Blocks until the server accepted it or the attempt failed.
Result send(const Server& server, const Message& message);

// Splits a list of addresses typed with commas or blanks between them.
QStringList splitAddresses(const QString& text);

}  // namespace mail
