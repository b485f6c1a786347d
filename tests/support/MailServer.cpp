/*
 * Parses raw mail into a tree of MailPart, with folded headers joined, encoded words decoded,
 * multipart bodies split on their boundary and leaf bodies decoded from base64 or
 * quoted-printable, so tests can read what was sent. MailServer starts a Python SMTP script as a
 * child process on a port free a moment before, if asked with a self-signed certificate and faults
 * given by Behaviour, and counts it ready once the script prints READY. Received messages come
 * from the maildir's new folder, and the server's notes come from JSON-lines files. Both leave out
 * what probe sent, so the probe does not disturb the counts tests check. SilentListener keeps a
 * port whose queue is full, and readWithPython hands a raw message to Python's email package.
 */
#include "support/MailServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing {

namespace {

// Encoded words decoded; the blanks between two adjacent encoded words are
// not part of the text.
QString decodeWords(const QString& s) {
    // Group 1 is the charset, group 2 is B (base64) or Q, and group 3 is the encoded text, for
    // example "=?UTF-8?Q?a_b?=" gives "a b".
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    QString out;
    qsizetype last = 0;
    bool afterWord = false;
    auto it = word.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = s.mid(last, m.capturedStart() - last);
        // Blank text between two encoded words is dropped, so "=?UTF-8?Q?a?= =?UTF-8?Q?b?=" gives
        // "ab". Text before the first word, and text that is not blank, is kept.
        if (!(afterWord && between.trimmed().isEmpty())) out += between;
        QByteArray data = m.captured(3).toLatin1();
        const QByteArray decoded =
            m.captured(2).toUpper() == QLatin1String("B")
                ? QByteArray::fromBase64(data)
                : QByteArray::fromPercentEncoding(data.replace('=', '%').replace('_', ' '));
        // Only an iso-8859-1 charset is read as Latin-1; every other charset is read as UTF-8.
        out += m.captured(1).startsWith(QLatin1String("iso-8859-1"), Qt::CaseInsensitive)
                   ? QString::fromLatin1(decoded)
                   : QString::fromUtf8(decoded);
        last = m.capturedEnd();
        afterWord = true;
    }
    // The text after the last encoded word, or the whole string when there is none, is kept
    // unchanged.
    return out + s.mid(last);
}

// An "=" followed by a line break is a soft break and is removed. Otherwise "=XY" becomes one
// byte, and an "=" within the last two bytes is copied unchanged.
QByteArray decodeQuotedPrintable(const QByteArray& in) {
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            if (in[i + 1] == '\r' && in[i + 2] == '\n') {
                i += 2;
                continue;
            }
            const QByteArray hex = QByteArray::fromHex(in.mid(i + 1, 2));
            // When the two characters after "=" are not hex, nothing is appended, but both are
            // still skipped.
            if (!hex.isEmpty()) out.append(hex.at(0));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

// The parameters of a MIME header value ("type; a=b; c=\"d\""), names in
// lower case, quoted values unquoted.
QList<QPair<QString, QString>> params(const QString& header) {
    // Splits on ";" only outside double quotes. Inside quotes, a backslash and the character after
    // it are kept together, so an escaped quote does not end the quoting.
    QList<QPair<QString, QString>> out;
    QStringList pieces;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QChar c = header.at(i);
        if (quoted && c == QLatin1Char('\\') && i + 1 < header.size()) {
            current += c;
            current += header.at(++i);
            continue;
        }
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            pieces << current;
            current.clear();
            continue;
        }
        current += c;
    }
    pieces << current;
    for (const QString& piece : pieces) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Skips the leading type ("text/plain" has no "=") and any piece whose "=" comes first, so
        // no parameter has an empty name.
        if (eq <= 0) continue;
        QString value = piece.mid(eq + 1).trimmed();
        // Takes away the surrounding quotes and the backslash of each escape, so name="a\"b" gives
        // a"b.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
            QString plain;
            for (qsizetype i = 1; i + 1 < value.size(); ++i) {
                if (value.at(i) == QLatin1Char('\\') && i + 2 < value.size()) ++i;
                plain += value.at(i);
            }
            value = plain;
        }
        out.append({piece.left(eq).trimmed().toLower(), value});
    }
    return out;
}

