// The SMTP layer against a real SMTP server (aiosmtpd) on the loopback.

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/mail/Smtp.h"
#include "support/MailServer.h"
#include "support/TestSupport.h"

using testing::readWithPython;

// The header lines (not unfolded) of a raw message and of its parts.
QList<QByteArray> headerLines(const QByteArray& raw) {
    QList<QByteArray> out;
    bool inHeader = true;
    // Splitting at LF and chopping a trailing CR gives the same lines for CRLF and bare-LF text.
    // Folded continuation lines stay separate entries, so headerFault measures each physical line
    // rather than the unfolded header.
    for (QByteArray line : raw.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        // Lines starting with this prefix are taken as part boundaries. They are skipped
        // themselves and only switch the header state.
        if (line.startsWith("--=_veltra_")) {
            // A closing delimiter ends in "--" and nothing after it is a header, so the epilogue
            // is not collected. Any other boundary opens a part whose header block follows, e.g.
            // "--=_veltra_x" sets true and "--=_veltra_x--" sets false.
            inHeader = !line.endsWith("--");
            continue;
        }
        // The blank line after a header block ends it. Body lines are then dropped until the next
        // boundary turns collection back on.
        if (line.isEmpty()) inHeader = false;
        if (inHeader) out << line;
    }
    return out;
}

// Every header line within 78 columns and ASCII only, every encoded word within 75 characters.
QString headerFault(const QList<QByteArray>& lines) {
    // Matches one encoded word: "=?", a charset without '?', B or Q in either case, encoded text
    // without '?', then "?=". The whole match is measured, delimiters included.
    static const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?[BbQq]\\?[^?]*\\?="));
    for (const QByteArray& line : lines) {
        // The size is in bytes with the CR already removed, so the 78 columns exclude the line
        // ending.
        if (line.size() > 78)
            return QStringLiteral("linha com mais de 78 colunas: ") + QString::fromLatin1(line);
        // Any byte of 0x80 or above means raw 8-bit text reached a header instead of being
        // encoded.
        for (char c : line)
            if (uchar(c) >= 0x80) return QStringLiteral("linha fora do ASCII: ") + QString::fromLatin1(line);
        // Reading as Latin-1 maps each byte to one character, so w.size() below is a byte count.
        auto it = word.globalMatch(QString::fromLatin1(line));
        while (it.hasNext()) {
            const QString w = it.next().captured(0);
            if (w.size() > 75) return QStringLiteral("palavra codificada com mais de 75 caracteres: ") + w;
        }
    }
    // An empty string means no fault; callers test isEmpty and otherwise print the message naming
    // the offending line.
    return QString();
}

