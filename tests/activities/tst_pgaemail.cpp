// The activity e-mail, opened from the activity record: the letter made of
// what the record shows at that moment (unsaved edits too), the labels
// bold, the formatted texts with their formatting; the activity's kind-10
// documents offered; the developer's address in "Para" when the
// installation sets one. The e-mail of the due-today view: the activities
// it lists in one letter, in its order, the overdue marked, a blank date
// blank, their documents offered. Received by a real SMTP server and read
// back with Python's email package.

#include <QCryptographicHash>
#include <QJsonObject>
#include <QLabel>
#include <QTextCursor>

#include "ActivityFixture.h"
#include "activities/DueTodayEmailScreen.h"
#include "activities/DueTodayScreen.h"
#include "activities/PgaEmailScreen.h"
#include "framework/DateFields.h"
#include "framework/ListScreen.h"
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
        // Stays false unless the record screen reaches its callback, so a failure to open either
        // window makes the helper return false.
        bool mailed = false;
        const bool opened = inRecordScreen(
            *rec, [&] { ActivityRecordScreen::run(s.session(), QString::number(code), &s.mainWindow()); },
            [&](ActivityRecordScreen* e) {
                // The edit runs before the e-mail button is clicked, so the letter must be built
                // from the screen's current values, unsaved ones included.
                edit(e);
                mailed = testing::inModal<PgaEmailScreen>(
                    *rec, [e] { QTest::mouseClick(e->emailButton(), Qt::LeftButton); }, act);
            });
        // Both the record and the e-mail screen opened from it must have been reached; either
        // failing fails the caller's QVERIFY.
        return opened && mailed;
    }

    // The first of `lines` that does not follow the ones before it in `text`; empty when all do.
    static QString firstOutOfOrder(const QString& text, const QStringList& lines) {
        // Position just past the previous match; each line is searched only from there, so it must
        // appear after the whole of the line before it.
        qsizetype at = 0;
        for (const QString& line : lines) {
            const qsizetype next = text.indexOf(line, at);
            // A line that is absent, or present only before the previous match, is reported alike.
            // Example: in "a b c" with lines {"b", "a"}, "b" is found at 2, the search resumes at
            // 3, "a" is not found and is returned.
            if (next < 0) return line;
            at = next + line.size();
        }
        // Also reached for an empty list of lines.
        return QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(s.openActive(QStringLiteral("pgaemail")));
        QVERIFY(makeDocumentsFolder());
        // The documents folder and its key are set up before any document is added by the tests.
        folder().createKey();
        writeIni(true, QStringLiteral("dev"));
        addCatalogues();
        // The observation with a bold word.
        QTextDocument doc;
        // The observation is plain "Reunião com " followed by "<fornecedores>" in bold; the angle
        // brackets check that the HTML part escapes the text while keeping the bold.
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
        // Overwrites the observation with the rich document in its stored form, so the letter has
        // formatting to carry over.
        testing::exec(QStringLiteral("UPDATE ATIVIDADE SET OBSERVACAO = ? WHERE ID = 9701"),
                      {platform::richtext::toStored(&doc)});
    }
    void cleanupTestCase() { s.close(); }
    void init() {
        // A fresh Recorder per test, so message texts and modal handlers never carry over from one
        // test to the next.
        rec = std::make_unique<Recorder>();
        QApplication::setActiveWindow(&s.mainWindow());
    }
    void cleanup() { rec.reset(); }

    // Sent with an unsaved subject: the letter in its order with the
    // record's current values, the observation's bold kept and its text
    // escaped, the plain part without markup, the document byte for byte.
    void sendsWhatTheRecordShows() {
        // Each test starts its own SMTP server with the test credentials; ok() reports whether it
        // started, and useServer points the mail settings at its port.
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        QByteArray pdf;
        // 2000 bytes of i*13 wrapped to a char; since 13 and 256 share no factor, every byte
        // value, zero and high ones included, occurs, so any damage in encoding shows in the
        // SHA-256 compare.
        for (int i = 0; i < 2000; ++i) pdf += char(i * 13);
        const int doc = addDocument(framework::documents::kActivity, 9701, QStringLiteral("ata.pdf"),
                                    pdf.size(), {}, pdf);
        // A document of another kind on the same activity; the screen must offer only the
        // kActivity one, so exactly one document is expected.
        addDocument(framework::documents::kActivityResponsible, 9701, QStringLiteral("outro.txt"), 5);
        QVERIFY(mailActivity(
            9701,
            [](ActivityRecordScreen* e) {
                // Changed on the screen and never saved; the letter's subject line must show this
                // value.
                e->subjectField()->setText(QStringLiteral("Feira ainda não salva"));
            },
            [&](PgaEmailScreen* m) {
                QCOMPARE(m->objectName(), QStringLiteral("frmEnviaEmailPGA"));
                // The mail's subject is fixed, not taken from the activity's subject.
                QCOMPARE(m->subject()->text(), QStringLiteral("Plano de gestão de atividades"));
                QCOMPARE(m->recipients()->text(), QStringLiteral("dev@fornecedor.com.br"));
                QCOMPARE(m->optionCount(), 0);
                QCOMPARE(m->documents().size(), 1);
                QCOMPARE(m->documents().first().id, QString::number(doc));
                // The free text is typed before compose(), which builds the letter with it at the
                // top, where "Prezados," is expected first.
                m->freeText()->setFocus();
                testing::typeText(m->freeText(), QStringLiteral("Prezados,"));
                m->compose();
                testing::typeInto(m->recipients(), QStringLiteral("diretoria@associacao.org.br"));
                // Only the ticked document is attached; the check below expects exactly one
                // attachment.
                tick(m, rowOf(m, doc));
                QVERIFY(sendAndWait(m));
            }));
        // The only message box of the run is the success notice.
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QVERIFY(server.waitForMessages(1));
        // The script sees the parsed message as m; attachments are mapped from file name to the
        // SHA-256 hex of their decoded bytes.
        const QJsonObject py = testing::readWithPython(
            server.messages().first(),
            QStringLiteral("att = {p.get_filename(): hashlib.sha256(p.get_payload(decode=True)).hexdigest()\n"
                           "       for p in m.iter_attachments()}\n"
                           "print(json.dumps({'subject': str(m['Subject']), 'to': str(m['To']),\n"
                           "  'html': m.get_body(('html',)).get_content(), 'plain': "
                           "m.get_body(('plain',)).get_content(), 'att': att}))\n"));
        // An empty object means the Python run or its JSON output failed.
        QVERIFY(!py.isEmpty());
        QCOMPARE(py[QStringLiteral("subject")].toString(), QStringLiteral("Plano de gestão de atividades"));
        const QString plain = py[QStringLiteral("plain")].toString();
        const QString html = py[QStringLiteral("html")].toString();
        // The date heading uses core::now(), so the expectation holds on any day the test runs.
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
        const QString missing = firstOutOfOrder(plain, order);
        // On failure the message shows the first line out of order followed by the whole plain
        // part.
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral("\n---\n") + plain));
        QVERIFY(!plain.contains(QStringLiteral("<b>")));
        QVERIFY(html.contains(QStringLiteral("<b>ATIVIDADE PRINCIPAL:</b>")));
        QVERIFY2(html.contains(QStringLiteral("&lt;fornecedores&gt;")), qPrintable(html));
        // The escaped text must sit inside the bold, not merely appear somewhere in the HTML.
        QVERIFY2(html.contains(QStringLiteral("<b>&lt;fornecedores&gt;")), qPrintable(html));
        const QJsonObject att = py[QStringLiteral("att")].toObject();
        QCOMPARE(att.size(), 1);
        // The attachment must match the stored bytes exactly, compared by hash.
        QCOMPARE(att[QStringLiteral("ata.pdf")].toString(),
                 QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()));
        // Documents are removed so the due-today test sees only its own.
        testing::exec(QStringLiteral("DELETE FROM ARQ_DOCUMENTO"));
    }

    // "Enviar E-mail" of the due-today view sends the activities it lists.
    void dueTodayMail() {
        testing::MailServer server(kUser, kPassword);
        QVERIFY(server.ok());
        useServer(server.port());
        const QDate today = core::now().date();
        // Stored as the blank value of a date field; the mail must show it empty.
        const QDate zero = framework::DateField::zeroDate();
        const auto day = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
        // Planned two days ago and not ended, so it is overdue and expected with " - VENCIDA".
        addActivity({.id = 9711,
                     .subject = QStringLiteral("Relatório atrasado"),
                     .observation = QStringLiteral("Falta a ata"),
                     .manager = kBruno,
                     .start = QDate(2025, 1, 6),
                     .planned = today.addDays(-2),
                     .end = zero});
        // Due today with no start date: listed, not overdue, its start date left blank.
        addActivity({.id = 9712,
                     .topic = kTopicCourse,
                     .subject = QStringLiteral("Inscrições do curso"),
                     .manager = kCarla,
                     .responsible1 = kAna,
                     .start = zero,
                     .planned = today,
                     .end = zero});
        // Due today but already ended, so the due-today mail must leave it out.
        addActivity({.id = 9713, .subject = QStringLiteral("Já concluída"), .planned = today, .end = today});
        // The guard removes the rows and documents even when a check returns early.
        const auto cleanup = qScopeGuard([] {
            testing::exec(QStringLiteral("DELETE FROM ATIVIDADE WHERE ID BETWEEN 9711 AND 9713"));
            testing::exec(QStringLiteral("DELETE FROM ARQ_DOCUMENTO"));
        });
        // The only document, on 9712; it is offered but must start unticked.
        const int doc =
            addDocument(framework::documents::kActivity, 9712, QStringLiteral("programa.pdf"), 300);
        bool offered = false, sent = false;
        QStringList listed;
        // Called for each modal dialog: first the due-today list, then the e-mail screen opened
        // from it while the list is still open.
        rec->onModal = [&](QDialog* d) {
            if (auto* m = qobject_cast<activities::DueTodayEmailScreen*>(d)) {
                QCOMPARE(m->objectName(), QStringLiteral("frmAtividadesVencDiaEmail"));
                QCOMPARE(
                    m->subject()->text(),
                    QStringLiteral("Plano de gestão de atividades - atividades vencendo em ") + day(today));
                // Ids are gathered here and compared after the view closes; a failed check inside
                // this handler only leaves it, so flags carry the outcome.
                for (const activities::Activity& a : m->activities()) listed << a.id;
                QCOMPARE(m->documents().size(), 1);
                QCOMPARE(m->documents().first().id, QString::number(doc));
                QVERIFY(!m->documents().first().ticked);
                m->freeText()->setFocus();
                testing::typeText(m->freeText(), QStringLiteral("Bom dia,"));
                m->compose();
                testing::typeInto(m->recipients(), QStringLiteral("gestores@associacao.org.br"));
                sent = sendAndWait(m);
                return;
            }
            auto* l = qobject_cast<framework::ListDialog*>(d);
            auto* v = l ? qobject_cast<activities::DueTodayScreen*>(l->screen()) : nullptr;
            // Any other dialog is left alone.
            if (!v) return;
            // Read before the click, to show the button was usable rather than merely clicked.
            offered = v->emailButton()->isEnabled();
            QTest::mouseClick(v->emailButton(), Qt::LeftButton);
        };
        std::unique_ptr<framework::ListDialog> view(
            activities::DueTodayScreen::dialog(s.session(), &s.mainWindow()));
        platform::dialogs::execModal(view.get());
        // Cleared so no later modal runs this handler, whose captures refer to locals of this
        // test.
        rec->onModal = nullptr;
        QVERIFY(offered);
        // Both due activities, in the view's order; the concluded one and the activity from
        // initTestCase are absent.
        QCOMPARE(listed, (QStringList{"9711", "9712"}));
        QVERIFY(sent);
        QCOMPARE(rec->messageTexts(), QStringList{QStringLiteral("E-Mail Enviado com sucesso!")});
        QVERIFY(server.waitForMessages(1));
        const QJsonObject py = testing::readWithPython(
            server.messages().first(),
            QStringLiteral("print(json.dumps({'subject': str(m['Subject']), 'to': str(m['To']),\n"
                           "  'html': m.get_body(('html',)).get_content(), 'plain': "
                           "m.get_body(('plain',)).get_content()}))\n"));
        QVERIFY(!py.isEmpty());
        QCOMPARE(py[QStringLiteral("to")].toString(), QStringLiteral("gestores@associacao.org.br"));
        const QString plain = py[QStringLiteral("plain")].toString();
        const QStringList order = {
            QStringLiteral("Bom dia,"),
            QStringLiteral("PLANO DE GESTÃO DE ATIVIDADES - ATIVIDADES VENCENDO - DATA: ") + day(today),
            QStringLiteral("ATIVIDADE PRINCIPAL: DESENVOLVIMENTO SETORIAL"),
            QStringLiteral("TEMAS/ATIVIDADE ATINENTES: Relatório atrasado"),
            QStringLiteral("DATA INÍCIO: 06/01/2025"),
            QStringLiteral("DATA DE EXECUÇÃO: ") + day(today.addDays(-2)) + QStringLiteral(" - VENCIDA"),
            QStringLiteral("GESTOR: BRUNO LIMA"),
            QStringLiteral("OBSERVAÇÕES:"),
            QStringLiteral("Falta a ata"),
            QStringLiteral("ATIVIDADE PRINCIPAL: CAPACITAÇÃO"),
            QStringLiteral("TEMAS/ATIVIDADE ATINENTES: Inscrições do curso"),
            QStringLiteral("DATA INÍCIO:"),
            QStringLiteral("DATA DE EXECUÇÃO: ") + day(today),
            QStringLiteral("GESTOR: CARLA DIAS"),
            QStringLiteral("RESPONSÁVEL 1: ANA SOUZA")};
        const QString missing = firstOutOfOrder(plain, order);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral("\n---\n") + plain));
        // Today's is not overdue; a blank date stays blank; the concluded one is not sent.
        const QString second = plain.mid(plain.indexOf(QStringLiteral("Inscrições do curso")));
        QVERIFY(!second.contains(QStringLiteral("VENCIDA")));
        // "DATA INÍCIO:" followed only by spaces and then the line break, so no date was written.
        QVERIFY2(QRegularExpression(QStringLiteral("DATA INÍCIO: *\\r?\\n")).match(second).hasMatch(),
                 qPrintable(second));
        QVERIFY(!plain.contains(QStringLiteral("1899")));
        QVERIFY(!plain.contains(QStringLiteral("Já concluída")));
        QVERIFY(!plain.contains(QStringLiteral("Feira do setor")));
        QVERIFY(!plain.contains(QStringLiteral("<b>")));
        // The labels are bold in the HTML part, while the plain part carries no tags.
        QVERIFY(py[QStringLiteral("html")].toString().contains(QStringLiteral("<b>DATA DE EXECUÇÃO:</b>")));
    }
};

VELTRA_TEST_MAIN(TestPgaEmail)
#include "tst_pgaemail.moc"
