// The activity e-mail, opened from the activity record: the letter made of
// what the record shows at that moment (unsaved edits too), the labels
// bold, the formatted texts with their formatting; the activity's kind-10
// documents offered; the developer's address in "Para" when the
// installation sets one. Received by a real SMTP server and read back with
// Python's email package.

#include <QCryptographicHash>
#include <QJsonObject>
#include <QLabel>
#include <QTextCursor>

#include "ActivityFixture.h"
#include "activities/PgaEmailScreen.h"
#include "framework/RichTextPane.h"
#include "platform/richtext/RichEdit.h"
#include "support/EmailDriver.h"
#include "support/ScreenDriver.h"

using activities::ActivityRecordScreen;
using activities::PgaEmailScreen;
using namespace activitytest;
using platform::dialogs::Recorder;
using testing::email::kPassword;
using testing::email::kUser;

class TestPgaEmail : public QObject, public testing::EmailDriver {
    Q_OBJECT

    // Opens the activity's record, lets `edit` change it, then opens the
    // e-mail from it and runs `act` there.
    bool mailActivity(int code, const std::function<void(ActivityRecordScreen*)>& edit,
                      const std::function<void(PgaEmailScreen*)>& act) {
        bool mailed = false;
        const bool opened = inRecordScreen(
            *rec, [&] { ActivityRecordScreen::run(s.session(), QString::number(code), &s.mainWindow()); },
            [&](ActivityRecordScreen* e) {
                edit(e);
                rec->onModal = [&](QDialog* d) {
                    if (auto* m = qobject_cast<PgaEmailScreen*>(d)) {
                        mailed = true;
                        act(m);
                    }
                };
                QTest::mouseClick(e->emailButton(), Qt::LeftButton);
            });
        rec->onModal = nullptr;
        return opened && mailed;
    }

private slots:
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("pgaemail")));
        QVERIFY(makeDocumentsFolder());
        folder().createKey();
        writeIni(true, QStringLiteral("dev"));
        addCatalogues();
        // The observation with a bold word.
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("Reunião com "));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("<fornecedores>"), bold);
        addActivity({.id = 9701,
                     .subject = QStringLiteral("Feira do setor"),
                     .execution = QStringLiteral("Anual"),
                     .result = QStringLiteral("Contratos fechados"),
                     .manager = kAna,
                     .responsible1 = kBruno});
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET OBSERVACAO = ? WHERE ID = 9701"),
                      {platform::richtext::toStored(&doc)});
    }
    void cleanupTestCase() { s.close(); }
    void init() {
        rec = std::make_unique<Recorder>();
        QApplication::setActiveWindow(&s.mainWindow());
    }
    void cleanup() { rec.reset(); }

    // Sent with an unsaved subject: the letter in its order with the
    // record's current values, the observation's bold kept and its text
    // escaped, the plain part without markup, the document byte for byte.
    void sendsWhatTheRecordShows() {
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        QByteArray pdf;
        for (int i = 0; i < 2000; ++i) pdf += char(i * 13);
        const int doc = addDocument(framework::documents::kActivity, 9701, QStringLiteral("ata.pdf"),
                                    pdf.size(), {}, pdf);
        addDocument(framework::documents::kActivityResponsible, 9701, QStringLiteral("outro.txt"), 5);
        QVERIFY(mailActivity(
            9701,
            [](ActivityRecordScreen* e) {
                e->subjectField()->setText(QStringLiteral("Feira ainda não salva"));
            },
            [&](PgaEmailScreen* m) {
                QCOMPARE(m->objectName(), QStringLiteral("frmEnviaEmailPGA"));
                QCOMPARE(m->subject()->text(), QStringLiteral("Plano de gestão de atividades"));
                QCOMPARE(m->recipients()->text(), QStringLiteral("dev@fornecedor.com.br"));
                QCOMPARE(m->optionCount(), 0);
                QCOMPARE(m->documents().size(), 1);
                QCOMPARE(m->documents().first().id, QString::number(doc));
                m->freeText()->setFocus();
                testing::typeText(m->freeText(), QStringLiteral("Prezados,"));
                m->compose();
                typeInto(m->recipients(), QStringLiteral("diretoria@associacao.org.br"));
                tick(m, rowOf(m, doc));
                QVERIFY(sendAndWait(m));
            }));
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QVERIFY(server.waitForMessages(1));
        const QJsonObject py = testing::readWithPython(
            server.messages().first(),
            QStringLiteral("att = {p.get_filename(): hashlib.sha256(p.get_payload(decode=True)).hexdigest()\n"
                           "       for p in m.iter_attachments()}\n"
                           "print(json.dumps({'subject': str(m['Subject']), 'to': str(m['To']),\n"
                           "  'html': m.get_body(('html',)).get_content(), 'plain': "
                           "m.get_body(('plain',)).get_content(), 'att': att}))\n"));
        QVERIFY(!py.isEmpty());
        QCOMPARE(py[QStringLiteral("subject")].toString(), QStringLiteral("Plano de gestão de atividades"));
        const QString plain = py[QStringLiteral("plain")].toString();
        const QString html = py[QStringLiteral("html")].toString();
        const QStringList order = {QStringLiteral("Prezados,"),
                                   QStringLiteral("PLANO DE GESTÃO DE ATIVIDADES - DATA: ") +
                                       core::now().date().toString(QStringLiteral("dd/MM/yyyy")),
                                   QStringLiteral("ATIVIDADE PRINCIPAL: DESENVOLVIMENTO SETORIAL"),
                                   QStringLiteral("SITUAÇÃO: EM ANDAMENTO"),
                                   QStringLiteral("TEMAS/ATIVIDADE ATINENTES: Feira ainda não salva"),
                                   QStringLiteral("EXECUCAO: Anual"),
                                   QStringLiteral("OBSERVAÇÕES:"),
                                   QStringLiteral("Reunião com <fornecedores>"),
                                   QStringLiteral("GESTOR: ANA SOUZA"),
                                   QStringLiteral("RESPONSÁVEL 1: BRUNO LIMA"),
                                   QStringLiteral("RESPONSÁVEL 2:"),
                                   QStringLiteral("RESULTADO:"),
                                   QStringLiteral("Contratos fechados")};
        int at = 0;
        for (const QString& line : order) {
            const int next = plain.indexOf(line, at);
            QVERIFY2(next >= at, qPrintable(line + QStringLiteral("\n---\n") + plain));
            at = next + int(line.size());
        }
        QVERIFY(!plain.contains(QStringLiteral("<b>")));
        QVERIFY(html.contains(QStringLiteral("<b>ATIVIDADE PRINCIPAL:</b>")));
        QVERIFY2(html.contains(QStringLiteral("&lt;fornecedores&gt;")), qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("<b>&lt;fornecedores&gt;")), qPrintable(html));
        const QJsonObject att = py[QStringLiteral("att")].toObject();
        QCOMPARE(att.size(), 1);
        QCOMPARE(att[QStringLiteral("ata.pdf")].toString(),
                 QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()));
        testing::exec(QStringLiteral("DELETE FROM ARQ_DOCUMENTO"));
    }
};

VELTRA_TEST_MAIN(TestPgaEmail)
#include "tst_pgaemail.moc"