// A parameter's value: plain (name="x"), or as RFC 2231 writes text outside
// ASCII (name*=UTF-8''%C3%A7, or in sections name*0*=, name*1*=, ...).
QString param(const QString& header, const QString& name) {
    const QString key = name.toLower();
    QString plain;
    // The map is ordered by section number, so the sections are joined in the order they are
    // numbered, whatever order they came in.
    QMap<int, QPair<bool, QString>> sections;  // number -> (percent-encoded, text)
    for (const auto& [attribute, value] : params(header)) {
        if (attribute == key) {
            plain = value;
        } else if (attribute == key + QLatin1Char('*')) {
            // A single "name*=" is one percent-encoded value that carries its charset, kept as
            // section 0.
            sections.insert(0, {true, value});
        } else if (attribute.startsWith(key + QLatin1Char('*'))) {
            // For "filename*1*" the rest is "1*", which is encoded section 1; for "filename*0" the
            // rest is "0", which is plain section 0.
            QString rest = attribute.mid(key.size() + 1);
            const bool encoded = rest.endsWith(QLatin1Char('*'));
            if (encoded) rest.chop(1);
            bool ok = false;
            const int n = rest.toInt(&ok);
            if (ok) sections.insert(n, {encoded, value});
        }
    }
    if (sections.isEmpty()) return plain;
    QByteArray bytes;
    QString charset;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        QString text = it.value().second;
        // Only an encoded section 0 carries "charset'language'text". For "UTF-8''%C3%A7" the
        // charset is UTF-8 and the text is the part after the second quote.
        if (it.key() == 0 && it.value().first) {
            charset = text.section(QLatin1Char('\''), 0, 0);
            text = text.section(QLatin1Char('\''), 2, -1);
        }
        // Plain sections add their UTF-8 bytes; encoded ones add their percent-decoded bytes.
        bytes += it.value().first ? QByteArray::fromPercentEncoding(text.toLatin1()) : text.toUtf8();
    }
    // Any charset other than iso-8859-1, including none, is read as UTF-8.
    return charset.compare(QLatin1String("iso-8859-1"), Qt::CaseInsensitive) == 0 ? QString::fromLatin1(bytes)
                                                                                  : QString::fromUtf8(bytes);
}

}  // namespace

// The first header of that name wins, and a missing header gives an empty string.
QString MailPart::header(const QString& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return decodeWords(h.second);
    return QString();
}

