// The SMTP layer against a real SMTP server (aiosmtpd) on the loopback.

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <functional>

#include "platform/mail/Smtp.h"
#include "support/MailServer.h"
#include "support/TestSupport.h"

class TestSmtp : public QObject {
    Q_OBJECT

    platform::mail::Message sample(const QString& attachment) {
        platform::mail::Message m;
        m.fromAddress = QStringLiteral("suporte@associacao.org.br");
        m.fromName = QStringLiteral("VELTRANOSIUM");
        m.replyTo = m.fromAddress;
        m.to = {QStringLiteral("a@exemplo.com"), QStringLiteral("b@exemplo.com")};
        m.cc = {QStringLiteral("c@exemplo.com")};
        m.bcc = {QStringLiteral("oculto@exemplo.com")};
        m.subject = QStringLiteral("Reunião de diretoria — pauta");
        m.textBody = QStringLiteral("Ação e coração");
        m.htmlBody = QStringLiteral("<HTML><BODY><b>Ação</b></BODY></HTML>");
        m.attachments << platform::mail::Attachment{attachment, QString()};
        m.readReceipt = true;
        return m;
    }

private slots:
    void addressesSplitAtCommasAndBlanks() {
        QCOMPARE(platform::mail::splitAddresses(QStringLiteral("a@x.com, b@y.com")),
                 (QStringList{"a@x.com", "b@y.com"}));
        QCOMPARE(platform::mail::splitAddresses(QStringLiteral("a@x.com b@y.com")),
                 (QStringList{"a@x.com", "b@y.com"}));
        QCOMPARE(platform::mail::splitAddresses(QStringLiteral(" a@x.com,, b@y.com, ")),
                 (QStringList{"a@x.com", "b@y.com"}));
        QVERIFY(platform::mail::splitAddresses(QString()).isEmpty());
    }

