// Sending the work-plan e-mail through a real SMTP server: what arrives, part
// by part, and the trace log of the send. What every e-mail screen does when
// it sends (the TLS rule, the size limits, line breaks, failures, a send
// outliving its window) is the shared e-mail screen's suite.

#include "EmailFixture.h"

using namespace email;

// EmailFixture supplies the session s, the send helpers (mailItem, sendAndWait, tick, rowOf), the
// trace folder and the message recorder rec used below.
class TestWorkPlanEmailSend : public EmailFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(setUp(QStringLiteral("workplanemailsend"))); }
    void cleanupTestCase() { s.close(); }
    void init() { beforeEach(); }
    // afterEach is verified, so a row that leaves the fixture in a state it rejects fails in
    // cleanup rather than in the next row.
    void cleanup() { QVERIFY(afterEach()); }

    // The whole send: the recipients (commas or blanks between them), the
    // copy, no blind copy, the subject, the HTML body as email.html, the
    // plain alternative, the attachments as they are on disk (an accented
    // name too), the read receipt, and every step traced without the
    // password. An empty CC writes no "AddCC" entry.
    void sends_data() {
        // Per row, para is typed into the recipients field as it stands, cc into the copies field,
        // and recipients is the exact RCPT list expected: the To addresses in typed order, then
        // the copy.
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QStringList>("recipients");
        QTest::newRow("comma and blank, cc")
            << QStringLiteral("ana@x.org.br, beto@y.com") << QStringLiteral("chefe@z.com")
            << QStringList{QStringLiteral("ana@x.org.br"), QStringLiteral("beto@y.com"),
                           QStringLiteral("chefe@z.com")};
        // The lone blank as separator and the trailing comma must yield no empty recipient; with
        // no copy the envelope holds only the two To addresses.
        QTest::newRow("blank only, no cc")
            << QStringLiteral("ana@x.org.br beto@y.com,") << QString()
            << QStringList{QStringLiteral("ana@x.org.br"), QStringLiteral("beto@y.com")};
    }
    void sends() {
        QFETCH(QString, para);
        QFETCH(QString, cc);
        QFETCH(QStringList, recipients);
        // A fresh server per row, accepting kUser with kPassword, so the message and envelope
        // counts below start from zero.
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        const int item = addItem(QStringLiteral("ENVIO"), kArea2);
        QByteArray pdf;
        // 5000 random bytes cover every byte value, so any re-encoding or line-end change of the
        // attachment shows in the byte and hash comparisons.
        for (int i = 0; i < 5000; ++i) pdf += char(QRandomGenerator::global()->bounded(256));
        // Three documents: the pdf stored with its bytes, ata.txt stored empty and written on disk
        // just below, and fora.txt never ticked, so exactly two attachments are expected.
        const int accented = addDocument(item, QStringLiteral("relatório ação.pdf"), pdf.size(), {}, pdf);
        const int plainDoc = addDocument(item, QStringLiteral("ata.txt"), 0, {}, QByteArray());
        const int unticked = addDocument(item, QStringLiteral("fora.txt"), 3);
        {
            // The scope closes f before the send so its content is on disk; the attachment checks
            // expect these exact bytes, CRLF included.
            QFile f(documentFile(item, QStringLiteral("ata.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ata da reunião\r\n");
        }
        // Clearing the trace makes traceTexts below hold only this send's lines.
        folder().clearTrace();
        QString html, plain;
        QString staged;
        // The lambda runs on the open e-mail screen; html and plain are copied out of it before
        // mailItem returns.
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            testing::typeInto(m->recipients(), para);
            testing::typeInto(m->copies(), cc);
            // Click then End puts the cursor after the prefilled subject, so " - pauta" is
            // appended and the expected subject is the prefilled text plus this suffix.
            QTest::mouseClick(m->subject(), Qt::LeftButton);
            QTest::keyClick(m->subject(), Qt::Key_End);
            QTest::keyClicks(m->subject(), " - pauta");
            tick(m, rowOf(m, accented));
            tick(m, rowOf(m, plainDoc));
            // rowOf maps a document id to its current row; ticking turns on only the two
            // documents, and fora.txt stays off.
            QVERIFY(m->documents()[rowOf(m, accented)].ticked);
            QVERIFY(!m->documents()[rowOf(m, unticked)].ticked);
            // The free text typed last goes along: leaving it for the button recomposes.
            QTest::mouseClick(m->freeText()->viewport(), Qt::LeftButton);
            QTest::keyClicks(m->freeText(), "Segue a pauta");
            // After sendAndWait succeeds, html and plain are the bodies that were composed and
            // sent.
            QVERIFY(sendAndWait(m));
            html = m->html();
            plain = m->plainText();
        }));
        QVERIFY(html.contains(QStringLiteral("Segue a pauta")));
        QVERIFY(plain.contains(QStringLiteral("Segue a pauta")));
        // The success box is the only message shown during the send.
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QVERIFY(server.waitForMessages(1));
        QCOMPARE(server.messages().size(), 1);
        const testing::MailPart mail = testing::parseMail(server.messages().first());
        QCOMPARE(mail.header(QStringLiteral("Subject")), QStringLiteral("Mardevolo OPLEM / DURVENT - pauta"));
        QVERIFY(mail.header(QStringLiteral("From")).contains(kUser));
        QVERIFY(mail.header(QStringLiteral("From")).contains(QStringLiteral("MARDEVOLO")));
        QVERIFY(mail.header(QStringLiteral("To")).contains(QStringLiteral("ana@x.org.br")));
        QVERIFY(mail.header(QStringLiteral("To")).contains(QStringLiteral("beto@y.com")));
        // A Cc header appears exactly when the cc column is non-empty.
        QCOMPARE(hasHeader(mail, QStringLiteral("Cc")), !cc.isEmpty());
        QVERIFY(!hasHeader(mail, QStringLiteral("Bcc")));
        QVERIFY(mail.header(QStringLiteral("Disposition-Notification-To")).contains(kUser));
        // Every recipient, no other.
        const QStringList envelopes = server.envelopes();
        QCOMPARE(envelopes.size(), 1);
        QStringList rcpt;
        // Each envelope is JSON text; its rcpt array lists the addresses in the order the client
        // gave them.
        for (const QJsonValue& v :
             QJsonDocument::fromJson(envelopes.first().toUtf8()).object()[QStringLiteral("rcpt")].toArray())
            rcpt << v.toString();
        QCOMPARE(rcpt, recipients);
        // The bodies.
        QFile file(folder().file(QStringLiteral("email.html")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString onDisk = QString::fromUtf8(file.readAll());
        QCOMPARE(onDisk, html);
        // normal maps CRLF to LF and trims, because transfer encoding may change line ends and
        // trailing blank lines.
        auto normal = [](QString t) {
            return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
        };
        QCOMPARE(normal(partText(mail.find(QStringLiteral("text/html")))), normal(html));
        QCOMPARE(normal(partText(mail.find(QStringLiteral("text/plain")))), normal(plain));
        // The attachments, byte for byte.
        const QList<const testing::MailPart*> parts = mail.attachments();
        QCOMPARE(parts.size(), 2);
        QMap<QString, QByteArray> got;
        // Attachments are keyed by their decoded file names, so the accented name must survive
        // header encoding to be found.
        for (const testing::MailPart* p : parts) got[p->fileName()] = p->body;
        QCOMPARE(got.value(QStringLiteral("relatório ação.pdf")), pdf);
        QCOMPARE(got.value(QStringLiteral("ata.txt")), QByteArray("ata da reunião\r\n"));
        // Python's email package reads the same message.
        const QJsonObject py = testing::readWithPython(
            server.messages().first(),
            QStringLiteral(
                "def addrs(h):\n"
                "    return [a.addr_spec for a in m[h].addresses] if m[h] else []\n"
                "att = {p.get_filename(): hashlib.sha256(p.get_payload(decode=True)).hexdigest()\n"
                "       for p in m.iter_attachments()}\n"
                "print(json.dumps({'to': addrs('To'), 'cc': addrs('Cc'), 'bcc': m['Bcc'] is not None,\n"
                "  'subject': str(m['Subject']), 'receipt': str(m['Disposition-Notification-To'] or ''),\n"
                "  'html': m.get_body(('html',)).get_content(), 'plain': "
                "m.get_body(('plain',)).get_content(),\n"
                "  'att': att}))\n"));
        QVERIFY(!py.isEmpty());
        QStringList pyTo, pyCc;
        for (const QJsonValue& v : py[QStringLiteral("to")].toArray()) pyTo << v.toString();
        for (const QJsonValue& v : py[QStringLiteral("cc")].toArray()) pyCc << v.toString();
        // Python splits To and Cc; joined in that order they must match the envelope list.
        QCOMPARE(pyTo + pyCc, recipients);
        QVERIFY(!py[QStringLiteral("bcc")].toBool());
        QCOMPARE(py[QStringLiteral("subject")].toString(),
                 QStringLiteral("Mardevolo OPLEM / DURVENT - pauta"));
        QVERIFY(py[QStringLiteral("receipt")].toString().contains(kUser));
        QCOMPARE(normal(py[QStringLiteral("html")].toString()), normal(onDisk));
        QCOMPARE(normal(py[QStringLiteral("plain")].toString()), normal(plain));
        const QJsonObject att = py[QStringLiteral("att")].toObject();
        QCOMPARE(att.size(), 2);
        QCOMPARE(att[QStringLiteral("relatório ação.pdf")].toString(),
                 QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(att[QStringLiteral("ata.txt")].toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(QByteArray("ata da reunião\r\n"), QCryptographicHash::Sha256)
                         .toHex()));
        // The trace, from the documents to the outcome, in order.
        const QStringList trace = traceTexts();
        // Only lines from "Anexando os arquivos...." on are compared; lines before it belong to
        // opening the screen.
        const int from = trace.indexOf(QStringLiteral("Anexando os arquivos...."));
        QVERIFY(from >= 0);
        const QStringList tail = trace.mid(from);
        const QStringList copies = tail.filter(QRegularExpression(QStringLiteral("^Copiando o arquivo ")));
        QCOMPARE(copies.size(), 2);
        // The documents go from the last of the list to the first.
        const QString copyLine = copies[0];
        QVERIFY2(copyLine.startsWith(QStringLiteral("Copiando o arquivo ") +
                                     documentFile(item, QStringLiteral("ata.txt")) +
                                     QStringLiteral(" -=- para -=- ")),
                 qPrintable(copyLine));
        QVERIFY(copyLine.endsWith(QStringLiteral("/ata.txt")));
        // The staging target is the text after the separator; it lies under the ARQUIVOS_EMAIL
        // program folder, and the pdf is staged beside it.
        staged = copyLine.section(QStringLiteral(" -=- para -=- "), 1);
        QVERIFY(staged.startsWith(core::programPath(QStringLiteral("ARQUIVOS_EMAIL")) + QLatin1Char('/')));
        const QString stagedPdf = QFileInfo(staged).path() + QStringLiteral("/relatório ação.pdf");
        // FromName and Password are traced as empty values, and AddAddress carries para exactly as
        // typed, separators included.
        QStringList expected = {
            QStringLiteral("Anexando os arquivos...."),
            copyLine,
            QStringLiteral("Copiando o arquivo ") + documentFile(item, QStringLiteral("relatório ação.pdf")) +
                QStringLiteral(" -=- para -=- ") + stagedPdf,
            QStringLiteral("EnvioEmail|Preparando o email"),
            value(QStringLiteral("EnvioEmail|Subject"), QStringLiteral("Mardevolo OPLEM / DURVENT - pauta")),
            value(QStringLiteral("EnvioEmail|From"), kUser),
            value(QStringLiteral("EnvioEmail|FromName"), QString()),
            value(QStringLiteral("EnvioEmail|AddAddress"), para)};
        if (!cc.isEmpty()) expected << value(QStringLiteral("EnvioEmail|AddCC"), cc);
        expected << value(QStringLiteral("EnvioEmail|Host"), QStringLiteral("127.0.0.1"))
                 << value(QStringLiteral("EnvioEmail|Username"), kUser)
                 << value(QStringLiteral("EnvioEmail|Password"), QString())
                 << value(QStringLiteral("EnvioEmail|Port"), QString::number(server.port()))
                 << value(QStringLiteral("EnvioEmail|Anexando o arquivo"), staged)
                 << value(QStringLiteral("EnvioEmail|Anexando o arquivo"), stagedPdf)
                 << value(QStringLiteral("EnvioEmail|"), QStringLiteral("Email enviado com sucesso!"));
        // Statements of the document look-ups come between; the send's own lines keep their order.
        QStringList own;
        // Keeping only tail lines that appear in expected drops the interleaved look-ups while
        // preserving order, so the comparison also checks the sequence.
        for (const QString& l : tail)
            if (expected.contains(l)) own << l;
        QCOMPARE(own, expected);
        if (cc.isEmpty()) {
            for (const QString& l : trace) QVERIFY(!l.startsWith(QStringLiteral("EnvioEmail|AddCC")));
        }
        // The raw trace bytes must not hold the password's UTF-8 form anywhere, not just in the
        // Password line.
        QVERIFY(!folder().traceBytes().contains(kPassword.toUtf8()));
        // The send's staging folder is gone.
        QVERIFY(!QFileInfo::exists(staged));
        QVERIFY2(stagingLeftovers().isEmpty(), qPrintable(stagingLeftovers().join(QLatin1Char(','))));
    }
};

VELTRA_TEST_MAIN(TestWorkPlanEmailSend)
#include "tst_workplanemailsend.moc"