QString MailPart::contentType() const {
    // Only the type before the first ";" is kept, in lower case. A part without Content-Type
    // counts as text/plain.
    QString t = header(QStringLiteral("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return t.isEmpty() ? QStringLiteral("text/plain") : t;
}

QString MailPart::fileName() const {
    // The Content-Disposition filename comes first; Content-Type's name is used only when that is
    // empty.
    QString n = param(header(QStringLiteral("Content-Disposition")), QStringLiteral("filename"));
    if (n.isEmpty()) n = param(header(QStringLiteral("Content-Type")), QStringLiteral("name"));
    return n;
}

const MailPart* MailPart::find(const QString& type) const {
    // A match must be a leaf and not an attachment. The search goes depth first, so the first
    // matching leaf in order is returned.
    if (parts.isEmpty() && contentType() == type &&
        !header(QStringLiteral("Content-Disposition")).startsWith(QLatin1String("attachment")))
        return this;
    for (const MailPart& p : parts)
        if (const MailPart* f = p.find(type)) return f;
    return nullptr;
}

QList<const MailPart*> MailPart::attachments() const {
    QList<const MailPart*> out;
    // Collects this part and every attachment below it, in the order the parts appear.
    if (header(QStringLiteral("Content-Disposition")).startsWith(QLatin1String("attachment"))) out << this;
    for (const MailPart& p : parts) out += p.attachments();
    return out;
}

MailPart parseMail(const QByteArray& rawIn) {
    QByteArray raw = rawIn;
    // CRLF becomes LF first, so the header block ends at the first "\n\n". A message without one
    // is all header with an empty body.
    raw.replace("\r\n", "\n");
    MailPart part;
    const qsizetype split = raw.indexOf("\n\n");
    const QByteArray head = split < 0 ? raw : raw.left(split);
    QByteArray body = split < 0 ? QByteArray() : raw.mid(split + 2);
    for (const QByteArray& line : head.split('\n')) {
        // A line starting with a blank continues the previous header; its leading blank is kept. A
        // continuation line before any header is dropped.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !part.headers.isEmpty()) {
            // Unfolding takes away the line break only.
            part.headers.last().second += QString::fromUtf8(line);
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are ignored.
        if (colon > 0)
            part.headers.append(
                {QString::fromUtf8(line.left(colon)), QString::fromUtf8(line.mid(colon + 1).trimmed())});
    }
    const QString type = part.header(QStringLiteral("Content-Type"));
    if (type.startsWith(QLatin1String("multipart/"), Qt::CaseInsensitive)) {
        // Every boundary line starts with "--" and the boundary, and the closing one also ends in
        // "--".
        const QByteArray boundary = "--" + param(type, QStringLiteral("boundary")).toLatin1();
        QList<QByteArray> chunks = body.split('\n');
        QByteArray current;
        bool inside = false;
        for (const QByteArray& l : chunks) {
            if (l.startsWith(boundary)) {
                // Each chunk between two boundaries is parsed as a message of its own. The
                // preamble and the text after the closing boundary are dropped because inside is
                // false there.
                if (inside) part.parts.append(parseMail(current));
                current.clear();
                inside = !l.startsWith(boundary + "--");
                continue;
            }
            if (inside) current += l + "\n";
        }
        // A multipart part keeps only its sub-parts; its body stays empty.
        return part;
    }
    const QString enc = part.header(QStringLiteral("Content-Transfer-Encoding")).toLower();
    // Any other transfer encoding, or none, leaves the body as it is.
    if (enc == QLatin1String("base64"))
        part.body = QByteArray::fromBase64(body);
    else if (enc == QLatin1String("quoted-printable"))
        part.body = decodeQuotedPrintable(body);
    else
        part.body = body;
    return part;
}

// Asks for port 0 to get a free port, then lets it go. The port is free only at that moment, and
// another process could take it before the caller does.
int closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

// On any socket failure the constructor returns early with ok_ false.
SilentListener::SilentListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binds to port 0 with a backlog of 0, then reads the port the system chose back into a.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
    // Fill the queue: connections that complete are never accepted; once one
    // hangs in its handshake, the queue is full.
    for (int i = 0; i < 8; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) return;
        fillers_ << s;
        ::fcntl(s, F_SETFL, O_NONBLOCK);
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{s, POLLOUT, 0};
        if (::poll(&p, 1, 300) == 0) {
            ok_ = true;
            return;
        }
    }
}

// Closes the queued connections before the listener.
SilentListener::~SilentListener() {
    for (int s : fillers_) ::close(s);
    if (listener_ >= 0) ::close(listener_);
}

// Uses a default Behaviour, with no faults added.
MailServer::MailServer(const QString& user, const QString& password, Tls tls)
    : MailServer(Behaviour(), user, password, tls) {}

