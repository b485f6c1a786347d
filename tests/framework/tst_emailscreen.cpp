// The shared e-mail screen through a minimal screen of its own: what a
// setup changes in it (no free text, documents listed but not tickable, a
// notice while the letter is composed), the letter it composes, and what
// every e-mail screen does when it sends through a real SMTP server: the
// password only inside TLS unless allowed, the size limits at ticking and at
// sending, line breaks refused in the headers, failures told and traced, a
// send that runs off the interface thread and outlives its modal use.

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "framework/EmailScreen.h"
#include "platform/richtext/RichEdit.h"
#include "support/EmailDriver.h"
#include "support/TestSupport.h"

using namespace testing::email;
using testing::MailServer;

namespace {

// The document kind the minimal screen offers, and the record whose letter
// tests the setups (the send cases use records of their own).
constexpr int kKind = 6;
constexpr int kRecord = 900;

// A screen of a record: a line and a labelled value.
class MinimalEmailScreen : public framework::EmailScreen {
public:
    MinimalEmailScreen(framework::Session& s, framework::EmailScreenSetup setup, int code = kRecord)
        : framework::EmailScreen(s, QString::number(code), std::move(setup)) {}
    bool noticeShownWhileComposing = false;
    int compositions = 0;

protected:
    void writeLetter(framework::Letter& letter) override {
        ++compositions;
        noticeShownWhileComposing = composingNotice()->isVisible();
        letter.line(QStringLiteral("CARTA DE TESTE"));
        letter.field(QStringLiteral("<b>VALOR:</b> "), QStringLiteral("1 < 2"));
    }
};

framework::EmailScreenSetup setupOf(bool plain) {
    framework::EmailScreenSetup s;
    s.name = QStringLiteral("frmEmailTeste");
    s.subject = QStringLiteral("Teste");
    s.documentKind = kKind;
    if (!plain) {
        s.freeText = false;
        s.documentsTickable = false;
        s.composingNotice = QStringLiteral("ATUALIZANDO ....");
    }
    return s;
}

}  // namespace

class TestEmailScreen : public QObject, public testing::EmailDriver {
    Q_OBJECT

    int nextRecord = 901;

