#pragma once
// A real SMTP server for the tests (tests/support/smtp_server.py on Debian's
// aiosmtpd), on a free port of the loopback, and a reader of the messages it
// received.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing {

// One MIME part (or the whole message) with its headers and decoded body.
struct MailPart {
    QList<QPair<QString, QString>> headers;
    QByteArray body;  // decoded (base64 / quoted-printable), not yet charset-decoded
    QList<MailPart> parts;
    QString header(const QString& name) const;  // encoded words decoded
    QString contentType() const;                // "text/html", lower case
    QString fileName() const;                   // attachment's name, decoded
    // Depth-first: the first part of this type, or nullptr.
    const MailPart* find(const QString& type) const;
    QList<const MailPart*> attachments() const;
    QString text() const { return QString::fromUtf8(body); }
};

MailPart parseMail(const QByteArray& raw);

// A raw message as Python's email package reads it (email.policy.default),
// the independent reader: the script sees the message as `m` (email, hashlib,
// json and sys imported) and prints one JSON object. Empty on a failure.
QJsonObject readWithPython(const QByteArray& raw, const QString& script);

class MailServer {
public:
    enum class Tls {
        None,      // plain connection only
        StartTls,  // offers STARTTLS and takes logins only inside it
        Implicit,  // TLS from the start (as on port 465)
    };
    // A slow or broken server, for time-outs, progress and new attempts.
    struct Behaviour {
        qint64 bytesPerSecond = 0;   // reads at most this many bytes a second (a slow line); 0: no limit
        int replyDelayMs = 0;        // waits this long before each reply
        qint64 dropFirstAfter = -1;  // cuts the first connection that has sent more than this many bytes
        qint64 stallAfter = -1;      // stops reading a connection after this many bytes, never answers again
        bool mute = false;           // accepts connections and never answers, not even the greeting
        bool silentAfterData = false;        // takes the whole message and never answers it (nothing stored)
        qint64 dataSizeLimit = 0;            // the largest message taken (EHLO SIZE); 0: 100,000,000 bytes
        QStringList refusedRecipients = {};  // refused at RCPT with 550 and the server's own words
    };
    // With a user, the server requires that login and password. With TLS the
    // server has a self-signed certificate, trusted through caFile().
    explicit MailServer(const QString& user = QString(), const QString& password = QString(),
                        Tls tls = Tls::None);
    explicit MailServer(const Behaviour& behaviour, const QString& user = QString(),
                        const QString& password = QString(), Tls tls = Tls::None);
    ~MailServer();
    bool ok() const { return ready_; }
    int port() const { return port_; }
    QString caFile() const;
    // Every login attempt (JSON lines: mechanism, login, ok, tls), the password never noted.
    QStringList authAttempts() const;
    // The raw messages received so far, oldest first.
    QList<QByteArray> messages() const;
    // The envelopes (JSON lines: from, rcpt, login).
    QStringList envelopes() const;
    // Waits until count messages arrived.
    bool waitForMessages(int count, int ms = 10000) const;
    // The connections the server has taken so far, and how many of them have ended.
    int connectionsTaken() const;
    int connectionsEnded() const;

    // Shows that what a program sent has all been handled, for a test that
    // checks what did NOT arrive: once the program's send has returned (or
    // its screen is no longer sending), a message of the test's own is sent
    // in a session of its own, and the call waits until the server has
    // stored it and every session it took has ended. The server takes
    // connections in the order they come, so by then whatever the program
    // sent before is in (or was refused): what has not arrived will not.
    // The probe is left out of messages(), envelopes() and authAttempts().
    // False on a time-out; not for a server that never answers or stalls.
    bool probe(int ms = 15000);

private:
    QStringList sessionEvents() const;

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool ready_ = false;
    QString user_;
    QString password_;
    Tls tls_ = Tls::None;
    int probes_ = 0;
};

// A port on the loopback where nothing listens.
int closedPort();

// A port on the loopback that takes no connection: it listens, but its queue
// of connections waiting to be accepted is full, so a new connection attempt
// neither succeeds nor is refused until the caller gives up.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    bool ok() const { return ok_; }
    int port() const { return port_; }

private:
    int listener_ = -1;
    QList<int> fillers_;
    int port_ = 0;
    bool ok_ = false;
};

}  // namespace testing