    // A message with login authentication (inside STARTTLS) arrives whole: headers, both bodies, the
    // attachment.
    void sendWithLoginAuthentication() {
        testing::MailServer server(QStringLiteral("suporte@associacao.org.br"), QStringLiteral("s3cr3t"),
                                   testing::MailServer::Tls::StartTls);
        QVERIFY(server.ok());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("relatório.log"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray content;
        for (int i = 0; i < 5000; ++i) content += "linha " + QByteArray::number(i) + " \xc3\xa7\r\n";
        f.write(content);
        f.close();

        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.user = QStringLiteral("suporte@associacao.org.br");
        s.password = QStringLiteral("s3cr3t");
        s.loginAuthentication = true;
        s.caFile = server.caFile();
        const platform::mail::Result r = platform::mail::send(s, sample(file));
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(server.waitForMessages(1));
        const testing::MailPart m = testing::parseMail(server.messages().first());
        QCOMPARE(m.header(QStringLiteral("Subject")), QStringLiteral("Reunião de diretoria — pauta"));
        QCOMPARE(m.header(QStringLiteral("From")),
                 QStringLiteral("\"VELTRANOSIUM\" <suporte@associacao.org.br>"));
        QCOMPARE(m.header(QStringLiteral("Reply-To")), QStringLiteral("suporte@associacao.org.br"));
        QCOMPARE(m.header(QStringLiteral("Disposition-Notification-To")),
                 QStringLiteral("suporte@associacao.org.br"));
        QVERIFY(m.header(QStringLiteral("Bcc")).isEmpty());
        QCOMPARE(m.find(QStringLiteral("text/plain"))->text(), QStringLiteral("Ação e coração"));
        QCOMPARE(m.find(QStringLiteral("text/html"))->text(),
                 QStringLiteral("<HTML><BODY><b>Ação</b></BODY></HTML>"));
        QCOMPARE(m.attachments().size(), 1);
        QCOMPARE(m.attachments()[0]->fileName(), QStringLiteral("relatório.log"));
        QCOMPARE(m.attachments()[0]->body, content);
        const QString envelope = server.envelopes().value(0);
        QVERIFY2(envelope.contains(QStringLiteral("\"login\": \"suporte@associacao.org.br\"")),
                 qPrintable(envelope));
        for (const char* rcpt : {"a@exemplo.com", "b@exemplo.com", "c@exemplo.com", "oculto@exemplo.com"})
            QVERIFY2(envelope.contains(QLatin1String(rcpt)), rcpt);
    }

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
        s.allowPlainAuthentication = true;  // a local relay without TLS
        platform::mail::Result r = platform::mail::send(s, sample(file));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(server.messages().isEmpty());

        s.port = testing::closedPort();
        QElapsedTimer t;
        t.start();
        r = platform::mail::send(s, sample(file));
        QVERIFY(!r.ok);
        QVERIFY(t.elapsed() < 5000);

        s.port = server.port();
        s.password = QStringLiteral("certa");
        r = platform::mail::send(s, sample(dir.filePath(QStringLiteral("nao-existe.txt"))));
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("nao-existe.txt")));
        platform::mail::Message none = sample(file);
        none.to.clear();
        none.cc.clear();
        none.bcc.clear();
        QVERIFY(!platform::mail::send(s, none).ok);
    }

    // A connection that never completes ends at the connect time-out.
    void connectTimeOut() {
        testing::SilentListener silent;
        QVERIFY(silent.ok());
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = silent.port();
        s.connectTimeoutMs = 3000;
        platform::mail::Message m = sample(QString());
        m.attachments.clear();
        QElapsedTimer t;
        t.start();
        const platform::mail::Result r = platform::mail::send(s, m);
        const qint64 ms = t.elapsed();
        QVERIFY(!r.ok);
        QVERIFY2(ms >= 2500 && ms < 30000, qPrintable(QString::number(ms)));
        QVERIFY(!r.error.isEmpty());
    }

    // Names and subjects outside ASCII arrive as written, read by Python's email package.
    void nonAsciiNamesAndSubjectRoundTrip() {
        testing::MailServer server;
        QVERIFY(server.ok());
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        platform::mail::Message m;
        m.fromAddress = QStringLiteral("secretaria@associacao.org.br");
        m.fromName = QStringLiteral("Secretaria da Associação Comercial — São João");
        m.to = {QStringLiteral("José Conceição <jose@exemplo.com>"), QStringLiteral("b@exemplo.com")};
        m.cc = {QStringLiteral("\"Ana, Tesouraria\" <ana@exemplo.com>")};
        m.replyTo = QStringLiteral("Atendimento Ação <atendimento@associação.org.br>");
        // Longer than one encoded word, with a character beyond the basic plane.
        m.subject = QStringLiteral(
            "Convite: reunião da diretoria — pauta de orçamento, eleição e ação "
            "conjunta com as câmaras 📅 até o fim do mês");
        m.textBody = QStringLiteral("corpo");
        const platform::mail::Result r = platform::mail::send(s, m);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(server.waitForMessages(1));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("m.eml"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(server.messages().first());
        f.close();
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import email, email.policy, json, sys\n"
                                 "m = email.message_from_binary_file(open(sys.argv[1], "
                                 "'rb'), policy=email.policy.default)\n"
                                 "out = {}\n"
                                 "for h in ('Subject', 'From', 'To', 'Cc', 'Reply-To'):\n"
                                 "    v = m[h]\n"
                                 "    out[h] = [[a.display_name, a.addr_spec] for a in "
                                 "v.addresses] if h != 'Subject' else str(v)\n"
                                 "print(json.dumps(out))\n"),
                  file});
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(py.exitCode(), 0);
        const QJsonObject got = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        QCOMPARE(got[QStringLiteral("Subject")].toString(), m.subject);
        auto pair = [](const QString& name, const QString& address) { return QJsonArray{name, address}; };
        QCOMPARE(got[QStringLiteral("From")].toArray(),
                 QJsonArray{pair(m.fromName, QStringLiteral("secretaria@associacao.org.br"))});
        QCOMPARE(got[QStringLiteral("To")].toArray(),
                 (QJsonArray{pair(QStringLiteral("José Conceição"), QStringLiteral("jose@exemplo.com")),
                             pair(QString(), QStringLiteral("b@exemplo.com"))}));
        QCOMPARE(got[QStringLiteral("Cc")].toArray(),
                 QJsonArray{pair(QStringLiteral("Ana, Tesouraria"), QStringLiteral("ana@exemplo.com"))});
        QCOMPARE(got[QStringLiteral("Reply-To")].toArray(),
                 QJsonArray{pair(QStringLiteral("Atendimento Ação"),
                                 QStringLiteral("atendimento@xn--associao-xza3b.org.br"))});
        // Every header line of the message is ASCII.
        const QByteArray raw = server.messages().first();
        const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
        for (char c : head) QVERIFY(uchar(c) < 0x80);
    }

    // A line break in any header value would add headers: the message is refused, nothing is sent.
    void lineBreaksInHeaderValuesAreRefused() {
        testing::MailServer server;
        QVERIFY(server.ok());
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        const QString evil = QStringLiteral("x@exemplo.com\r\nBcc: espiao@fora.com");
        struct Case {
            const char* name;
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
            QVERIFY2(platform::mail::buildMime(m, &why).isEmpty(), c.name);
            QVERIFY2(why.contains(QStringLiteral("quebra de linha")), qPrintable(why));
            const platform::mail::Result r = platform::mail::send(s, m);
            QVERIFY2(!r.ok, c.name);
            QVERIFY2(r.error.contains(QStringLiteral("quebra de linha")), qPrintable(r.error));
        }
        QTest::qWait(300);
        QVERIFY(server.messages().isEmpty());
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
            if (c.tls != Tls::None) s.caFile = server.caFile();
            platform::mail::Message m;
            m.fromAddress = QStringLiteral("u@x.com");
            m.to = {QStringLiteral("a@exemplo.com")};
            m.subject = QStringLiteral("Assunto");
            m.textBody = QStringLiteral("corpo");
            const platform::mail::Result r = platform::mail::send(s, m);
            QVERIFY2(r.ok == c.delivered, qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + r.error));
            if (c.delivered) {
                QVERIFY(server.waitForMessages(1));
                QCOMPARE(server.authAttempts().size(), 1);
                QVERIFY2(server.authAttempts()[0].contains(QStringLiteral("\"ok\": true")), c.name);
                QVERIFY(server.authAttempts()[0].contains(
                    c.tls == Tls::None ? QStringLiteral("\"tls\": false") : QStringLiteral("\"tls\": true")));
            } else {
                QVERIFY2(r.error.contains(QStringLiteral("não oferece conexão segura")), qPrintable(r.error));
                QVERIFY2(server.authAttempts().isEmpty(), c.name);
                QVERIFY(server.messages().isEmpty());
            }
        }
    }

    // A certificate nobody vouches for is refused before any login.
    void untrustedCertificateIsRefused() {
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
        QVERIFY(server.authAttempts().isEmpty());
    }
};

VELTRA_TEST_MAIN(TestSmtp)
#include "tst_smtp.moc"
