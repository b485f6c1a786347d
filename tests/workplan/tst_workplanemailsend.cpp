// Sending the work-plan e-mail through real SMTP servers: what arrives, part
// by part; the attachment checks; what the screen says when a send fails; the
// trace log of each send.

#include "EmailFixture.h"

using namespace email;

class TestWorkPlanEmailSend : public EmailFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(setUp(QStringLiteral("workplanemailsend"))); }
    void cleanupTestCase() { s.close(); }
    void init() { beforeEach(); }
    void cleanup() { QVERIFY(afterEach()); }

    // The whole send: the recipients (commas or blanks between them), the
    // copy, no blind copy, the subject, the HTML body as email.html, the
    // plain alternative, the attachments as they are on disk (an accented
    // name too), the read receipt, and every step traced without the
    // password. An empty CC writes no "AddCC" entry.
    void sends_data() {
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QStringList>("recipients");
        QTest::newRow("comma and blank, cc")
            << QStringLiteral("ana@x.org.br, beto@y.com") << QStringLiteral("chefe@z.com")
            << QStringList{QStringLiteral("ana@x.org.br"), QStringLiteral("beto@y.com"),
                           QStringLiteral("chefe@z.com")};
        QTest::newRow("blank only, no cc")
            << QStringLiteral("ana@x.org.br beto@y.com,") << QString()
            << QStringList{QStringLiteral("ana@x.org.br"), QStringLiteral("beto@y.com")};
    }
    void sends() {
        QFETCH(QString, para);
        QFETCH(QString, cc);
        QFETCH(QStringList, recipients);
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        const int item = addItem(QStringLiteral("ENVIO"), kArea2);
        QByteArray pdf;
        for (int i = 0; i < 5000; ++i) pdf += char(QRandomGenerator::global()->bounded(256));
        const int accented = addDocument(item, QStringLiteral("relatório ação.pdf"), pdf.size(), {}, pdf);
        const int plainDoc = addDocument(item, QStringLiteral("ata.txt"), 0, {}, QByteArray());
        const int unticked = addDocument(item, QStringLiteral("fora.txt"), 3);
        {
            QFile f(documentFile(item, QStringLiteral("ata.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ata da reunião\r\n");
        }
        folder().clearTrace();
        QString html, plain;
        QString staged;
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), para);
            typeInto(m->copies(), cc);
            QTest::mouseClick(m->subject(), Qt::LeftButton);
            QTest::keyClick(m->subject(), Qt::Key_End);
            QTest::keyClicks(m->subject(), " - pauta");
            tick(m, rowOf(m, accented));
            tick(m, rowOf(m, plainDoc));
            QVERIFY(m->documents()[rowOf(m, accented)].ticked);
            QVERIFY(!m->documents()[rowOf(m, unticked)].ticked);
            // The free text typed last goes along: leaving it for the button recomposes.
            QTest::mouseClick(m->freeText()->viewport(), Qt::LeftButton);
            QTest::keyClicks(m->freeText(), "Segue a pauta");
            QVERIFY(sendAndWait(m));
            html = m->html();
            plain = m->plainText();
        }));
        QVERIFY(html.contains(QStringLiteral("Segue a pauta")));
        QVERIFY(plain.contains(QStringLiteral("Segue a pauta")));
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QVERIFY(server.waitForMessages(1));
        QCOMPARE(server.messages().size(), 1);
        const testing::MailPart mail = testing::parseMail(server.messages().first());
        QCOMPARE(mail.header(QStringLiteral("Subject")), QStringLiteral("Mardevolo OPLEM / DURVENT - pauta"));
        QVERIFY(mail.header(QStringLiteral("From")).contains(kUser));
        QVERIFY(mail.header(QStringLiteral("From")).contains(QStringLiteral("MARDEVOLO")));
        QVERIFY(mail.header(QStringLiteral("To")).contains(QStringLiteral("ana@x.org.br")));
        QVERIFY(mail.header(QStringLiteral("To")).contains(QStringLiteral("beto@y.com")));
        QCOMPARE(hasHeader(mail, QStringLiteral("Cc")), !cc.isEmpty());
        QVERIFY(!hasHeader(mail, QStringLiteral("Bcc")));
        QVERIFY(mail.header(QStringLiteral("Disposition-Notification-To")).contains(kUser));
        // Every recipient, no other.
        const QStringList envelopes = server.envelopes();
        QCOMPARE(envelopes.size(), 1);
        QStringList rcpt;
        for (const QJsonValue& v :
             QJsonDocument::fromJson(envelopes.first().toUtf8()).object()[QStringLiteral("rcpt")].toArray())
            rcpt << v.toString();
        QCOMPARE(rcpt, recipients);
        // The bodies.
        QFile file(folder().file(QStringLiteral("email.html")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString onDisk = QString::fromUtf8(file.readAll());
        QCOMPARE(onDisk, html);
        auto normal = [](QString t) {
            return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
        };
        QCOMPARE(normal(partText(mail.find(QStringLiteral("text/html")))), normal(html));
        QCOMPARE(normal(partText(mail.find(QStringLiteral("text/plain")))), normal(plain));
        // The attachments, byte for byte.
        const QList<const testing::MailPart*> parts = mail.attachments();
        QCOMPARE(parts.size(), 2);
        QMap<QString, QByteArray> got;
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
        staged = copyLine.section(QStringLiteral(" -=- para -=- "), 1);
        QVERIFY(staged.startsWith(core::programPath(QStringLiteral("ARQUIVOS_EMAIL")) + QLatin1Char('/')));
        const QString stagedPdf = QFileInfo(staged).path() + QStringLiteral("/relatório ação.pdf");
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
        for (const QString& l : tail)
            if (expected.contains(l)) own << l;
        QCOMPARE(own, expected);
        if (cc.isEmpty()) {
            for (const QString& l : trace) QVERIFY(!l.startsWith(QStringLiteral("EnvioEmail|AddCC")));
        }
        QVERIFY(!folder().traceBytes().contains(kPassword.toUtf8()));
        // The send's staging folder is gone.
        QVERIFY(!QFileInfo::exists(staged));
        QVERIFY2(stagingLeftovers().isEmpty(), qPrintable(stagingLeftovers().join(QLatin1Char(','))));
    }

    // Without the installation's consent the password does not travel over
    // a connection without TLS: the send fails and no login is tried.
    void passwordNeedsTls() {
        writeIni(false);
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            QVERIFY(sendAndWait(m));
        }));
        // The reason on a second line, as the trace log has it; never the password.
        QCOMPARE(rec->messageTexts(),
                 QStringList{QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!\n"
                                            "O servidor SMTP não oferece conexão segura (STARTTLS, ou TLS na "
                                            "porta 465); a senha não foi enviada")});
        QVERIFY(!rec->messageTexts().first().contains(kPassword));
        QVERIFY(server.authAttempts().isEmpty());
        QVERIFY(server.messages().isEmpty());
    }

    // A password emptied on the configuration screen is stored as "NULL":
    // it means no login, and the message goes out through a server that
    // takes mail without one (before, the word was sent as the password).
    void emptiedPasswordMeansNoLogin() {
        writeIni(false);
        BigMailServer server;
        QVERIFY(server.ok());
        useServer(server.port());
        testing::exec(
            QStringLiteral("UPDATE TAB_PARAMETROS SET VALOR = 'NULL' WHERE CHAVE = 'SMTP_PASSWORD'"));
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            QVERIFY(sendAndWait(m));
        }));
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QTRY_COMPARE(server.messages().size(), 1);
    }

    // A send still running when the modal use of the screen ends (the
    // handler returns at once) goes on to its end before the screen goes:
    // the message arrives, the outcome is told and traced.
    void sendOutlivesItsModalUse() {
        testing::MailServer::Behaviour slow;
        slow.replyDelayMs = 200;
        testing::MailServer server(slow, kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        folder().clearTrace();
        bool wasSending = false;
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            QTest::mouseClick(m->sendButton(), Qt::LeftButton);
            wasSending = m->sending();
        }));
        QVERIFY(wasSending);
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QCOMPARE(server.messages().size(), 1);
        const QStringList trace = traceTexts();
        QVERIFY(std::any_of(trace.begin(), trace.end(), [](const QString& l) {
            return l.startsWith(QStringLiteral("EnvioEmail|")) &&
                   l.endsWith(QStringLiteral(": [Email enviado com sucesso!]"));
        }));
    }

    // An unreachable server: the failure is traced and told, and the screen closes.
    void unreachableServer() {
        useServer(testing::closedPort());
        folder().clearTrace();
        QString panelAtEnd;
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            connect(m, &framework::EmailScreen::sendFinished, m, [&, m] { panelAtEnd = m->panelText(); });
            QVERIFY(sendAndWait(m));
        }));
        QCOMPARE(panelAtEnd, QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!"));
        const QList<platform::dialogs::Request> boxes = rec->messages();
        QCOMPARE(boxes.size(), 1);
        // The design's message, then the reason the trace log has.
        const QStringList lines = boxes.first().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!"));
        QVERIFY(!lines.last().isEmpty());
        bool traced = false;
        for (const QString& l : traceTexts())
            traced = traced || (l.startsWith(QStringLiteral("EnvioEmail|Ocorreu um erro ao enviar email!")) &&
                                l.contains(lines.last()));
        QVERIFY(traced);
        QVERIFY(stagingLeftovers().isEmpty());
    }

    // Ticking checks the sizes: 25,000,000 bytes pass, one byte more is
    // refused and unticked.
    void sizeCheckedAtTicking() {
        const int item = addItem(QStringLiteral("TAMANHOS"), 0);
        const int exact = addDocument(item, QStringLiteral("exato.bin"), 25000000);
        const int over = addDocument(item, QStringLiteral("grande.bin"), 25000001);
        folder().clearTrace();
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            tick(m, rowOf(m, exact));
            QVERIFY(m->documents()[rowOf(m, exact)].ticked);
            QVERIFY(rec->messages().isEmpty());
            QVERIFY(traceTexts().contains(QStringLiteral("Verificando o tamanho do arquivo....")));
            tick(m, rowOf(m, over));
            QCOMPARE(rec->messageTexts(),
                     QStringList{QStringLiteral("Arquivo anexado não pode ser maior do que 25Mb")});
            QVERIFY(!m->documents()[rowOf(m, over)].ticked);
            QVERIFY(m->documents()[rowOf(m, exact)].ticked);
        }));
    }

    // The size is checked again at sending: a file grown past the limit
    // after it was ticked stops the send (nothing goes, the screen stays open
    // with sending disabled); one of exactly 25,000,000 bytes is staged and
    // sent (to a server that cannot be reached here, to keep the test short).
    void sizeCheckedAtSending_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("stops");
        QTest::newRow("25,000,001 bytes") << qint64(25000001) << true;
        QTest::newRow("25,000,000 bytes") << qint64(25000000) << false;
    }
    void sizeCheckedAtSending() {
        QFETCH(qint64, size);
        QFETCH(bool, stops);
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(stops ? server.port() : testing::closedPort());
        const int item = addItem(QStringLiteral("CRESCEU"), 0);
        const int doc = addDocument(item, QStringLiteral("cresce.bin"), 100);
        folder().clearTrace();
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            tick(m, rowOf(m, doc));
            QVERIFY(m->documents()[rowOf(m, doc)].ticked);
            QVERIFY(QFile::resize(documentFile(item, QStringLiteral("cresce.bin")), size));
            if (!stops) {
                QVERIFY(sendAndWait(m));
                return;
            }
            QTest::mouseClick(m->sendButton(), Qt::LeftButton);
            QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("Arquivo é maior doqe 25Mb")});
            QVERIFY(m->isVisible());
            QVERIFY(!m->sendButton()->isEnabled());
            QVERIFY(m->panel()->isVisible());
            // Leaving the text does not bring the button back.
            QTest::mouseClick(m->freeText()->viewport(), Qt::LeftButton);
            QVERIFY(m->freeText()->hasFocus());
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            QVERIFY(!m->sendButton()->isEnabled());
            QTest::mouseClick(m->backButton(), Qt::LeftButton);
            QVERIFY(!m->isVisible());
        }));
        const QStringList trace = traceTexts();
        QCOMPARE(trace.filter(QRegularExpression(QStringLiteral("^Copiando o arquivo .*cresce.bin"))).size(),
                 stops ? 0 : 1);
        QCOMPARE(trace.contains(QStringLiteral("EnvioEmail|Preparando o email")), !stops);
        if (!stops) {
            QCOMPARE(rec->messageTexts().size(), 1);
            QVERIFY(rec->messageTexts().first().startsWith(
                QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!\n")));
        }
        QTest::qWait(200);
        QVERIFY(server.messages().isEmpty());
        QVERIFY(stagingLeftovers().isEmpty());
    }

    // Two ticked documents with the same file name: the second copy fails,
    // its document is named, nothing is sent and the screen closes.
    void sameFileNameStops() {
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        const int item = addItem(QStringLiteral("DUPLICADO"), 0);
        const int first = addDocument(item, QStringLiteral("ata.txt"), 5);
        const int second = addDocument(item, QStringLiteral("ata.txt"), 7, QStringLiteral("outra"));
        folder().clearTrace();
        QString staged;
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            tick(m, rowOf(m, first));
            tick(m, rowOf(m, second));
            QVERIFY(sendAndWait(m));
        }));
        const QList<platform::dialogs::Request> boxes = rec->messages();
        QCOMPARE(boxes.size(), 1);
        // The list is copied from its last document to its first: the first is the second copy.
        QVERIFY2(boxes.first().text.startsWith(
                     QStringLiteral("Não foi possível copiar o arquivo: %1 para o destino ").arg(first)),
                 qPrintable(boxes.first().text));
        QVERIFY(boxes.first().text.endsWith(QStringLiteral("/ata.txt")));
        QCOMPARE(boxes.first().caption, QStringLiteral("ATENÇÃO"));
        QCOMPARE(boxes.first().icon, platform::dialogs::Icon::Information);
        QTest::qWait(200);
        QVERIFY(server.messages().isEmpty());
        for (const QString& l : traceTexts()) QVERIFY(!l.startsWith(QStringLiteral("EnvioEmail|Preparando")));
        QVERIFY(stagingLeftovers().isEmpty());
    }

    // A line break in an address field or the subject is refused before
    // anything happens; the screen stays ready to send.
    void lineBreaksRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("para") << QStringLiteral("para");
        QTest::newRow("cc") << QStringLiteral("cc");
        QTest::newRow("subject") << QStringLiteral("titulo_email");
    }
    void lineBreaksRefused() {
        QFETCH(QString, field);
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            QLineEdit* e = m->findChild<QLineEdit*>(field);
            QVERIFY(e);
            // Pasted text may carry line breaks.
            e->setText(e->text() + QStringLiteral("\r\nBcc: outro@fora.com"));
            QTest::mouseClick(m->sendButton(), Qt::LeftButton);
            QCOMPARE(rec->messages().size(), 1);
            QVERIFY(rec->messages().first().text.contains(QStringLiteral("quebra de linha")));
            QVERIFY(m->isVisible());
            QVERIFY(m->sendButton()->isEnabled());
            QVERIFY(m->panel()->isHidden());
        }));
        QTest::qWait(200);
        QVERIFY(server.messages().isEmpty());
    }

    // The exchange runs off the user-interface thread: while a large
    // document travels, timers run, the progress rises, and the screen can be
    // neither closed nor sent again.
    void sendsWhileTheScreenLives() {
        BigMailServer server;
        QVERIFY(server.ok());
        useServer(server.port(), QString());
        const int item = addItem(QStringLiteral("GRANDE"), 0);
        QByteArray block;
        for (int i = 0; i < 1000000; ++i) block += char(QRandomGenerator::global()->bounded(256));
        QByteArray content;
        while (content.size() < 12000000) content += block;
        const int doc = addDocument(item, QStringLiteral("video.bin"), content.size(), {}, content);
        int ticks = 0;
        QList<int> progress;
        bool refusedToClose = false;
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            tick(m, rowOf(m, doc));
            QVERIFY(m->documents()[rowOf(m, doc)].ticked);
            connect(m->progressBar(), &QProgressBar::valueChanged, m, [&](int v) { progress << v; });
            QTimer timer;
            connect(&timer, &QTimer::timeout, [&] {
                if (m->sending()) ++ticks;
            });
            timer.start(5);
            QTest::mouseClick(m->sendButton(), Qt::LeftButton);
            QVERIFY(m->sending());
            QVERIFY(m->panel()->isVisible());
            QCOMPARE(m->panelText(), QStringLiteral("Enviando ..."));
            QVERIFY(!m->sendButton()->isEnabled());
            QVERIFY(!m->backButton()->isEnabled());
            QTest::keyClick(m, Qt::Key_Escape);
            m->close();
            refusedToClose = m->isVisible();
            QElapsedTimer t;
            t.start();
            while (m->isVisible() && t.elapsed() < 60000) QTest::qWait(20);
            QVERIFY(!m->isVisible());
        }));
        QVERIFY(refusedToClose);
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QVERIFY(ticks > 0);
        QVERIFY2(progress.size() >= 3, qPrintable(QString::number(progress.size())));
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(progress.last() > 0);
        QCOMPARE(server.messages().size(), 1);
        const testing::MailPart mail = testing::parseMail(server.messages().first());
        const QList<const testing::MailPart*> parts = mail.attachments();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first()->body.size(), content.size());
        QVERIFY(parts.first()->body == content);
    }
};

VELTRA_TEST_MAIN(TestWorkPlanEmailSend)
#include "tst_workplanemailsend.moc"
