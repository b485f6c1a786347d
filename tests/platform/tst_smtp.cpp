// The SMTP layer against a real SMTP server (aiosmtpd) on the loopback.

#include <QElapsedTimer>
#include <QtTest>

#include "mail/Smtp.h"
#include "support/MailServer.h"
#include "support/TestSupport.h"

class TestSmtp : public QObject {
    Q_OBJECT

    mail::Message sample(const QString& attachment) {
        mail::Message m;
        m.fromAddress = QStringLiteral("suporte@associacao.org.br");
        m.fromName = QStringLiteral("VELTRANOSIUM");
        m.replyTo = m.fromAddress;
        m.to = {QStringLiteral("a@exemplo.com"), QStringLiteral("b@exemplo.com")};
        m.cc = {QStringLiteral("c@exemplo.com")};
        m.bcc = {QStringLiteral("oculto@exemplo.com")};
        m.subject = QStringLiteral("Reunião de diretoria — pauta");
        m.textBody = QStringLiteral("Ação e coração");
        m.htmlBody = QStringLiteral("<HTML><BODY><b>Ação</b></BODY></HTML>");
        m.attachments << mail::Attachment{attachment, QString()};
        m.readReceipt = true;
        return m;
    }

private slots:
    void addressesSplitAtCommasAndBlanks() {
        QCOMPARE(mail::splitAddresses(QStringLiteral("a@x.com, b@y.com")),
                 (QStringList{"a@x.com", "b@y.com"}));
        QCOMPARE(mail::splitAddresses(QStringLiteral("a@x.com b@y.com")),
                 (QStringList{"a@x.com", "b@y.com"}));
        QCOMPARE(mail::splitAddresses(QStringLiteral(" a@x.com,, b@y.com, ")),
                 (QStringList{"a@x.com", "b@y.com"}));
        QVERIFY(mail::splitAddresses(QString()).isEmpty());
    }

    // A message with login authentication arrives whole: headers, both bodies, the attachment.
    void sendWithLoginAuthentication() {
        testing::MailServer server(QStringLiteral("suporte@associacao.org.br"), QStringLiteral("s3cr3t"));
        QVERIFY(server.ok());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("relatório.log"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray content;
        for (int i = 0; i < 5000; ++i) content += "linha " + QByteArray::number(i) + " \xc3\xa7\r\n";
        f.write(content);
        f.close();

        mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.user = QStringLiteral("suporte@associacao.org.br");
        s.password = QStringLiteral("s3cr3t");
        s.loginAuthentication = true;
        const mail::Result r = mail::send(s, sample(file));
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
        mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.user = QStringLiteral("u@x.com");
        s.password = QStringLiteral("errada");
        mail::Result r = mail::send(s, sample(file));
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(server.messages().isEmpty());

        s.port = testing::closedPort();
        QElapsedTimer t;
        t.start();
        r = mail::send(s, sample(file));
        QVERIFY(!r.ok);
        QVERIFY(t.elapsed() < 5000);

        s.port = server.port();
        s.password = QStringLiteral("certa");
        r = mail::send(s, sample(dir.filePath(QStringLiteral("nao-existe.txt"))));
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("nao-existe.txt")));
        mail::Message none = sample(file);
        none.to.clear();
        none.cc.clear();
        none.bcc.clear();
        QVERIFY(!mail::send(s, none).ok);
    }
};

VELTRA_TEST_MAIN(TestSmtp)
#include "tst_smtp.moc"
