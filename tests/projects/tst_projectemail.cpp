// The project e-mail, opened from the project record and the project list:
// the introduction, the chosen sections in order with their formatting, the
// project's documents; the message received by a real SMTP server and read
// with Python's email package.

#include <QCheckBox>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTableView>

#include "ProjectFixture.h"
#include "framework/DocumentPlacing.h"
#include "projects/ProjectEmailScreen.h"
#include "projects/ProjectListScreen.h"
#include "support/EmailDriver.h"

using projects::ProjectEmailScreen;
using testing::email::kPassword;
using testing::email::kUser;

// The suite drives the project e-mail screen through the session and mail helpers it inherits from
// EmailDriver. Each case opens the screen modally, acts on it inside a callback, and then checks
// what the screen or the mail server holds.
class TestProjectEmail : public QObject, public testing::EmailDriver {
    Q_OBJECT

    int project_ = 0;

    // Opens the e-mail of a project from the record screen and runs `act` on it.
    bool mailProject(int code, const std::function<void(ProjectEmailScreen*)>& act) {
        // The record screen is opened anew on each call and closed at the end, so each case starts
        // from a screen with no project loaded. A null screen fails the call before any typing.
        auto* record = testing::openScreen<projects::ProjectRecordScreen>(s, kRecordKey);
        if (!record) return false;
        // Typing the code loads that project on the record screen, so the e-mail button below acts
        // on it.
        testing::typeCode(record, QString::number(code));
        // The click happens inside inModal, so `act` runs while the dialog is open. The cases here
        // end the dialog themselves, by rejecting or by sending. The result is true only if the
        // e-mail screen was seen and the record screen then closed.
        const bool seen = testing::inModal<ProjectEmailScreen>(
            *rec, [record] { QTest::mouseClick(record->emailButton(), Qt::LeftButton); }, act);
        return seen && testing::closeScreen(s, kRecordKey);
    }

private slots:
    void initTestCase() {
        // The session and the mail settings are prepared once, before any case runs. A failed
        // login or folder stops the suite here.
        QVERIFY(s.openActive(QStringLiteral("projectemail")));
        QVERIFY(makeDocumentsFolder());
        folder().createKey();
        writeIni();
        // The project inserted below points at this status row through ID_STATUS = 1.
        testing::exec(QStringLiteral(
            "INSERT INTO STATUS_PROJETO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (1, 'ATIVO', 'S', 1)"));
        QStringList stored;
        // Each of the nine sections gets "Seção N " in normal weight followed by "em negrito" in
        // bold. A sent message can then be checked both for the section's number and for the kept
        // bold.
        for (int i = 1; i <= 9; ++i) {
            QTextDocument doc;
            QTextCursor c(&doc);
            c.insertText(QStringLiteral("Seção %1 ").arg(i));
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            c.insertText(QStringLiteral("em negrito"), bold);
            stored << platform::richtext::toStored(&doc);
        }
        // Index 4 is the fifth section. Cleared, it is stored as NULL below, giving an empty
        // section whose heading must still appear.
        stored[4].clear();  // OPERACIONAL empty
        project_ = 4100;
        // The title carries angle brackets, so the HTML part must escape them while the plain part
        // keeps them as typed.
        QVariantList p = {project_, QStringLiteral("FEIRA <DE> NEGÓCIOS"), QDate(2026, 9, 15)};
        // Empty texts become NULL. The nine values fill the nine placeholders after the fixed
        // columns, in the order of sectionColumns.
        for (const QString& t : stored) p << (t.isEmpty() ? QVariant() : QVariant(t));
        testing::exec(QStringLiteral(
                          "INSERT INTO PROJETO (ID, ID_EMPRESA, TITULO, DATA, LOCAL, ID_STATUS, USUARIO, %1) "
                          "VALUES (?, 1, ?, ?, 'CENTRO DE EVENTOS', 1, 'OUTRO', ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(projects::sectionColumns()),
                      p);
    }
    void cleanupTestCase() { s.close(); }
    // A fresh Recorder per case catches that case's message boxes and dialogs. The main window is
    // made active so key and mouse events reach the screens.
    void init() {
        rec = std::make_unique<Recorder>();
        QApplication::setActiveWindow(&s.mainWindow());
    }
    void cleanup() { rec.reset(); }

    // What the screen shows when it opens: the subject, the introduction, the
    // nine boxes ticked, the project's kind-5 documents (not another kind's).
    void opensComposed() {
        // The project gets one document of the project kind and one of kind 4. Only the first must
        // be listed on the screen.
        const int doc =
            addDocument(framework::documents::kProject, project_, QStringLiteral("plano.pdf"), 10);
        addDocument(4, project_, QStringLiteral("de outro tipo.txt"), 3);
        QVERIFY(mailProject(project_, [&](ProjectEmailScreen* m) {
            QCOMPARE(m->objectName(), QStringLiteral("frmEnvioEmailProjeto"));
            QCOMPARE(m->subject()->text(), QStringLiteral("Gestão Eletrônica OPLEM / DURVENT"));
            QCOMPARE(m->optionCount(), 9);
            for (int i = 0; i < 9; ++i) QVERIFY(m->optionTicked(i));
            QCOMPARE(m->optionBox(1)->text(), QStringLiteral("Execução"));
            const QString intro = m->freeText()->toPlainText();
            // The introduction is seven lines, the second being a single space. The last change is
            // expected as today's date in dd/MM/yyyy.
            QCOMPARE(
                intro.split(u'\n'),
                (QStringList{QStringLiteral("Favor verificar o projeto abaixo relacionado:"),
                             QStringLiteral(" "), QStringLiteral("Projeto Nº: %1").arg(project_),
                             QStringLiteral("Descrição: FEIRA <DE> NEGÓCIOS"),
                             QStringLiteral("Local: CENTRO DE EVENTOS"), QStringLiteral("Data: 15/09/2026"),
                             QStringLiteral("Última Alteração: ") +
                                 QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))}));
            QCOMPARE(m->documents().size(), 1);
            QCOMPARE(m->documents().first().id, QString::number(doc));
            QCOMPARE(m->composingNotice()->text(), QStringLiteral("ATUALIZANDO ...."));
            // The notice keeps its text but stays hidden once the message has been composed.
            QVERIFY(m->composingNotice()->isHidden());
            // Every section in order; an empty one still has its heading.
            const QString plain = m->plainText();
            // `at` only moves forward, so each heading must occur at or after the previous one.
            // indexOf gives -1 for a missing heading, which fails with that heading's name.
            int at = 0;
            for (const char* h : {"OBJETIVOS:", "EXECUÇÃO:", "FINANCEIRO:", "PATROCÍNIOS:", "OPERACIONAL:",
                                  "COMUNICAÇÃO:", "SUPRIMENTOS:", "CONTRAPARTIDAS:", "RESULTADOS:"}) {
                const int next = plain.indexOf(QString::fromUtf8(h), at);
                QVERIFY2(next >= at, h);
                at = next;
            }
            // Rejecting closes the dialog without sending, so inModal can return.
            m->reject();
        }));
        // The documents are removed so the next case's document list starts empty.
        testing::exec(QStringLiteral("DELETE FROM ARQ_DOCUMENTO"));
    }

    // Sent: the chosen sections only, in order, bold kept as HTML, the plain
    // part without markup, the attachment byte for byte; the sender's name
    // from SMTP_FROMNAME. Python's email package reads the same.
    void sendsTheChosenSections() {
        // A local SMTP server with the test credentials receives the message, and useServer points
        // the program at its port.
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        setParam(QStringLiteral("SMTP_FROMNAME"), QStringLiteral("Associação Comercial"));
        QByteArray pdf;
        // These are 3000 bytes of varied values, zeros and high bytes among them, so the
        // attachment must survive the mail encoding unchanged. It is compared later by SHA-256.
        for (int i = 0; i < 3000; ++i) pdf += char(i * 7);
        const int doc = addDocument(framework::documents::kProject, project_, QStringLiteral("orçamento.pdf"),
                                    pdf.size(), {}, pdf);
        QString html, plain;
        QVERIFY(mailProject(project_, [&](ProjectEmailScreen* m) {
            testing::typeInto(m->recipients(), QStringLiteral("diretoria@associacao.org.br"));
            // The clicks untick seven boxes, leaving indexes 2 and 7 ticked, which are the third
            // and eighth headings, FINANCEIRO and CONTRAPARTIDAS.
            for (int i : {0, 1, 3, 4, 5, 6, 8})
                QTest::mouseClick(m->optionBox(i), Qt::LeftButton);  // 3 and 8 stay
            QVERIFY(!m->composingNotice()->isVisible());
            // The document's row is found by its id and ticked, so exactly one attachment goes
            // out.
            tick(m, rowOf(m, doc));
            QVERIFY(sendAndWait(m));
            html = m->html();
            plain = m->plainText();
        }));
        // Exactly one message box, the success one, is expected; any error box would add a second
        // text.
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QVERIFY(server.waitForMessages(1));
        const QByteArray raw = server.messages().first();
        // The raw message is handed to Python. The script maps each attachment's filename to the
        // SHA-256 of its decoded payload and prints From, Subject and both bodies as one JSON
        // object.
        const QJsonObject py = testing::readWithPython(
            raw,
            QStringLiteral("att = {p.get_filename(): hashlib.sha256(p.get_payload(decode=True)).hexdigest()\n"
                           "       for p in m.iter_attachments()}\n"
                           "print(json.dumps({'from': str(m['From']), 'subject': str(m['Subject']),\n"
                           "  'html': m.get_body(('html',)).get_content(), 'plain': "
                           "m.get_body(('plain',)).get_content(),\n"
                           "  'att': att}))\n"));
        // An empty object fails the case before any field is read.
        QVERIFY(!py.isEmpty());
        QVERIFY2(py[QStringLiteral("from")].toString().contains(QStringLiteral("Associação Comercial")),
                 qPrintable(py[QStringLiteral("from")].toString()));
        QCOMPARE(py[QStringLiteral("subject")].toString(),
                 QStringLiteral("Gestão Eletrônica OPLEM / DURVENT"));
        const QString pyHtml = py[QStringLiteral("html")].toString();
        const QString pyPlain = py[QStringLiteral("plain")].toString();
        QVERIFY(pyPlain.contains(QStringLiteral("MENSAGEM ENVIADA DO SISTEMA DE MARDEVOLO - DATA: ")));
        QVERIFY(pyPlain.contains(QStringLiteral("Favor verificar o projeto abaixo relacionado:")));
        // Only FINANCEIRO (3) and CONTRAPARTIDAS (8), in that order.
        QVERIFY(!pyPlain.contains(QStringLiteral("OBJETIVOS:")));
        QVERIFY(!pyPlain.contains(QStringLiteral("RESULTADOS:")));
        const int fin = pyPlain.indexOf(QStringLiteral("FINANCEIRO: "));
        const int con = pyPlain.indexOf(QStringLiteral("CONTRAPARTIDAS: "));
        // FINANCEIRO must be found and CONTRAPARTIDAS must come after it, which checks the order
        // as well as the choice.
        QVERIFY(fin >= 0 && con > fin);
        QVERIFY(pyPlain.contains(QStringLiteral("Seção 3 em negrito")));
        QVERIFY(pyPlain.contains(QStringLiteral("Seção 8 em negrito")));
        QVERIFY(!pyPlain.contains(QStringLiteral("Seção 1 ")));
        // A '<' may appear in the plain part only through the title's own brackets, so no HTML tag
        // leaks into it.
        QVERIFY2(
            !pyPlain.contains(QLatin1Char('<')) || pyPlain.contains(QStringLiteral("FEIRA <DE> NEGÓCIOS")),
            qPrintable(pyPlain));
        QVERIFY(!pyPlain.contains(QStringLiteral("<b>")));
        QVERIFY(pyHtml.contains(QStringLiteral("<b>FINANCEIRO:</b>")));
        QVERIFY2(pyHtml.contains(QStringLiteral("<b>em negrito")), qPrintable(pyHtml));
        // In the HTML part the title's brackets must be escaped as entities.
        QVERIFY(pyHtml.contains(QStringLiteral("FEIRA &lt;DE&gt; NEGÓCIOS")));
        const QJsonObject att = py[QStringLiteral("att")].toObject();
        QCOMPARE(att.size(), 1);
        // The attachment keeps its name with the cedilla, and its hash must equal the hash of the
        // bytes stored.
        QCOMPARE(att[QStringLiteral("orçamento.pdf")].toString(),
                 QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()));
        // The document and the sender name are reset so the next case starts with neither.
        testing::exec(QStringLiteral("DELETE FROM ARQ_DOCUMENTO"));
        setParam(QStringLiteral("SMTP_FROMNAME"), QString());
    }

    // From the list: the selected project's e-mail; the sender's name is
    // "MARDEVOLO" when SMTP_FROMNAME is empty; no section ticked sends the
    // introduction alone.
    void fromTheListWithoutSections() {
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        setParam(QStringLiteral("SMTP_FROMNAME"), QString());
        // Dating the project today keeps it inside the list's default "from 90 days back" filter,
        // so the row can be selected.
        testing::exec(QStringLiteral("UPDATE PROJETO SET DATA = CURRENT_DATE WHERE ID = ?"), {project_});
        auto* list = testing::openScreen<projects::ProjectListScreen>(s, kListKey);
        QVERIFY(list);
        // Selecting the row makes the list's e-mail button act on this project.
        list->list()->selectRow(list->model()->rowOf(QString::number(project_)));
        bool seen = false;
        // onModal runs when a dialog opens from the click below; the cast skips any dialog that is
        // not the e-mail screen. Clicking all nine boxes unticks every section.
        rec->onModal = [&](QDialog* d) {
            auto* m = qobject_cast<ProjectEmailScreen*>(d);
            if (!m) return;
            seen = true;
            testing::typeInto(m->recipients(), QStringLiteral("a@b.org"));
            for (int i = 0; i < 9; ++i) QTest::mouseClick(m->optionBox(i), Qt::LeftButton);
            QVERIFY(sendAndWait(m));
        };
        QTest::mouseClick(list->emailButton(), Qt::LeftButton);
        // `seen` proves the e-mail dialog actually opened from the list.
        QVERIFY(seen);
        QVERIFY(testing::closeScreen(s, kListKey));
        QVERIFY(server.waitForMessages(1));
        const testing::MailPart mail = testing::parseMail(server.messages().first());
        // With SMTP_FROMNAME emptied, the From header must carry the default name.
        QVERIFY(mail.header(QStringLiteral("From")).contains(QStringLiteral("MARDEVOLO")));
        const QString plain = testing::email::partText(mail.find(QStringLiteral("text/plain")));
        QVERIFY(plain.contains(QStringLiteral("Projeto Nº: %1").arg(project_)));
        // No section text may appear, yet the project number line shows the introduction was still
        // sent.
        QVERIFY(!plain.contains(QStringLiteral("Seção")));
    }
};

VELTRA_TEST_MAIN(TestProjectEmail)
#include "tst_projectemail.moc"