// A file of `size` random bytes.
bool writeRandomFile(const QString& path, qsizetype size) {
    // The array is allocated uninitialised because every byte is overwritten by the loop below.
    QByteArray data(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failure reproduces. Because each file
    // restarts the generator, the 8 MB file equals the first 8 MB of the 20 MB one.
    QRandomGenerator gen(20240506);
    // bounded(256) yields 0..255, so every byte value can occur and the attachment must survive
    // binary transfer encoding.
    for (qsizetype i = 0; i < size; ++i) data[i] = char(gen.bounded(256));
    QFile f(path);
    // Succeeds only if the open works and the write stores every byte; a short write counts as
    // failure. The file is closed when f goes out of scope.
    return f.open(QIODevice::WriteOnly) && f.write(data) == size;
}

// Qt Test fixture: QtTest runs initTestCase first, then each private slot in turn. The files
// written there live in files_ and are removed when the fixture is destroyed.
class TestSmtp : public QObject {
    Q_OBJECT

    QTemporaryDir files_;
    QString large_;   // 20 MB of random bytes, for the slow and broken servers
    // The 8 MB file is large enough to pass the point where progressStartsAgainOnNewAttempt's
    // server drops the first connection.
    QString medium_;  // 8 MB

    // A server on loopback with only host and port set; every other field keeps its default, so no
    // user name is given and no login is tried.
    static platform::mail::Server local(int port) {
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        return s;
    }

    // A message that fills nearly every field the sender handles: two To, one Cc, a Bcc, a display
    // name, Reply-To, non-ASCII subject and bodies, one attachment and a read receipt.
    platform::mail::Message sample(const QString& attachment) {
        platform::mail::Message m;
        m.fromAddress = QStringLiteral("suporte@associacao.org.br");
        m.fromName = QStringLiteral("VELTRANOSIUM");
        m.replyTo = m.fromAddress;
        m.to = {QStringLiteral("a@exemplo.com"), QStringLiteral("b@exemplo.com")};
        m.cc = {QStringLiteral("c@exemplo.com")};
        // The Bcc address is expected in the envelope's recipients but never in the headers
        // (checked in sendWithLoginAuthentication).
        m.bcc = {QStringLiteral("oculto@exemplo.com")};
        // Non-ASCII letters and the dash force the subject into encoded words; the test compares
        // the decoded text.
        m.subject = QStringLiteral("Reunião de diretoria — pauta");
        m.textBody = QStringLiteral("Ação e coração");
        m.htmlBody = QStringLiteral("<HTML><BODY><b>Ação</b></BODY></HTML>");
        // The second field is left empty; sendWithLoginAuthentication expects the attachment to
        // arrive under the file's own name.
        m.attachments << platform::mail::Attachment{attachment, QString()};
        // With a read receipt asked for, a Disposition-Notification-To header is expected, equal
        // to the sender's address.
        m.readReceipt = true;
        return m;
    }

private slots:
    // Runs once before every other test; the later tests share large_ and medium_ instead of
    // writing their own.
    void initTestCase() {
        large_ = files_.filePath(QStringLiteral("grande.bin"));
        // 20 MB of random bytes grows by about a third in base64, so the whole message exceeds
        // 20,000,000 bytes, which the progress test asserts.
        QVERIFY(writeRandomFile(large_, 20'000'000));
        medium_ = files_.filePath(QStringLiteral("medio.bin"));
        QVERIFY(writeRandomFile(medium_, 8'000'000));
    }

    // Commas, blanks and (in the last case) semicolons all separate entries.
    void addressesSplitAtCommasAndBlanks() {
        QCOMPARE(platform::mail::splitAddresses(QStringLiteral("a@x.com, b@y.com")),
                 (QStringList{"a@x.com", "b@y.com"}));
        QCOMPARE(platform::mail::splitAddresses(QStringLiteral("a@x.com b@y.com")),
                 (QStringList{"a@x.com", "b@y.com"}));
        // A leading blank, a doubled comma and a trailing comma with a blank leave no empty
        // entries.
        QCOMPARE(platform::mail::splitAddresses(QStringLiteral(" a@x.com,, b@y.com, ")),
                 (QStringList{"a@x.com", "b@y.com"}));
        // An empty input yields an empty list, not a list holding one empty string.
        QVERIFY(platform::mail::splitAddresses(QString()).isEmpty());
        // A named address keeps its name.
        QCOMPARE(platform::mail::splitAddresses(QStringLiteral("Diretoria Geral <d@x.com>; c@y.com e@z.com")),
                 (QStringList{"Diretoria Geral <d@x.com>", "c@y.com", "e@z.com"}));
    }

    // A message with login authentication (inside STARTTLS) arrives whole: headers, both bodies, the
    // attachment.
    void sendWithLoginAuthentication() {
        // A server that requires this user and password, reached through STARTTLS.
        testing::MailServer server(QStringLiteral("suporte@associacao.org.br"), QStringLiteral("s3cr3t"),
                                   testing::MailServer::Tls::StartTls);
        QVERIFY(server.ok());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("relatório.log"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray content;
        // Each line ends in CRLF and carries non-ASCII bytes, so the byte-exact comparison below
        // shows the attachment was neither line-converted nor re-encoded.
        for (int i = 0; i < 5000; ++i) content += "linha " + QByteArray::number(i) + " \xc3\xa7\r\n";
        f.write(content);
        f.close();

        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.user = QStringLiteral("suporte@associacao.org.br");
        s.password = QStringLiteral("s3cr3t");
        s.loginAuthentication = true;
        // Without this CA file the same STARTTLS server's certificate is refused, as
        // untrustedCertificateIsRefused shows.
        s.caFile = server.caFile();
        const platform::mail::Result r = platform::mail::send(s, sample(file));
        QVERIFY2(r.ok, qPrintable(r.error));
        // The server records the message on its side; the test waits for one to be recorded before
        // reading it.
        QVERIFY(server.waitForMessages(1));
        const testing::MailPart m = testing::parseMail(server.messages().first());
        QCOMPARE(m.header(QStringLiteral("Subject")), QStringLiteral("Reunião de diretoria — pauta"));
        // The sender is written as the quoted display name followed by the address in angle
        // brackets.
        QCOMPARE(m.header(QStringLiteral("From")),
                 QStringLiteral("\"VELTRANOSIUM\" <suporte@associacao.org.br>"));
        QCOMPARE(m.header(QStringLiteral("Reply-To")), QStringLiteral("suporte@associacao.org.br"));
        QCOMPARE(m.header(QStringLiteral("Disposition-Notification-To")),
                 QStringLiteral("suporte@associacao.org.br"));
        // Bcc must be absent from the headers even though its address is in the envelope (checked
        // below).
        QVERIFY(m.header(QStringLiteral("Bcc")).isEmpty());
        QCOMPARE(m.find(QStringLiteral("text/plain"))->text(), QStringLiteral("Ação e coração"));
        QCOMPARE(m.find(QStringLiteral("text/html"))->text(),
                 QStringLiteral("<HTML><BODY><b>Ação</b></BODY></HTML>"));
        QCOMPARE(m.attachments().size(), 1);
        QCOMPARE(m.attachments()[0]->fileName(), QStringLiteral("relatório.log"));
        QCOMPARE(m.attachments()[0]->body, content);
        // value(0) yields an empty string when no envelope was recorded, so the checks below fail
        // instead of indexing out of range.
        const QString envelope = server.envelopes().value(0);
        QVERIFY2(envelope.contains(QStringLiteral("\"login\": \"suporte@associacao.org.br\"")),
                 qPrintable(envelope));
        // Every recipient, Bcc included, must have been given to the server.
        for (const char* rcpt : {"a@exemplo.com", "b@exemplo.com", "c@exemplo.com", "oculto@exemplo.com"})
            QVERIFY2(envelope.contains(QLatin1String(rcpt)), rcpt);
    }

    // Four refusals in a row against one server: wrong password, closed port, missing attachment
    // file and no recipients at all.
    void failures() {
        testing::MailServer server(QStringLiteral("u@x.com"), QStringLiteral("certa"));
        QVERIFY(server.ok());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.user = QStringLiteral("u@x.com");
        s.password = QStringLiteral("errada");
        // Without this flag the send would stop before the login for lack of TLS (see
        // passwordTravelsOnlyInsideTls); with it, the server itself refuses the wrong password.
        s.allowPlainAuthentication = true;  // a local relay without TLS
        platform::mail::Result r = platform::mail::send(s, sample(file));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // A refused login must leave nothing delivered.
        QVERIFY(server.messages().isEmpty());

        // Nothing listens on this port, so the connection is refused at once; the bound below
        // checks that no retry or wait stretches it past 5 s.
        s.port = testing::closedPort();
        QElapsedTimer t;
        t.start();
        r = platform::mail::send(s, sample(file));
        QVERIFY(!r.ok);
        QVERIFY(t.elapsed() < 5000);

        s.port = server.port();
        s.password = QStringLiteral("certa");
        // The password is now right, so the only fault is the missing attachment file, which the
        // error must name.
        r = platform::mail::send(s, sample(dir.filePath(QStringLiteral("nao-existe.txt"))));
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("nao-existe.txt")));
        platform::mail::Message none = sample(file);
        none.to.clear();
        none.cc.clear();
        none.bcc.clear();
        // A message with no To, Cc or Bcc fails even though every other field is valid.
        QVERIFY(!platform::mail::send(s, none).ok);
    }

    // Each way a send fails is told in Portuguese words a user can act on,
    // the server's own answer quoted where it refused something; libcurl's
    // text stays in the technical account (the trace log's). A refusal that
    // another attempt cannot change is not attempted again.
    void failuresToldInPlainWords() {
        using Behaviour = testing::MailServer::Behaviour;
        using platform::mail::Failure;
        // Two random files: a small one that fits anywhere and a 300,000-byte one that exceeds the
        // size-limit case below.
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("pauta.txt"));
        QVERIFY(writeRandomFile(small, 1000));
        const QString big = dir.filePath(QStringLiteral("fotos.zip"));
        QVERIFY(writeRandomFile(big, 300'000));
        struct Case {
            const char* name;
            Failure failure;
            QStringList reasonHas;
        };
        // Every failed Result carries a failure kind, a user-facing reason, a technical detail,
        // and an error that contains both.
        auto check = [](const Case& c, const platform::mail::Result& r) {
            QVERIFY2(!r.ok, c.name);
            QVERIFY2(r.failure == c.failure,
                     qPrintable(QLatin1String(c.name) +
                                QStringLiteral(": %1 / %2").arg(int(r.failure)).arg(r.error)));
            for (const QString& words : c.reasonHas)
                QVERIFY2(r.reason.contains(words),
                         qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + r.reason));
            // libcurl's words are not the user's.
            QVERIFY2(!r.detail.isEmpty(), c.name);
            // These English fragments are signs that libcurl's text leaked into the reason.
            for (const char* english : {"Couldn't", "Failed", "failed", "Weird", "denied", "Login"})
                QVERIFY2(!r.reason.contains(QLatin1String(english)), qPrintable(r.reason));
            QVERIFY2(r.error.contains(r.reason) && r.error.contains(r.detail), qPrintable(r.error));
        };

        {  // Nothing listens on the port.
            // The port number is part of the expected sentence, so it is read once and used in
            // both places.
            const int port = testing::closedPort();
            platform::mail::Server s = local(port);
            const Case c{
                "servidor fora do ar",
                Failure::Unreachable,
                {QStringLiteral("Não foi possível conectar ao servidor de e-mail 127.0.0.1 (porta %1)")
                     .arg(port)}};
            const platform::mail::Result r = platform::mail::send(s, sample(small));
            check(c, r);
            // The technical detail must also name the host it tried.
            QVERIFY(r.detail.contains(QStringLiteral("127.0.0.1")));
        }
        {  // The password refused: said once, the server asked only once in three attempts.
            testing::MailServer server(QStringLiteral("u@x.com"), QStringLiteral("certa"));
            QVERIFY(server.ok());
            platform::mail::Server s = local(server.port());
            s.user = QStringLiteral("u@x.com");
            s.password = QStringLiteral("errada");
            s.allowPlainAuthentication = true;
            // Three attempts are allowed, yet authAttempts below must count one: a refused
            // password is not tried again.
            s.attempts = 3;
            const platform::mail::Result r = platform::mail::send(s, sample(small));
            check({"senha recusada",
                   Failure::LoginRefused,
                   {QStringLiteral("recusou o login do usuário \"u@x.com\""), QStringLiteral("senha SMTP"),
                    QStringLiteral("O servidor respondeu: \"535")}},
                  r);
            QCOMPARE(server.authAttempts().size(), 1);
            // The rejected password never appears in the text shown to the user.
            QVERIFY(!r.error.contains(QStringLiteral("errada")));
        }
        {  // No login set, and the server takes mail only after one.
            testing::MailServer server(QStringLiteral("u@x.com"), QStringLiteral("certa"));
            QVERIFY(server.ok());
            // local() sets no user, so the sender never logs in and the server refuses the mail
            // for that reason.
            const platform::mail::Result r = platform::mail::send(local(server.port()), sample(small));
            check({"login exigido",
                   Failure::LoginRequired,
                   {QStringLiteral("só aceita mensagens depois do login")}},
                  r);
        }
        {  // One recipient refused: named, with the server's words.
            Behaviour b;
            // The server refuses this one recipient; a@ and c@ would be accepted.
            b.refusedRecipients = {QStringLiteral("b@exemplo.com")};
            testing::MailServer server(b);
            QVERIFY(server.ok());
            platform::mail::Server s = local(server.port());
            // Three attempts are allowed, but a refused recipient is final, and nothing may be
            // delivered to the others either.
            s.attempts = 3;
            const platform::mail::Result r = platform::mail::send(s, sample(small));
            check({"destinatário recusado",
                   Failure::RecipientRefused,
                   {QStringLiteral("recusou o destinatário b@exemplo.com"),
                    QStringLiteral("\"550 5.1.1 <b@exemplo.com>: Recipient address rejected: User unknown in "
                                   "virtual mailbox table\""),
                    QStringLiteral("Corrija o endereço")}},
                  r);
            // The send has returned; a probe sent after it shows the server has
            // handled all of it: nothing arrived.
            QVERIFY(server.probe());
            QVERIFY(server.messages().isEmpty());
        }
        {  // Larger than the server takes: refused before it travels, both sizes told.
            Behaviour b;
            // Limit of 100,000 bytes. The 300,000-byte attachment grows past 400,000 in base64, so
            // messageBytes exceeds 400,000. Sizes are told in MB with one decimal and a comma,
            // e.g. 100,000 becomes "0,1 MB".
            b.dataSizeLimit = 100'000;
            testing::MailServer server(b);
            QVERIFY(server.ok());
            platform::mail::Server s = local(server.port());
            QList<qint64> sent;
            // Each progress call records the bytes sent so far, to check below that the body never
            // went out.
            const platform::mail::Result r =
                platform::mail::send(s, sample(big), [&sent](qint64 n, qint64) { sent << n; });
            check({"mensagem grande demais",
                   Failure::TooLarge,
                   {QStringLiteral("e o servidor de e-mail aceita no máximo 0,1 MB"),
                    QStringLiteral("Desmarque anexos")}},
                  r);
            QCOMPARE(r.sizeLimit, qint64(100'000));
            QVERIFY(r.messageBytes > 400'000);
            QVERIFY2(r.reason.contains(QStringLiteral("tem 0,4 MB")), qPrintable(r.reason));
            // Either no progress was reported, or every report was 0 bytes sent.
            QVERIFY(sent.isEmpty() || *std::max_element(sent.begin(), sent.end()) == 0);
            QVERIFY(server.messages().isEmpty());
        }
        {  // A certificate nobody vouches for.
            // STARTTLS server, but no caFile is given, so its certificate cannot be verified.
            testing::MailServer server(QStringLiteral("u@x.com"), QStringLiteral("s3nha"),
                                       testing::MailServer::Tls::StartTls);
            QVERIFY(server.ok());
            platform::mail::Server s = local(server.port());
            s.user = QStringLiteral("u@x.com");
            s.password = QStringLiteral("s3nha");
            check({"certificado recusado",
                   Failure::Certificate,
                   {QStringLiteral("O certificado do servidor de e-mail 127.0.0.1 foi recusado")}},
                  platform::mail::send(s, sample(small)));
        }
        {  // Something else answers on the port (a web server).
            // A bare POSIX listener on loopback; the zeroed sin_port asks the kernel for a free
            // port, read back by getsockname.
            const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            QCOMPARE(::listen(listener, 4), 0);
            QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
            // Accepts a single connection, answers with an HTTP 400 and closes it. If accept
            // fails, the thread just returns.
            std::thread web([listener] {
                const int c = ::accept(listener, nullptr, nullptr);
                if (c < 0) return;
                // sizeof answer - 1 leaves out the terminating NUL.
                const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
                (void)!::write(c, answer, sizeof answer - 1);
                ::close(c);
            });
            const platform::mail::Result r = platform::mail::send(local(ntohs(a.sin_port)), sample(small));
            ::shutdown(listener, SHUT_RDWR);
            // The listening socket is shut down before the join and closed only after it, so the
            // thread never uses a descriptor that has already been closed.
            web.join();
            ::close(listener);
            // The result is checked after the thread and socket are cleaned up.
            check({"não é um servidor de e-mail",
                   Failure::NotMailServer,
                   {QStringLiteral("não é um servidor de e-mail"), QStringLiteral("porta SMTP")}},
                  r);
        }
    }

    // A server that does not answer, or stops taking the message, ends the attempt with an error at the
    // time-out meant for it (generous bounds); nothing is delivered.
    void silentServersEndAtTheirTimeOut() {
        using Behaviour = testing::MailServer::Behaviour;
        // connectMs and stallMs go into the Server's time-outs. minMs is a lower bound proving the
        // time-out really waited, and every case must end under 30 s.
        struct Case {
            const char* name;
            Behaviour behaviour;
            bool listenerOnly;  // a port that never completes the connection
            bool large;         // with the 20 MB attachment
            int connectMs;
            int stallMs;
            qint64 minMs;
        } cases[] = {
            {"conexão que nunca se completa", {}, true, false, 3000, 60000, 2500},
            {"servidor que aceita e nunca responde", Behaviour{.mute = true}, false, false, 2000, 60000,
             1500},
            {"servidor que para de ler no meio da mensagem", Behaviour{.stallAfter = 1'000'000}, false, true,
             10000, 1000, 800},
            {"servidor que recebe a mensagem e não responde", Behaviour{.silentAfterData = true}, false,
             false, 10000, 1000, 800},
        };
        for (const Case& c : cases) {
            // Built on every pass but used only when listenerOnly is set; otherwise a MailServer
            // with the case's behaviour serves the port.
            testing::SilentListener silent;
            std::unique_ptr<testing::MailServer> server;
            int port = 0;
            if (c.listenerOnly) {
                QVERIFY2(silent.ok(), c.name);
                port = silent.port();
            } else {
                server = std::make_unique<testing::MailServer>(c.behaviour);
                QVERIFY2(server->ok(), c.name);
                port = server->port();
            }
            platform::mail::Server s = local(port);
            s.connectTimeoutMs = c.connectMs;
            s.stallTimeoutMs = c.stallMs;
            platform::mail::Message m = sample(large_);
            // Only the stall case keeps the 20 MB attachment; it needs more than the 1,000,000
            // bytes after which that server stops reading.
            if (!c.large) m.attachments.clear();
            QElapsedTimer t;
            t.start();
            const platform::mail::Result r = platform::mail::send(s, m);
            const qint64 ms = t.elapsed();
            QVERIFY2(!r.ok, c.name);
            QVERIFY2(!r.error.isEmpty(), c.name);
            // The first two cases have a 60 s stall time-out and must end under 30 s, so their 3 s
            // and 2 s connect time-outs are what stops them. The last two must wait at least 800
            // ms of their 1 s stall time-out.
            QVERIFY2(ms >= c.minMs && ms < 30000,
                     qPrintable(QLatin1String(c.name) + QStringLiteral(": %1 ms, %2").arg(ms).arg(r.error)));
            // Only a full server can be asked for messages; the bare listener never receives any.
            if (server) QVERIFY2(server->messages().isEmpty(), c.name);
        }
    }

    // A large message to a slow server, sent off the user-interface thread: the progress rises call
    // after call to the whole size while the user-interface thread goes on handling its events; the
    // time-outs do not cut a transfer that takes longer than them but keeps moving.
    void progressWhileSlowServerTakesLargeMessage() {
        // At 6,000,000 bytes per second, roughly 26.7 MB of base64 takes about 4.4 s, longer than
        // the 3 s time-outs below, yet the transfer never stops moving.
        testing::MailServer server(
            testing::MailServer::Behaviour{.bytesPerSecond = 6'000'000, .replyDelayMs = 100});
        QVERIFY(server.ok());
        platform::mail::Server s = local(server.port());
        s.connectTimeoutMs = 3000;
        s.stallTimeoutMs = 3000;
        const platform::mail::Message m = sample(large_);

        // calls is appended on the sender thread and read after join, under this lock. latest is
        // atomic because the timer reads it on this thread while the send runs.
        std::mutex lock;
        QList<QPair<qint64, qint64>> calls;
        std::atomic<qint64> latest{0};
        std::atomic<bool> done{false};
        std::atomic<bool> onUiThread{false};
        platform::mail::Result r;
        // Remembered so the callback can tell whether it was called on the thread that runs the
        // event loop.
        const QThread* ui = QThread::currentThread();
        // r is written on the sender thread and read only after join.
        std::thread sender([&] {
            r = platform::mail::send(s, m, [&](qint64 sent, qint64 total) {
                if (QThread::currentThread() == ui) onUiThread = true;
                std::lock_guard<std::mutex> g(lock);
                calls.append({sent, total});
                latest = sent;
            });
            done = true;
        });
        int ticks = 0;
        QList<qint64> seenByUi;
        QTimer timer;
        timer.setInterval(50);
        // The timer fires only while the event loop turns, here inside QTRY_VERIFY_WITH_TIMEOUT,
        // and samples the latest progress.
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            seenByUi << latest.load();
        });
        timer.start();
        // QTRY_VERIFY_WITH_TIMEOUT keeps handling events for up to 60 s until done is set, which
        // lets the timer run.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 60000);
        sender.join();
        timer.stop();

        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(!onUiThread);
        // More than 100 reports show progress comes in many steps, not just at the start and end.
        QVERIFY2(calls.size() > 100, qPrintable(QString::number(calls.size())));
        const qint64 total = calls.first().second;
        QVERIFY(total > 20'000'000);
        QCOMPARE(calls.first().first, qint64(0));
        for (qsizetype i = 1; i < calls.size(); ++i) {
            // Every report carries the same total, and the sent count never falls.
            QCOMPARE(calls[i].second, total);
            QVERIFY2(calls[i].first >= calls[i - 1].first, qPrintable(QString::number(i)));
        }
        QCOMPARE(calls.last().first, total);
        // The user-interface thread ran meanwhile and saw the message part of the way.
        QVERIFY(ticks > 0);
        // At least one sample taken on the event-loop thread lies strictly between 0 and the
        // total.
        QVERIFY(
            std::any_of(seenByUi.cbegin(), seenByUi.cend(), [&](qint64 v) { return v > 0 && v < total; }));

        QVERIFY(server.waitForMessages(1, 30000));
        const testing::MailPart mail = testing::parseMail(server.messages().first());
        QCOMPARE(mail.attachments().size(), 1);
        QFile f(large_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The 20 MB attachment arrives byte for byte.
        QVERIFY(mail.attachments()[0]->body == f.readAll());
    }

    // A connection cut in the middle of the message: the next attempt reports its progress from zero
    // again and delivers the message once.
    void progressStartsAgainOnNewAttempt() {
        // The server cuts the first connection after about 1,000,000 bytes; the 8 MB attachment is
        // well past that point.
        testing::MailServer server(testing::MailServer::Behaviour{.dropFirstAfter = 1'000'000});
        QVERIFY(server.ok());
        platform::mail::Server s = local(server.port());
        // Two attempts are needed: the first is cut, the second delivers.
        s.attempts = 2;
        QList<QPair<qint64, qint64>> calls;
        const platform::mail::Result r =
            platform::mail::send(s, sample(medium_), [&](qint64 sent, qint64 total) {
                calls.append({sent, total});
            });
        QVERIFY2(r.ok, qPrintable(r.error));
        // Each attempt starts its progress at 0, so the indices where sent is 0 mark attempt
        // starts. Exactly two are expected, the first at index 0.
        QList<qsizetype> starts;
        for (qsizetype i = 0; i < calls.size(); ++i)
            if (calls[i].first == 0) starts << i;
        QCOMPARE(starts.size(), 2);
        QCOMPARE(starts[0], qsizetype(0));
        const qint64 total = calls.first().second;
        // The first attempt broke off part of the way; the second went to the end.
        QVERIFY(calls[starts[1] - 1].first > 0);
        QVERIFY(calls[starts[1] - 1].first < total);
        // Within each attempt the count never falls; only the restart may go back to 0.
        for (qsizetype i = 1; i < calls.size(); ++i)
            if (i != starts[1]) QVERIFY(calls[i].first >= calls[i - 1].first);
        QCOMPARE(calls.last().first, total);
        QVERIFY(server.waitForMessages(1, 30000));
        // Both attempts have ended (the send returned); a probe after them
        // shows the server has handled all they sent: one message, not two.
        QVERIFY(server.probe());
        QCOMPARE(server.messages().size(), 1);
        QCOMPARE(testing::parseMail(server.messages().first()).attachments().size(), 1);
    }

    // Names and subjects outside ASCII arrive as written, read by Python's email package; header lines
    // stay within 78 columns and encoded words within 75 characters.
    void nonAsciiNamesAndSubjectRoundTrip() {
        testing::MailServer server;
        QVERIFY(server.ok());
        QString accented;
        // Cycles through the ten accented letters until the subject holds 200 characters, far
        // longer than one encoded word.
        for (int i = 0; accented.size() < 200; ++i) accented += QStringLiteral("ãéíõúçÁÊÔÜ").at(i % 10);
        QStringList many;
        // Twelve named recipients make a To header that must be folded over several lines.
        for (int i = 0; i < 12; ++i)
            many << QStringLiteral("Conselheiro Nº %1 da Região <c%1@exemplo.com>").arg(i);
        struct Case {
            const char* name;
            QString fromName;
            QStringList to;
            QStringList cc;
            QString replyTo;
            QString subject;
            // A missing header is read back as an empty array, so an empty expectation means the
            // header must be absent.
            QJsonArray to_;  // as read back: [display name, address] pairs
            QJsonArray cc_;
            QJsonArray replyTo_;
        } cases[] = {
            {"nomes e assunto longo",
             QStringLiteral("Secretaria da Associação Comercial — São João"),
             {QStringLiteral("José Conceição <jose@exemplo.com>"), QStringLiteral("b@exemplo.com")},
             {QStringLiteral("\"Ana, Tesouraria\" <ana@exemplo.com>")},
             QStringLiteral("Atendimento Ação <atendimento@associação.org.br>"),
             // Longer than one encoded word, with a character beyond the basic plane.
             QStringLiteral("Convite: reunião da diretoria — pauta de orçamento, eleição e ação "
                            "conjunta com as câmaras 📅 até o fim do mês"),
             {QJsonArray{QStringLiteral("José Conceição"), QStringLiteral("jose@exemplo.com")},
              QJsonArray{QString(), QStringLiteral("b@exemplo.com")}},
             {QJsonArray{QStringLiteral("Ana, Tesouraria"), QStringLiteral("ana@exemplo.com")}},
             {QJsonArray{QStringLiteral("Atendimento Ação"),
                         QStringLiteral("atendimento@xn--associao-xza3b.org.br")}}},
            {"assunto de 200 caracteres acentuados",
             QStringLiteral("Diretoria Executiva — Gestão 2024/2026"),
             {QStringLiteral("Conceição Aparecida Gonçalves de Assunção Magalhães <conceicao@exemplo.com>")},
             {},
             QString(),
             accented,
             {QJsonArray{QStringLiteral("Conceição Aparecida Gonçalves de Assunção Magalhães"),
                         QStringLiteral("conceicao@exemplo.com")}},
             {},
             {}},
            {"nome longo e muitos destinatários",
             QStringLiteral(
                 "Secretaria Municipal de Educação, Cultura, Esporte e Lazer — São João da Boa Vista"),
             many,
             {},
             QString(),
             // Plain text longer than a line, with doubled blanks.
             QStringLiteral("Relatorio  mensal de atividades da associacao comercial e industrial: "
                            "resultados, pendencias  e encaminhamentos do periodo de janeiro a marco"),
             {},
             {},
             {}},
            {"texto que parece palavra codificada",
             QStringLiteral("Comissão =?UTF-8?B?QQ==?= Fiscal"),
             {QStringLiteral("\"Setor =?UTF-8?B?QQ==?=\" <setor@exemplo.com>")},
             {},
             QString(),
             QStringLiteral("Resultado =?UTF-8?B?QQ==?= conferido"),
             {QJsonArray{QStringLiteral("Setor =?UTF-8?B?QQ==?="), QStringLiteral("setor@exemplo.com")}},
             {},
             {}},
        };
        // The third case's expected To is filled here because it mirrors the twelve generated
        // addresses.
        for (int i = 0; i < 12; ++i)
            cases[2].to_ << QJsonArray{QStringLiteral("Conselheiro Nº %1 da Região").arg(i),
                                       QStringLiteral("c%1@exemplo.com").arg(i)};
        QList<QByteArray> seen;
        for (const Case& c : cases) {
            platform::mail::Message m;
            m.fromAddress = QStringLiteral("secretaria@associacao.org.br");
            m.fromName = c.fromName;
            m.to = c.to;
            m.cc = c.cc;
            m.replyTo = c.replyTo;
            m.subject = c.subject;
            m.textBody = QStringLiteral("corpo");
            const platform::mail::Result r = platform::mail::send(local(server.port()), m);
            QVERIFY2(r.ok, qPrintable(r.error));
            // messages() accumulates across cases, so each case waits for one more than it has
            // already seen.
            QVERIFY(server.waitForMessages(int(seen.size()) + 1));
            // The newest message is the one not yet in seen. The previous messages are kept so
            // each case examines only its own.
            QByteArray raw;
            for (const QByteArray& message : server.messages())
                if (!seen.contains(message)) raw = message;
            seen << raw;
            // The script uses m and json without defining them, so readWithPython supplies both.
            // The result is one JSON object with a value for each of the five headers.
            const QJsonObject got =
                readWithPython(raw, QStringLiteral("out = {}\n"
                                                   "for h in ('Subject', 'From', 'To', 'Cc', 'Reply-To'):\n"
                                                   "    v = m[h]\n"
                                                   "    if v is None: out[h] = []\n"
                                                   "    elif h == 'Subject': out[h] = str(v)\n"
                                                   "    else: out[h] = [[a.display_name, a.addr_spec] "
                                                   "for a in v.addresses]\n"
                                                   "print(json.dumps(out))\n"));
            QVERIFY2(!got.isEmpty(), c.name);
            QCOMPARE(got[QStringLiteral("Subject")].toString(), m.subject);
            // The sender must come back as a one-element list of [display name, address].
            const QJsonArray from{QJsonArray{m.fromName, QStringLiteral("secretaria@associacao.org.br")}};
            QCOMPARE(got[QStringLiteral("From")].toArray(), from);
            QCOMPARE(got[QStringLiteral("To")].toArray(), c.to_);
            QCOMPARE(got[QStringLiteral("Cc")].toArray(), c.cc_);
            QCOMPARE(got[QStringLiteral("Reply-To")].toArray(), c.replyTo_);
            // Our own reader of the tests agrees.
            QCOMPARE(testing::parseMail(raw).header(QStringLiteral("Subject")), m.subject);
            // Beyond decoding correctly, every raw header line must be short and ASCII-only, and
            // every encoded word must be within 75 characters.
            const QString fault = headerFault(headerLines(raw));
            QVERIFY2(fault.isEmpty(), qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + fault));
        }
    }

    // Attachment names outside ASCII arrive exact in Python's email package (RFC 2231 in
    // Content-Disposition, encoded words in Content-Type's name) and in our own reader; plain ASCII names
    // are quoted; the contents arrive byte for byte.
    void attachmentNamesRoundTrip() {
        testing::MailServer server;
        QVERIFY(server.ok());
        // Each name tests a different case: a long non-ASCII name, separators and quotes, a
        // character beyond the basic plane, quotes and a backslash, text that looks like an
        // encoded word, and a plain ASCII name.
        const QStringList names{
            QStringLiteral("relatório.log"),
            QStringLiteral("Relatório de prestação de contas da associação — exercício de 2024, versão "
                           "revisada e aprovada pela diretoria (cópia).pdf"),
            QStringLiteral("ação; 100% d'água = \"ótima\".txt"),
            QStringLiteral("📎 anexo – ünïcödé.txt"),
            QStringLiteral("plano \"final\" \\ v2.txt"),
            QStringLiteral("ata=?UTF-8?B?QQ==?=.txt"),
            QStringLiteral("ata-2024.txt"),
        };
        QTemporaryDir dir;
        platform::mail::Message m;
        m.fromAddress = QStringLiteral("secretaria@associacao.org.br");
        m.to = {QStringLiteral("a@exemplo.com")};
        m.subject = QStringLiteral("Anexos");
        m.textBody = QStringLiteral("corpo");
        QList<QByteArray> contents;
        for (int i = 0; i < names.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("anexo%1.bin").arg(i));
            // Sizes 1000, 1997, 2994 and so on differ, so contents swapped between parts would
            // fail the comparison.
            QVERIFY(writeRandomFile(path, 1000 + 997 * i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            contents << f.readAll();
            // The second field is the name shown to the recipient; the file on disk is anexoN.bin,
            // so the name cannot come from the path.
            m.attachments << platform::mail::Attachment{path, names[i]};
        }
        const platform::mail::Result r = platform::mail::send(local(server.port()), m);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(server.waitForMessages(1));
        const QByteArray raw = server.messages().first();
        // For each attachment, collects the name from Content-Disposition (get_filename), the name
        // parameter of Content-Type, and the SHA-256 of the decoded body. The script also relies
        // on hashlib being supplied.
        const QJsonObject got = readWithPython(
            raw, QStringLiteral("out = []\n"
                                "for p in m.iter_attachments():\n"
                                "    out.append([p.get_filename(), p['Content-Type'].params.get('name'),\n"
                                "                hashlib.sha256(p.get_payload(decode=True)).hexdigest()])\n"
                                "print(json.dumps({'parts': out}))\n"));
        const QJsonArray parts = got[QStringLiteral("parts")].toArray();
        QCOMPARE(parts.size(), names.size());
        const testing::MailPart parsed = testing::parseMail(raw);
        const QList<const testing::MailPart*> ours = parsed.attachments();
        QCOMPARE(ours.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QJsonArray p = parts[i].toArray();
            // Both headers must give back the exact name, so neither encoding route may lose or
            // alter characters.
            QCOMPARE(p[0].toString(), names[i]);
            QCOMPARE(p[1].toString(), names[i]);
            // Both sides give lowercase hex, so the hashes compare as strings.
            QCOMPARE(p[2].toString(),
                     QString::fromLatin1(
                         QCryptographicHash::hash(contents[i], QCryptographicHash::Sha256).toHex()));
            QCOMPARE(ours[i]->fileName(), names[i]);
            QCOMPARE(ours[i]->body, contents[i]);
        }
        const QString fault = headerFault(headerLines(raw));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Plain ASCII names stay in quotes, with their quotes and backslashes escaped.
        QVERIFY(raw.contains("filename=\"plano \\\"final\\\" \\\\ v2.txt\""));
        QVERIFY(raw.contains("filename=\"ata-2024.txt\""));
    }

    // A line break in any header value would add headers: the message is refused, nothing is sent.
    void lineBreaksInHeaderValuesAreRefused() {
        testing::MailServer server;
        QVERIFY(server.ok());
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        // A CRLF followed by a header line; if copied through, it would add a Bcc header to the
        // message.
        const QString evil = QStringLiteral("x@exemplo.com\r\nBcc: espiao@fora.com");
        struct Case {
            const char* name;
            // Each case changes one field of an otherwise valid message.
            std::function<void(platform::mail::Message&)> set;
        } cases[] = {
            {"To", [&](platform::mail::Message& m) { m.to << evil; }},
            {"Cc", [&](platform::mail::Message& m) { m.cc << evil; }},
            {"Bcc", [&](platform::mail::Message& m) { m.bcc << evil; }},
            {"Reply-To", [&](platform::mail::Message& m) { m.replyTo = evil; }},
            {"Subject",
             [](platform::mail::Message& m) { m.subject = QStringLiteral("Oi\nBcc: espiao@fora.com"); }},
            {"Subject CR",
             [](platform::mail::Message& m) { m.subject = QStringLiteral("Oi\rBcc: espiao@fora.com"); }},
            {"From name",
             [](platform::mail::Message& m) { m.fromName = QStringLiteral("Ação\r\nBcc: espiao@fora.com"); }},
            {"From", [](platform::mail::Message& m) { m.fromAddress = QStringLiteral("a@b.com\nX: y"); }},
        };
        for (const Case& c : cases) {
            platform::mail::Message m;
            m.fromAddress = QStringLiteral("suporte@associacao.org.br");
            m.to = {QStringLiteral("a@exemplo.com")};
            m.subject = QStringLiteral("Assunto");
            m.textBody = QStringLiteral("corpo");
            c.set(m);
            QString why;
            // buildMime returns an empty result and writes its reason into why.
            QVERIFY2(platform::mail::buildMime(m, &why).isEmpty(), c.name);
            QVERIFY2(why.contains(QStringLiteral("quebra de linha")), qPrintable(why));
            // send refuses with the same wording, so the check happens before anything is sent.
            const platform::mail::Result r = platform::mail::send(s, m);
            QVERIFY2(!r.ok, c.name);
            QVERIFY2(r.error.contains(QStringLiteral("quebra de linha")), qPrintable(r.error));
        }
        // Refused before anything travels; a probe sent after the refusals shows
        // the server got nothing from them.
        QVERIFY(server.probe());
        QVERIFY(server.messages().isEmpty());
        // No envelope either: not even the sender or recipients reached the server.
        QVERIFY(server.envelopes().isEmpty());
    }

    // With a password the connection must be secured: a server without TLS never
    // sees a login unless plain authentication is allowed; with STARTTLS or TLS from
    // the start the password goes through.
    void passwordTravelsOnlyInsideTls() {
        using Tls = testing::MailServer::Tls;
        struct Case {
            const char* name;
            Tls tls;
            platform::mail::Security security;
            bool allowPlain;
            bool delivered;
        } cases[] = {
            {"sem TLS", Tls::None, platform::mail::Security::StartTlsIfOffered, false, false},
            {"sem TLS, nenhuma segurança pedida", Tls::None, platform::mail::Security::None, false, false},
            {"sem TLS, autenticação sem TLS permitida", Tls::None,
             platform::mail::Security::StartTlsIfOffered, true, true},
            {"STARTTLS", Tls::StartTls, platform::mail::Security::StartTlsIfOffered, false, true},
            {"TLS desde o início", Tls::Implicit, platform::mail::Security::Tls, false, true},
        };
        for (const Case& c : cases) {
            // Each case gets a new server requiring this login, in that case's TLS mode.
            testing::MailServer server(QStringLiteral("u@x.com"), QStringLiteral("s3nha"), c.tls);
            QVERIFY2(server.ok(), c.name);
            platform::mail::Server s;
            s.host = QStringLiteral("127.0.0.1");
            s.port = server.port();
            s.user = QStringLiteral("u@x.com");
            s.password = QStringLiteral("s3nha");
            s.loginAuthentication = true;
            s.security = c.security;
            s.allowPlainAuthentication = c.allowPlain;
            // Only TLS servers need their CA; giving it for Tls::None would change nothing.
            if (c.tls != Tls::None) s.caFile = server.caFile();
            platform::mail::Message m;
            m.fromAddress = QStringLiteral("u@x.com");
            m.to = {QStringLiteral("a@exemplo.com")};
            m.subject = QStringLiteral("Assunto");
            m.textBody = QStringLiteral("corpo");
            const platform::mail::Result r = platform::mail::send(s, m);
            // Delivery must match the case exactly; in both other Tls::None cases, and even with
            // Security::None, a password without TLS is refused.
            QVERIFY2(r.ok == c.delivered, qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + r.error));
            if (c.delivered) {
                QVERIFY(server.waitForMessages(1));
                // Exactly one login reached the server, it succeeded, and its TLS flag matches how
                // the server was reached.
                QCOMPARE(server.authAttempts().size(), 1);
                QVERIFY2(server.authAttempts()[0].contains(QStringLiteral("\"ok\": true")), c.name);
                QVERIFY(server.authAttempts()[0].contains(
                    c.tls == Tls::None ? QStringLiteral("\"tls\": false") : QStringLiteral("\"tls\": true")));
            } else {
                // The refusal names the missing secure connection, and the server saw no login
                // attempt and no message.
                QVERIFY2(r.error.contains(QStringLiteral("não oferece conexão segura")), qPrintable(r.error));
                QVERIFY2(server.authAttempts().isEmpty(), c.name);
                QVERIFY(server.messages().isEmpty());
            }
        }
    }

    // A certificate nobody vouches for is refused before any login.
    void untrustedCertificateIsRefused() {
        // STARTTLS server, no caFile given; the user and password are set, so a login would follow
        // if the certificate were accepted.
        testing::MailServer server(QStringLiteral("u@x.com"), QStringLiteral("s3nha"),
                                   testing::MailServer::Tls::StartTls);
        QVERIFY(server.ok());
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.user = QStringLiteral("u@x.com");
        s.password = QStringLiteral("s3nha");
        platform::mail::Message m;
        m.fromAddress = QStringLiteral("u@x.com");
        m.to = {QStringLiteral("a@exemplo.com")};
        m.textBody = QStringLiteral("corpo");
        QVERIFY(!platform::mail::send(s, m).ok);
        // The certificate was refused before the password could be sent.
        QVERIFY(server.authAttempts().isEmpty());
    }
};

VELTRA_TEST_MAIN(TestSmtp)
#include "tst_smtp.moc"