MailServer::MailServer(const Behaviour& behaviour, const QString& user, const QString& password, Tls tls)
    : user_(user), password_(password), tls_(tls) {
    // The port is chosen before the script starts and is passed to it with --port.
    port_ = closedPort();
    QStringList args{QStringLiteral(SMTP_SERVER_SCRIPT), QStringLiteral("--port"), QString::number(port_),
                     QStringLiteral("--maildir"), dir_.path()};
    // Login is demanded only when a user is given.
    if (!user.isEmpty()) args << QStringLiteral("--user") << user << QStringLiteral("--password") << password;
    if (tls != Tls::None) {
        // A self-signed certificate for this server alone.
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                       QDir(dir_.path()).filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                       caFile(), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
        // If the certificate cannot be made, the constructor returns before starting the script,
        // so ready_ stays false.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return;
        args << QStringLiteral("--tls-cert") << caFile() << QStringLiteral("--tls-key")
             << QDir(dir_.path()).filePath(QStringLiteral("key.pem"));
        // Implicit means TLS from the first byte; otherwise the script is given only the
        // certificate and key.
        if (tls == Tls::Implicit) args << QStringLiteral("--implicit-tls");
    }
    if (behaviour.bytesPerSecond > 0)
        args << QStringLiteral("--bytes-per-second") << QString::number(behaviour.bytesPerSecond);
    if (behaviour.replyDelayMs > 0)
        args << QStringLiteral("--reply-delay-ms") << QString::number(behaviour.replyDelayMs);
    // dropFirstAfter and stallAfter are passed when 0 or more, so 0 is a real setting; the numeric
    // options above are passed only when above 0.
    if (behaviour.dropFirstAfter >= 0)
        args << QStringLiteral("--drop-first-after") << QString::number(behaviour.dropFirstAfter);
    if (behaviour.stallAfter >= 0)
        args << QStringLiteral("--stall-after") << QString::number(behaviour.stallAfter);
    if (behaviour.mute) args << QStringLiteral("--mute");
    if (behaviour.silentAfterData) args << QStringLiteral("--silent-after-data");
    if (behaviour.dataSizeLimit > 0)
        args << QStringLiteral("--data-size-limit") << QString::number(behaviour.dataSizeLimit);
    for (const QString& r : behaviour.refusedRecipients) args << QStringLiteral("--refuse-rcpt") << r;
    // Separate channels keep standard error out of the output searched for READY.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    QElapsedTimer t;
    t.start();
    QByteArray out;
    // Waits up to 15 s. If the script exits or never prints READY, ready_ stays false.
    while (t.elapsed() < 15000 && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(200);
        out += process_.readAllStandardOutput();
        if (out.contains("READY")) {
            ready_ = true;
            break;
        }
    }
}

// Asks the script to stop, and kills it if it has not ended within 3 s.
MailServer::~MailServer() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(1000);
}

namespace {

// What marks the probe in what the server notes.
const QByteArray kProbeHeader = "X-Teste-Sonda: sim";
// The JSON lines that the script writes for the probe contain this text, and noteLines leaves them
// out.
const QString kProbeNote = QStringLiteral("\"probe\": true");

// A missing or unreadable notes file gives an empty list; empty lines are skipped.
QStringList noteLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.contains(kProbeNote)) out << line;
    return out;
}

}  // namespace

QList<QByteArray> MailServer::messages() const {
    QList<QByteArray> out;
    QDir dir(QDir(dir_.path()).filePath(QStringLiteral("new")));
    // QDir::Time sorts newest first, and Reversed makes it oldest first, so index 0 is the first
    // message received.
    QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& f : files) {
        QFile file(f.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray raw = file.readAll();
        // Messages carrying the probe header are left out, so a probe never changes the count
        // tests wait for.
        if (!raw.contains(kProbeHeader)) out << raw;
    }
    return out;
}

QString MailServer::caFile() const {
    return QDir(dir_.path()).filePath(QStringLiteral("cert.pem"));
}

QStringList MailServer::authAttempts() const {
    return noteLines(QDir(dir_.path()).filePath(QStringLiteral("auth.jsonl")));
}