    // Shows the minimal screen of a record modally and works in it while it is shown.
    bool mailRecord(int code, const std::function<void(MinimalEmailScreen*)>& work) {
        MinimalEmailScreen screen(s.session(), setupOf(true), code);
        return testing::inModal<MinimalEmailScreen>(
            *rec, [&] { screen.runModal(); }, work);
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("emailscreen"));
        QVERIFY(s.loggedIn());
        QVERIFY(makeDocumentsFolder());
        folder().createKey();
        testing::exec(
            QStringLiteral("INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, "
                           "CAMINHO) VALUES (9001, 1, 900, 6, 'PAUTA', 'AGENDA\\900\\pauta.pdf')"));
    }
    void cleanupTestCase() { s.close(); }
    void init() {
        rec = std::make_unique<Recorder>();
        writeIni();
    }
    void cleanup() { rec.reset(); }

    // As the setup says: the free text shown or not, the documents tickable
    // or only listed, the notice over the preview while the letter is written.
    void setupOptions_data() {
        QTest::addColumn<bool>("plain");
        QTest::newRow("default") << true;
        QTest::newRow("day reminder's setup") << false;
    }
    void setupOptions() {
        QFETCH(bool, plain);
        MinimalEmailScreen screen(s.session(), setupOf(plain));
        bool checked = false;
        rec->onModal = [&](QDialog*) {
            checked = true;
            QCOMPARE(screen.findChild<QGroupBox*>(QStringLiteral("grpTexto"))->isVisible(), plain);
            QTreeView* list = screen.attachmentList();
            QCOMPARE(list->model()->rowCount(), 1);
            const QModelIndex first = list->model()->index(0, 0);
            QCOMPARE(bool(list->model()->flags(first) & Qt::ItemIsUserCheckable), plain);
            QCOMPARE(first.data(Qt::CheckStateRole).isValid(), plain);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(first).topLeft() + QPoint(8, 4));
            list->model()->setData(first, Qt::Checked, Qt::CheckStateRole);
            QCOMPARE(screen.documents().first().ticked, plain);
            QCOMPARE(screen.noticeShownWhileComposing, !plain);
            QVERIFY(screen.composingNotice()->isHidden());
            if (!plain) QCOMPARE(screen.composingNotice()->text(), QStringLiteral("ATUALIZANDO ...."));
            // The letter: its own markup as markup, the value as text.
            QVERIFY(screen.html().contains(QStringLiteral("<b>VALOR:</b> 1 &lt; 2")));
            QCOMPARE(screen.plainText(), QStringLiteral("CARTA DE TESTE\nVALOR: 1 < 2"));
        };
        screen.runModal();
        QVERIFY(checked);
        QVERIFY(screen.compositions >= 1);
    }

    // Without the installation's consent the password does not travel over
    // a connection without TLS: the send fails and no login is tried.
    void passwordNeedsTls() {
        writeIni(false);
        MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        QVERIFY(mailRecord(kRecord, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            QVERIFY(sendAndSettle(m));
        }));
        // The reason on a second line; never the password.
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
        QVERIFY(mailRecord(kRecord, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            QVERIFY(sendAndWait(m));
        }));
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QTRY_COMPARE(server.messages().size(), 1);
    }

    // A send still running when the modal use of the screen ends (the
    // handler returns at once) goes on to its end before the screen goes:
    // the message arrives, the outcome is told and traced.
    void sendOutlivesItsModalUse() {
        MailServer::Behaviour slow;
        slow.replyDelayMs = 200;
        MailServer server(slow, kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        folder().clearTrace();
        bool wasSending = false;
        QVERIFY(mailRecord(kRecord, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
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

    // A send that fails leaves the screen as it was: the recipients, the
    // subject, the free text and the ticked documents stay, the reason is
    // told in plain words (the server's answer quoted where it refused
    // something), libcurl's own text goes to the trace log, and the user can
    // correct and send again; a message sent closes the screen.
    void failedSendKeepsTheScreen_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reasonHas");
        QTest::addColumn<QString>("tracedHas");
        QTest::newRow("server unreachable") << "unreachable"
                                            << "Não foi possível conectar ao servidor de e-mail 127.0.0.1"
                                            << "Failed to connect";
        QTest::newRow("recipient refused")
            << "recipient"
            << "recusou o destinatário errado@x.org.br. O servidor respondeu: \"550 5.1.1 <errado@x.org.br>: "
               "Recipient address rejected"
            << "RCPT failed: 550";
        QTest::newRow("message too large")
            << "size"
            << "e o servidor de e-mail aceita no máximo 0,2 MB. Desmarque anexos"
            << "MAIL failed: 552";
        QTest::newRow("login refused") << "login"
                                       << "recusou o login do usuário \"envio@associacao.org.br\""
                                       << "Login denied";
    }
    void failedSendKeepsTheScreen() {
        QFETCH(QString, failure);
        QFETCH(QString, reasonHas);
        QFETCH(QString, tracedHas);
        MailServer::Behaviour b;
        if (failure == QLatin1String("recipient")) b.refusedRecipients = {QStringLiteral("errado@x.org.br")};
        if (failure == QLatin1String("size")) b.dataSizeLimit = 200'000;
        MailServer server(b, kUser, kPassword);
        QVERIFY(server.ok());
        useServer(failure == QLatin1String("unreachable") ? testing::closedPort() : server.port(),
                  failure == QLatin1String("login") ? QStringLiteral("senha-errada") : kPassword);
        const int item = nextRecord++;
        const int doc = addDocument(kKind, item, QStringLiteral("fotos.zip"), 300'000);
        const QString para = failure == QLatin1String("recipient")
                                 ? QStringLiteral("ana@x.org.br, errado@x.org.br")
                                 : QStringLiteral("ana@x.org.br");
        folder().clearTrace();
        bool sentAgain = false;
        QVERIFY(mailRecord(item, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), para);
            testing::typeInto(m->copies(), QStringLiteral("bia@x.org.br"));
            testing::typeInto(m->subject(), QStringLiteral("Pauta da reuniao"));
            QTest::mouseClick(m->freeText()->viewport(), Qt::LeftButton);
            QTest::keyClicks(m->freeText(), QStringLiteral("Texto escrito com cuidado"));
            tick(m, rowOf(m, doc));
            QVERIFY(sendAndSettle(m));
            // Everything as it was, ready to send again.
            QVERIFY(m->isVisible());
            QCOMPARE(m->recipients()->text(), para);
            QCOMPARE(m->copies()->text(), QStringLiteral("bia@x.org.br"));
            QCOMPARE(m->subject()->text(), QStringLiteral("Pauta da reuniao"));
            QCOMPARE(m->freeText()->toPlainText(), QStringLiteral("Texto escrito com cuidado"));
            QVERIFY(m->documents()[rowOf(m, doc)].ticked);
            QVERIFY(m->sendButton()->isEnabled());
            QVERIFY(m->backButton()->isEnabled());
            QVERIFY(m->panel()->isHidden());
            const QList<platform::dialogs::Request> boxes = rec->messages();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().icon, platform::dialogs::Icon::Error);
            const QStringList lines = boxes.first().text.split(QLatin1Char('\n'));
            QCOMPARE(lines.first(), QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!"));
            QVERIFY2(lines.value(1).contains(reasonHas), qPrintable(boxes.first().text));
            QVERIFY2(!boxes.first().text.contains(tracedHas), qPrintable(boxes.first().text));
            // Corrected where the screen can correct it, and sent again.
            rec->clear();
            if (failure == QLatin1String("recipient")) {
                QVERIFY(m->recipients()->hasFocus());
                testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br, certo@x.org.br"));
            } else if (failure == QLatin1String("size")) {
                tick(m, rowOf(m, doc));
            } else {
                return;
            }
            QVERIFY(sendAndSettle(m));
            sentAgain = !m->isVisible();
        }));
        // The technical account in the trace log, never the password.
        const QStringList trace = traceTexts();
        const QStringList failed =
            trace.filter(QStringLiteral("EnvioEmail|Ocorreu um erro ao enviar email!"));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().contains(tracedHas), qPrintable(failed.first()));
        QVERIFY2(failed.first().contains(reasonHas), qPrintable(failed.first()));
        for (const QString& l : trace) QVERIFY(!l.contains(QStringLiteral("senha-errada")));
        if (failure == QLatin1String("recipient") || failure == QLatin1String("size")) {
            QVERIFY(sentAgain);
            QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
            QVERIFY(server.waitForMessages(1));
            const testing::MailPart mail = testing::parseMail(server.messages().first());
            QCOMPARE(mail.header(QStringLiteral("Subject")), QStringLiteral("Pauta da reuniao"));
            QCOMPARE(mail.attachments().size(), failure == QLatin1String("size") ? 0 : 1);
            const QString envelope = server.envelopes().value(0);
            QVERIFY2(envelope.contains(QStringLiteral("certo@x.org.br")) ==
                         (failure == QLatin1String("recipient")),
                     qPrintable(envelope));
        } else {
            QVERIFY(server.messages().isEmpty());
        }
        QVERIFY(stagingLeftovers().isEmpty());
    }

    // "Para" without an address, or an address that is no address, is
    // refused before anything is staged or sent; the screen stays as it was.
    void recipientsCheckedBeforeSending_data() {
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString none = QStringLiteral("Informe pelo menos um destinatário no campo \"Para\".");
        QTest::newRow("empty") << ""
                               << "" << none << "para";
        QTest::newRow("blanks and commas") << " , ;  "
                                           << "bia@x.org.br" << none << "para";
        QTest::newRow("no domain") << "ana@x.org.br, joao"
                                   << ""
                                   << "\"joao\" no campo \"Para\" não é um endereço de e-mail válido "
                                      "(nome@dominio). Corrija-o antes de enviar o e-mail."
                                   << "para";
        QTest::newRow("cc without the name") << "ana@x.org.br"
                                             << "@x.org.br"
                                             << "\"@x.org.br\" no campo \"CC\" não é um endereço de e-mail "
                                                "válido (nome@dominio). Corrija-o antes de enviar o e-mail."
                                             << "cc";
    }
    void recipientsCheckedBeforeSending() {
        QFETCH(QString, para);
        QFETCH(QString, cc);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        folder().clearTrace();
        QVERIFY(mailRecord(kRecord, [&](MinimalEmailScreen* m) {
            m->recipients()->setText(para);
            m->copies()->setText(cc);
            QTest::mouseClick(m->sendButton(), Qt::LeftButton);
            QCOMPARE(rec->messageTexts(), QStringList{message});
            QVERIFY(m->isVisible());
            QVERIFY(!m->sending());
            QVERIFY(m->panel()->isHidden());
            QVERIFY(m->sendButton()->isEnabled());
            QCOMPARE(m->recipients()->text(), para);
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     focus);
        }));
        QVERIFY(!traceTexts().contains(QStringLiteral("Anexando os arquivos....")));
        // The screen refused before sending; a probe sent after shows the server got nothing.
        QVERIFY(server.probe());
        QVERIFY(server.messages().isEmpty());
    }

    // Ticking checks the sizes: 25,000,000 bytes pass, one byte more is
    // refused and unticked.
    void sizeCheckedAtTicking() {
        const int item = nextRecord++;
        const int exact = addDocument(kKind, item, QStringLiteral("exato.bin"), 25000000);
        const int over = addDocument(kKind, item, QStringLiteral("grande.bin"), 25000001);
        folder().clearTrace();
        QVERIFY(mailRecord(item, [&](MinimalEmailScreen* m) {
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
    // after it was ticked stops the send before anything travels; it is told
    // and unticked, the panel goes away and the screen is ready to send again
    // (without it). One of exactly 25,000,000 bytes is staged and sent (to a
    // server that cannot be reached here, to keep the test short).
    void sizeCheckedAtSending_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("stops");
        QTest::newRow("25,000,001 bytes") << qint64(25000001) << true;
        QTest::newRow("25,000,000 bytes") << qint64(25000000) << false;
    }
    void sizeCheckedAtSending() {
        QFETCH(qint64, size);
        QFETCH(bool, stops);
        MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(stops ? server.port() : testing::closedPort());
        const int item = nextRecord++;
        const int doc = addDocument(kKind, item, QStringLiteral("cresce.bin"), 100);
        folder().clearTrace();
        bool sentWithout = false;
        QVERIFY(mailRecord(item, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            tick(m, rowOf(m, doc));
            QVERIFY(m->documents()[rowOf(m, doc)].ticked);
            QVERIFY(QFile::resize(documentFile(item, QStringLiteral("cresce.bin"), kKind), size));
            if (!stops) {
                QVERIFY(sendAndSettle(m));
                return;
            }
            QTest::mouseClick(m->sendButton(), Qt::LeftButton);
            QCOMPARE(rec->messageTexts().size(), 1);
            QCOMPARE(rec->messageTexts().first().split(QLatin1Char('\n')).first(),
                     QStringLiteral("Arquivo é maior doqe 25Mb"));
            QVERIFY(rec->messageTexts().first().contains(QStringLiteral("%1 - DOC cresce.bin").arg(doc)));
            QVERIFY(m->isVisible());
            QVERIFY(!m->sending());
            QVERIFY(m->panel()->isHidden());
            QVERIFY(m->sendButton()->isEnabled());
            QVERIFY(!m->documents()[rowOf(m, doc)].ticked);
            QCOMPARE(m->recipients()->text(), QStringLiteral("ana@x.org.br"));
            rec->clear();
            QVERIFY(sendAndSettle(m));
            sentWithout = !m->isVisible();
        }));
        const QStringList trace = traceTexts();
        QCOMPARE(trace.filter(QRegularExpression(QStringLiteral("^Copiando o arquivo .*cresce.bin"))).size(),
                 stops ? 0 : 1);
        QVERIFY(trace.contains(QStringLiteral("EnvioEmail|Preparando o email")));
        if (stops) {
            QVERIFY(sentWithout);
            QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
            QVERIFY(server.waitForMessages(1));
            QVERIFY(testing::parseMail(server.messages().first()).attachments().isEmpty());
        } else {
            QCOMPARE(rec->messageTexts().size(), 1);
            QVERIFY(rec->messageTexts().first().startsWith(
                QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!\n")));
            // The send has ended; a probe sent after it shows the server got nothing.
            QVERIFY(server.probe());
            QVERIFY(server.messages().isEmpty());
        }
        QVERIFY(stagingLeftovers().isEmpty());
    }

    // Two ticked documents with the same file name both travel, the later
    // under a name of its own; a ticked document whose file is gone stops
    // the send with its reason and leaves the screen to untick it and send
    // again.
    void sameFileNameBothTravel() {
        MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        const int item = nextRecord++;
        const int first = addDocument(kKind, item, QStringLiteral("ata.txt"), 5, {}, "primeira");
        const int second =
            addDocument(kKind, item, QStringLiteral("ata.txt"), 7, QStringLiteral("outra"), "segunda");
        folder().clearTrace();
        QVERIFY(mailRecord(item, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            tick(m, rowOf(m, first));
            tick(m, rowOf(m, second));
            QVERIFY(sendAndSettle(m));
            QVERIFY(!m->isVisible());
        }));
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QVERIFY(server.waitForMessages(1));
        const testing::MailPart mail = testing::parseMail(server.messages().first());
        QMap<QString, QByteArray> parts;
        for (const testing::MailPart* p : mail.attachments()) parts.insert(p->fileName(), p->body);
        // The list is staged from its last document to its first.
        QCOMPARE(parts.keys(), (QStringList{QStringLiteral("ata (2).txt"), QStringLiteral("ata.txt")}));
        QCOMPARE(parts.value(QStringLiteral("ata.txt")), QByteArray("segunda"));
        QCOMPARE(parts.value(QStringLiteral("ata (2).txt")), QByteArray("prime"));
        QVERIFY(stagingLeftovers().isEmpty());
    }
    void missingFileStopsTheSend() {
        MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        const int item = nextRecord++;
        const int kept = addDocument(kKind, item, QStringLiteral("pauta.txt"), 5);
        const int gone = addDocument(kKind, item, QStringLiteral("sumiu.txt"), 5);
        QVERIFY(QFile::remove(documentFile(item, QStringLiteral("sumiu.txt"), kKind)));
        folder().clearTrace();
        bool sentAgain = false;
        QVERIFY(mailRecord(item, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
            tick(m, rowOf(m, kept));
            tick(m, rowOf(m, gone));
            QVERIFY(sendAndSettle(m));
            QVERIFY(m->isVisible());
            const QList<platform::dialogs::Request> boxes = rec->messages();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().text.startsWith(
                         QStringLiteral("Não foi possível copiar o arquivo: %1 para o destino ").arg(gone)),
                     qPrintable(boxes.first().text));
            QVERIFY2(boxes.first().text.contains(QStringLiteral("O arquivo %1 não existe.")
                                                     .arg(QDir::toNativeSeparators(documentFile(
                                                         item, QStringLiteral("sumiu.txt"), kKind)))),
                     qPrintable(boxes.first().text));
            QCOMPARE(boxes.first().caption, QStringLiteral("ATENÇÃO"));
            QVERIFY(m->documents()[rowOf(m, kept)].ticked);
            QVERIFY(m->documents()[rowOf(m, gone)].ticked);
            QVERIFY(m->panel()->isHidden());
            QVERIFY(m->sendButton()->isEnabled());
            rec->clear();
            tick(m, rowOf(m, gone));
            QVERIFY(sendAndSettle(m));
            sentAgain = !m->isVisible();
        }));
        QVERIFY(sentAgain);
        QVERIFY(server.waitForMessages(1));
        const testing::MailPart mail = testing::parseMail(server.messages().first());
        const QList<const testing::MailPart*> parts = mail.attachments();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first()->fileName(), QStringLiteral("pauta.txt"));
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
        MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        QVERIFY(mailRecord(kRecord, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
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
        // Refused before sending; a probe sent after shows the server got nothing.
        QVERIFY(server.probe());
        QVERIFY(server.messages().isEmpty());
    }

    // The exchange runs off the user-interface thread: while a large
    // document travels, timers run, the progress rises, and the screen can be
    // neither closed nor sent again.
    void sendsWhileTheScreenLives() {
        BigMailServer server;
        QVERIFY(server.ok());
        useServer(server.port(), QString());
        const int item = nextRecord++;
        QByteArray block;
        for (int i = 0; i < 1000000; ++i) block += char(QRandomGenerator::global()->bounded(256));
        QByteArray content;
        while (content.size() < 12000000) content += block;
        const int doc = addDocument(kKind, item, QStringLiteral("video.bin"), content.size(), {}, content);
        int ticks = 0;
        QList<int> progress;
        bool refusedToClose = false;
        QVERIFY(mailRecord(item, [&](MinimalEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("ana@x.org.br"));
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
            QTRY_VERIFY_WITH_TIMEOUT(!m->isVisible(), 60000);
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

VELTRA_TEST_MAIN(TestEmailScreen)
#include "tst_emailscreen.moc"