QStringList MailServer::envelopes() const {
    return noteLines(QDir(dir_.path()).filePath(QStringLiteral("envelopes.jsonl")));
}

bool MailServer::waitForMessages(int count, int ms) const {
    // Waits for at least count messages, probes not counted, and returns false on time-out.
    return QTest::qWaitFor([&] { return messages().size() >= count; }, ms);
}

QStringList MailServer::sessionEvents() const {
    return noteLines(QDir(dir_.path()).filePath(QStringLiteral("sessions.jsonl")));
}

int MailServer::connectionsTaken() const {
    // Counts the session lines containing "open"; probe lines are already left out by noteLines.
    return int(sessionEvents().filter(QStringLiteral("\"open\"")).size());
}

int MailServer::connectionsEnded() const {
    return int(sessionEvents().filter(QStringLiteral("\"closed\"")).size());
}

// Sends one message through Python's smtplib with this server's TLS mode, credentials and
// certificate. It succeeds when a whole session, from connection to stored message, gets through.
bool MailServer::probe(int ms) {
    // Taken before the probe, so the wait below can require a new connection.
    const int taken = connectionsTaken();
    QProcess py;
    py.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    py.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import smtplib, ssl, sys\n"
             "port, user, password, tls, ca = sys.argv[1:6]\n"
             "ctx = ssl.create_default_context(cafile=ca) if tls != 'none' else None\n"
             "host = 'sonda.invalid'\n"
             "if tls == 'implicit':\n"
             "    s = smtplib.SMTP_SSL('127.0.0.1', int(port), local_hostname=host, context=ctx, "
             "timeout=30)\n"
             "else:\n"
             "    s = smtplib.SMTP('127.0.0.1', int(port), local_hostname=host, timeout=30)\n"
             "if tls == 'starttls':\n"
             "    s.starttls(context=ctx)\n"
             "if user:\n"
             "    s.login(user, password)\n"
             "s.sendmail('sonda@teste.invalid', ['sonda@teste.invalid'], b'From: sonda@teste.invalid\\r\\n'\n"
             "           b'To: sonda@teste.invalid\\r\\nSubject: SONDA\\r\\n%1\\r\\n\\r\\nsonda\\r\\n')\n"
             "s.quit()\n")
             .arg(QString::fromLatin1(kProbeHeader)),
         QString::number(port_), user_, password_,
         tls_ == Tls::Implicit   ? QStringLiteral("implicit")
         : tls_ == Tls::StartTls ? QStringLiteral("starttls")
                                 : QStringLiteral("none"),
         caFile()});
    // Failure to start, a crash or a non-zero exit (for example a refused login) returns false
    // without counting the probe.
    if (!py.waitForFinished(ms) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0)
        return false;
    // probes_ counts every successful probe over the server's life, since probe messages stay in
    // the new folder and are all counted again each time.
    ++probes_;
    const auto stored = [this] {
        QDir dir(QDir(dir_.path()).filePath(QStringLiteral("new")));
        int n = 0;
        for (const QFileInfo& f : dir.entryInfoList(QDir::Files)) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kProbeHeader)) ++n;
        }
        return n;
    };
    return QTest::qWaitFor(
        [&] {
            const int t = connectionsTaken();
            // Done when every probe so far is stored, a connection has been taken since the start,
            // and every connection taken has ended.
            return stored() >= probes_ && t > taken && connectionsEnded() == t;
        },
        ms);
}

// The message is written to a temporary file, and script runs with m already parsed by Python's
// email package. It must print one JSON object on standard output.
QJsonObject readWithPython(const QByteArray& raw, const QString& script) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.eml"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(raw);
    f.close();
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import email, email.policy, hashlib, json, sys\n"
                             "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), "
                             "policy=email.policy.default)\n") +
                  script,
              file});
    // After 60 s, or on a non-zero exit, standard error is logged and an empty object is returned.
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        qWarning() << py.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

}  // namespace testing
