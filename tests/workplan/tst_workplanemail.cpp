// The work-plan e-mail, opened by the "Enviar E-mail" buttons of the entry
// and query screens and driven by clicks and keys: the letter and its
// preview, the content boxes, the attachment checks, and the send through a
// real SMTP server, whose received messages are read back part by part; the
// trace log of each send.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/TextUtils.h"
#include "core/TraceLog.h"
#include "framework/ParameterStore.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RichText.h"
#include "shell/MainWindow.h"
#include "support/MailServer.h"
#include "support/TestSession.h"
#include "workplan/WorkPlanEmailScreen.h"
#include "workplan/WorkPlanEntryScreen.h"
#include "workplan/WorkPlanQueryScreen.h"

using platform::dialogs::Recorder;
using testing::TestSession;
using workplan::WorkPlanEmailScreen;

namespace {

const QString kEntryKey = QStringLiteral("TfrmCadPlanoTrabalho");
const QString kQueryKey = QStringLiteral("TfrmPlanoTrabalho");
const QString kUser = QStringLiteral("envio@associacao.org.br");
const QString kPassword = QStringLiteral("Cx-p0stal#smtp");
constexpr int kEntity = 900, kArea1 = 910, kArea2 = 911, kStatus = 920, kResp1 = 930, kResp2 = 931,
              kResp3 = 932;

QPushButton* button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QLatin1String(name));
}

// The text of a part, charset UTF-8.
QString partText(const testing::MailPart* p) {
    return p ? QString::fromUtf8(p->body) : QString();
}

// The value of a header of the whole message, compared without regard to case.
bool hasHeader(const testing::MailPart& m, const QString& name) {
    for (const auto& h : m.headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// An SMTP server without login and with a message limit above 25,000,000
// bytes once encoded: Debian's aiosmtpd from the command line.
class BigMailServer {
public:
    BigMailServer() {
        port_ = testing::closedPort();
        for (const char* sub : {"tmp", "new", "cur"}) QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
        process_.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-s"),
             QStringLiteral("40000000"), QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(port_),
             QStringLiteral("-c"), QStringLiteral("aiosmtpd.handlers.Mailbox"), dir_.path()});
        for (int i = 0; i < 150 && !ready_; ++i) {
            QThread::msleep(100);
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(port_));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ready_ = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
        }
    }
    ~BigMailServer() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }
    bool ok() const { return ready_; }
    int port() const { return port_; }
    QList<QByteArray> messages() const {
        QList<QByteArray> out;
        const QDir d(QDir(dir_.path()).filePath(QStringLiteral("new")));
        for (const QFileInfo& f : d.entryInfoList(QDir::Files)) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) out << file.readAll();
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool ready_ = false;
};

}  // namespace

class TestWorkPlanEmail : public QObject {
    Q_OBJECT

    TestSession s;
    std::unique_ptr<Recorder> rec;
    int nextItem = 5000;
    int nextDocument = 700;
    int itemTwoAreas = 0;
    int itemOneArea = 0;
    QString docs;

    testing::ProgramFolder& folder() { return s.installation().folder(); }

    // ---------------------------------------------------------------- data

    int addItem(const QString& title, int area2, const QString& deleted = QStringLiteral("N")) {
        const int id = nextItem++;
        QTextDocument provisions;
        provisions.setPlainText(QStringLiteral("Ofício enviado à diretoria"));
        QTextCursor c(&provisions);
        c.movePosition(QTextCursor::End);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral(" URGENTE"), bold);
        testing::exec(
            QStringLiteral(
                "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO, ID_SUBITEM, ID_SUBITEM2, "
                "TITULO, ID_STATUS, ID_RESPONSAVEL1, ID_RESPONSAVEL2, ID_RESPONSAVEL3, "
                "DATA_INICIO, PRAZO_CONCLUSAO, DATA_TERMINO, PROVIDENCIA2, OBSERVACAO, "
                "DELETADO, USUARIO) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'OUTRO')"),
            {id, kEntity, kArea1, area2 ? QVariant(area2) : QVariant(), title, kStatus, kResp1, kResp2,
             kResp3, QDate(2026, 3, 1), QDate(2026, 4, 30), QDate(2026, 5, 2),
             platform::richtext::toStored(&provisions), QStringLiteral("Acordo fechado"), deleted});
        return id;
    }
    // A document of kind 4 of an item; its file, of the given size, in the
    // item's folder (or a folder below it).
    int addDocument(int item, const QString& fileName, qint64 size, const QString& sub = QString(),
                    const QByteArray& content = QByteArray()) {
        const int id = nextDocument++;
        QString dir = QDir(docs).filePath(QString::number(item));
        QString caminho = QString::number(item) + QLatin1Char('\\');
        if (!sub.isEmpty()) {
            dir = QDir(dir).filePath(sub);
            caminho += sub + QLatin1Char('\\');
        }
        QDir().mkpath(dir);
        QFile f(QDir(dir).filePath(fileName));
        if (f.open(QIODevice::WriteOnly)) {
            if (!content.isEmpty()) f.write(content);
            f.resize(size);
            f.close();
        }
        testing::exec(
            QStringLiteral("INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, "
                           "CAMINHO, USUARIO) VALUES (?, 1, ?, 4, ?, ?, 'OUTRO')"),
            {id, item, QStringLiteral("DOC ") + fileName, caminho + fileName});
        return id;
    }
    QString documentFile(int item, const QString& fileName) {
        return QDir(QDir(docs).filePath(QString::number(item))).filePath(fileName);
    }
    static void setParam(const QString& key, const QString& value) {
        QString why;
        const std::optional<QString> stored = framework::StoredParameterValue(key, value, &why);
        QVERIFY2(stored, qPrintable(why));
        framework::StoreParameter(key, *stored);
    }
    void useServer(int port, const QString& password = kPassword) {
        setParam(QStringLiteral("SMTP_SERVER"), QStringLiteral("127.0.0.1"));
        setParam(QStringLiteral("SMTP_PORT"), QString::number(port));
        setParam(QStringLiteral("SMTP_USERNAME"), kUser);
        setParam(QStringLiteral("SMTP_PASSWORD"), password);
    }
    // The installation's INI: the support section (plain authentication for
    // the test servers, which have no TLS) and the developer switch.
    void writeIni(bool plainAuthentication = true, const QString& developer = QString()) {
        QString ini = QStringLiteral("[SUPORTE]\nDESTINATARIO=dev@fornecedor.com.br\n");
        if (plainAuthentication) ini += QStringLiteral("AUTENTICACAO_SEM_TLS=S\n");
        if (!developer.isEmpty())
            ini += QStringLiteral("[DESENVOLVEDOR]\nUSUARIO=") + developer + QLatin1Char('\n');
        folder().writeIni(ini);
    }

    // ---------------------------------------------------------------- driving

    workplan::WorkPlanEntryScreen* openEntry() {
        QAction* a = s.mainWindow().action(QStringLiteral("mnuPlanoTrabalho"));
        if (!a || !a->isEnabled()) return nullptr;
        a->trigger();
        auto* screen = qobject_cast<workplan::WorkPlanEntryScreen*>(s.mainWindow().childScreen(kEntryKey));
        QApplication::processEvents();
        return screen;
    }
    bool closeScreen(const QString& key) {
        QWidget* w = s.mainWindow().childScreen(key);
        if (!w) return true;
        QPushButton* back = button(w, "Voltar");
        if (!back) back = button(w, "btVoltar");
        QTest::mouseClick(back, Qt::LeftButton);
        for (int i = 0; i < 100 && s.mainWindow().childScreen(key); ++i) QTest::qWait(10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !s.mainWindow().childScreen(key);
    }
    // Loads the item in the entry screen, clicks its "Enviar E-mail" and
    // works in the e-mail screen while it is shown.
    bool mailItem(const QString& code, const std::function<void(WorkPlanEmailScreen*)>& work) {
        auto* entry = openEntry();
        if (!entry) return false;
        QLineEdit* c = entry->codeField();
        QTest::mouseClick(c, Qt::LeftButton);
        QTest::keyClicks(c, code);
        QTest::keyClick(c, Qt::Key_Tab);
        QPushButton* mail = button(entry, "btEnviarEmail");
        if (!mail || !mail->isEnabled()) return false;
        bool seen = false;
        rec->onModal = [&](QDialog* d) {
            auto* screen = qobject_cast<WorkPlanEmailScreen*>(d);
            if (!screen) return;
            seen = true;
            QApplication::setActiveWindow(screen);
            if (!QTest::qWaitForWindowActive(screen)) qWarning("the e-mail screen did not become active");
            work(screen);
        };
        QTest::mouseClick(mail, Qt::LeftButton);
        rec->onModal = nullptr;
        return seen && closeScreen(kEntryKey);
    }
    // Clicks "Enviar E-mail" and waits until the screen has closed.
    static bool sendAndWait(WorkPlanEmailScreen* m, int ms = 30000) {
        QTest::mouseClick(m->sendButton(), Qt::LeftButton);
        QElapsedTimer t;
        t.start();
        while (m->isVisible() && t.elapsed() < ms) QTest::qWait(20);
        return !m->isVisible();
    }
    // Clicks the check box of a document of the list.
    static void tick(WorkPlanEmailScreen* m, int row) {
        QTreeView* v = m->attachmentList();
        const QRect r = v->visualRect(v->model()->index(row, 0));
        const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        const int width = v->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, v);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          QPoint(r.x() + margin + width / 2, r.center().y()));
    }
    static int rowOf(WorkPlanEmailScreen* m, int document) {
        const QList<framework::EmailDocument> d = m->documents();
        for (int i = 0; i < d.size(); ++i)
            if (d[i].id == QString::number(document)) return i;
        return -1;
    }
    // Clicks a check box on its indicator.
    static void click(QCheckBox* b) {
        const int width = b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(width / 2 + 1, b->height() / 2));
    }
    static QCheckBox* box(WorkPlanEmailScreen* m, const QString& caption) {
        for (QCheckBox* b : m->findChildren<QCheckBox*>())
            if (b->text() == caption) return b;
        return nullptr;
    }
    static QStringList previewLines(WorkPlanEmailScreen* m) {
        return m->preview()->toPlainText().split(QLatin1Char('\n'));
    }
    static void typeInto(QLineEdit* e, const QString& text) {
        QTest::mouseClick(e, Qt::LeftButton);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    QStringList traceTexts() {
        QStringList out;
        for (const QString& l : folder().traceLines()) out << testing::traceText(l);
        return out;
    }
    static QString value(const QString& label, const QString& v) { return core::traceValueText(label, v); }
    QStringList stagingLeftovers() {
        const QDir d(core::programPath(QStringLiteral("ARQUIVOS_EMAIL")));
        return d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() {
        s.open(QStringLiteral("workplanemail"));
        QVERIFY(s.loggedIn());
        s.mainWindow().activateWindow();
        QApplication::setActiveWindow(&s.mainWindow());
        QVERIFY(QTest::qWaitForWindowActive(&s.mainWindow()));
        folder().createKey();
        const QString cat =
            QStringLiteral("INSERT INTO %1 (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (?, ?, 'S', 1)");
        testing::exec(cat.arg(QStringLiteral("TIPO_TRABALHO")), {kEntity, QStringLiteral("ENTIDADE ÁGUA")});
        const QString area = QStringLiteral(
            "INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, ID_TIPO_TRABALHO) VALUES (?, "
            "?, 'S', 1, "
            "?)");
        testing::exec(area, {kArea1, QStringLiteral("AREA 1"), kEntity});
        testing::exec(area, {kArea2, QStringLiteral("AREA 2"), kEntity});
        testing::exec(cat.arg(QStringLiteral("STATUS_TRABALHO")), {kStatus, QStringLiteral("EM ANDAMENTO")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp1, QStringLiteral("ANA")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp2, QStringLiteral("BRUNO")});
        testing::exec(cat.arg(QStringLiteral("RESPONSAVEL")), {kResp3, QStringLiteral("CARLA")});
        docs = folder().file(QStringLiteral("DOCUMENTOS"));
        QVERIFY(QDir().mkpath(docs));
        setParam(QStringLiteral("GER_CAMINHO_ARQUIVO"), docs);
        itemTwoAreas = addItem(QStringLiteral("REUNIÃO ANUAL"), kArea2);
        itemOneArea = addItem(QStringLiteral("OFÍCIO"), 0);
    }
    void cleanupTestCase() { s.close(); }
    void init() {
        rec = std::make_unique<Recorder>();
        writeIni();
        QApplication::setActiveWindow(&s.mainWindow());
    }
    void cleanup() {
        rec.reset();
        QVERIFY(closeScreen(kEntryKey));
        QVERIFY(closeScreen(kQueryKey));
    }

    // The screen as it opens from the entry screen: its fields, the content
    // boxes with the first six ticked, the documents of the item and a
    // letter ready to be sent.
    void opensComposed() {
        const int doc = addDocument(itemTwoAreas, QStringLiteral("ata.txt"), 10);
        bool checked = false;
        QVERIFY(mailItem(QString::number(itemTwoAreas), [&](WorkPlanEmailScreen* m) {
            checked = true;
            QCOMPARE(m->objectName(), QStringLiteral("frmEnvioEmail"));
            QCOMPARE(m->windowTitle(), QStringLiteral("Envio de E-mail"));
            QVERIFY(m->windowState() & Qt::WindowMaximized);
            QCOMPARE(m->findChild<QLabel*>(QStringLiteral("titulo"))->text(),
                     QStringLiteral("Envio de E-Mail"));
            QCOMPARE(m->findChild<QLabel*>(QStringLiteral("lblPara"))->text(),
                     QStringLiteral("Para:   (separar com vírgula os emails)"));
            QCOMPARE(m->findChild<QLabel*>(QStringLiteral("lblTitulo"))->text(),
                     QStringLiteral("Título do E-Mail"));
            QCOMPARE(m->subject()->text(), QStringLiteral("Mardevolo OPLEM / DURVENT"));
            QVERIFY(m->recipients()->text().isEmpty());
            QVERIFY(m->blindCopies()->isHidden());
            QCOMPARE(m->findChild<QGroupBox*>(QStringLiteral("grpConteudo"))->title(),
                     QStringLiteral("  Conteúdo do E-Mail "));
            const QStringList captions = {QStringLiteral("Entidade / Instituição"),
                                          QStringLiteral("Área / Departamento"),
                                          QStringLiteral("Assunto / Atividade"),
                                          QStringLiteral("Status"),
                                          QStringLiteral("Providência"),
                                          QStringLiteral("Resultado"),
                                          QStringLiteral("Responsavel 1"),
                                          QStringLiteral("Responsavel 2"),
                                          QStringLiteral("Responsavel 3"),
                                          QStringLiteral("Data Cadastro"),
                                          QStringLiteral("Prazo Conclusão"),
                                          QStringLiteral("Data Término")};
            QCOMPARE(m->optionCount(), 12);
            for (int i = 0; i < 12; ++i) {
                QCOMPARE(m->optionBox(i)->text(), captions[i]);
                QCOMPARE(m->optionBox(i)->isChecked(), i < 6);
            }
            QTreeView* list = m->attachmentList();
            QCOMPARE(list->objectName(), QStringLiteral("ListView1"));
            QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
            QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Arquivo"));
            QCOMPARE(list->columnWidth(0), 60);
            QCOMPARE(list->columnWidth(1), 400);
            QCOMPARE(m->documents().size(), 1);
            QCOMPARE(m->documents().first().id, QString::number(doc));
            QCOMPARE(m->documents().first().descricao, QStringLiteral("DOC ata.txt"));
            QVERIFY(!m->documents().first().ticked);
            QVERIFY(m->panel()->isHidden());
            QVERIFY(m->sendButton()->isEnabled());
            QCOMPARE(m->sendButton()->text(), QStringLiteral("Enviar E-mail"));
            QCOMPARE(m->backButton()->text(), QStringLiteral("Voltar"));
            // email.html in the program folder holds the letter shown.
            QFile html(folder().file(QStringLiteral("email.html")));
            QVERIFY(html.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(html.readAll()), m->html());
            QVERIFY(m->html().contains(QStringLiteral("<b>STATUS:</b> EM ANDAMENTO")));
            QVERIFY(!m->preview()->toPlainText().contains(QStringLiteral("<b>")));
            // "Voltar" closes without sending.
            QTest::mouseClick(m->backButton(), Qt::LeftButton);
            QVERIFY(!m->isVisible());
        }));
        QVERIFY(checked);
        QCOMPARE(rec->modals, QStringList{QStringLiteral("frmEnvioEmail")});
        QVERIFY(rec->messages().isEmpty());
    }

    // With the default boxes the letter holds, after the date line, the
    // entity, the areas, the subject, the status, the last change, the
    // provisions and the results, in this order; no responsible person, no
    // date. One area shows alone; two are joined by " - ".
    void defaultLetter_data() {
        QTest::addColumn<bool>("twoAreas");
        QTest::newRow("two areas") << true;
        QTest::newRow("one area") << false;
    }
    void defaultLetter() {
        QFETCH(bool, twoAreas);
        const int item = twoAreas ? itemTwoAreas : itemOneArea;
        const QString changed = testing::scalar(
            QStringLiteral("SELECT LPAD(EXTRACT(DAY FROM DATA_ALTERACAO), 2, '0') || '/' || "
                           "LPAD(EXTRACT(MONTH FROM DATA_ALTERACAO), 2, '0') || '/' || EXTRACT(YEAR FROM "
                           "DATA_ALTERACAO) FROM PLANO_TRABALHO WHERE ID = ?"),
            {item});
        QCOMPARE(changed.size(), 10);
        const QString title = twoAreas ? QStringLiteral("REUNIÃO ANUAL") : QStringLiteral("OFÍCIO");
        QVERIFY(mailItem(QString::number(item), [&](WorkPlanEmailScreen* m) {
            // The preview starts with the converter's leading break; a line of
            // one blank and the empty free text show as empty lines.
            const QStringList expected = {
                QString(),
                QStringLiteral("MARDEVOLO OPLEM / DURVENT"),
                QString(),
                QString(),
                QString(),
                QStringLiteral("MARDEVOLO - DATA: ") +
                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                QStringLiteral("ENTIDADE / INSTITUIÇÃO: ENTIDADE ÁGUA"),
                twoAreas ? QStringLiteral("ÁREA / DEPARTAMENTO: AREA 1 - AREA 2")
                         : QStringLiteral("ÁREA / DEPARTAMENTO: AREA 1"),
                QStringLiteral("ASSUNTO / ATIVIDADE: %1 - %2").arg(item).arg(title),
                QStringLiteral("STATUS: EM ANDAMENTO"),
                QStringLiteral("ATUALIZADO EM: ") + changed,
                QStringLiteral("PROVIDÊNCIAS / OBSERVAÇÕES: "),
                QStringLiteral("Ofício enviado à diretoria URGENTE"),
                QStringLiteral("RESULTADO: "),
                QStringLiteral("Acordo fechado"),
            };
            QStringList lines = previewLines(m);
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
            QCOMPARE(lines, expected);
            // The labels come out bold, the provisions keep their formatting.
            QVERIFY(m->html().contains(QStringLiteral("<b>ENTIDADE / INSTITUIÇÃO:</b> ENTIDADE ÁGUA")));
            QVERIFY(m->html().contains(QStringLiteral("<b> URGENTE")));
            // The plain alternative is the letter's text.
            QVERIFY(m->plainText().contains(QStringLiteral("Ofício enviado à diretoria URGENTE")));
            QVERIFY(!m->plainText().contains(QStringLiteral("RESPONSÁVEL")));
        }));
    }

    // The boxes recompose at once: without "Providência" its label and text
    // go; with every box unticked "ATUALIZADO EM" stays; the other boxes
    // bring their lines.
    void boxesRecompose() {
        QVERIFY(mailItem(QString::number(itemTwoAreas), [&](WorkPlanEmailScreen* m) {
            click(box(m, QStringLiteral("Providência")));
            QString text = m->preview()->toPlainText();
            QVERIFY(!text.contains(QStringLiteral("PROVIDÊNCIAS")));
            QVERIFY(!text.contains(QStringLiteral("Ofício enviado")));
            QVERIFY(text.contains(QStringLiteral("RESULTADO: ")));
            QFile html(folder().file(QStringLiteral("email.html")));
            QVERIFY(html.open(QIODevice::ReadOnly));
            QVERIFY(!QString::fromUtf8(html.readAll()).contains(QStringLiteral("PROVID")));

            for (int i = 0; i < m->optionCount(); ++i)
                if (m->optionBox(i)->isChecked()) click(m->optionBox(i));
            QStringList lines = previewLines(m);
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
            QCOMPARE(lines.size(), 7);
            QVERIFY(lines.last().startsWith(QStringLiteral("ATUALIZADO EM: ")));

            for (const char* caption : {"Responsavel 1", "Responsavel 2", "Responsavel 3", "Data Cadastro",
                                        "Prazo Conclusão", "Data Término"})
                click(box(m, QString::fromUtf8(caption)));
            lines = previewLines(m);
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
            QCOMPARE(lines.mid(7),
                     (QStringList{
                         QStringLiteral("RESPONSÁVEL 1: ANA"), QStringLiteral("RESPONSÁVEL 2: BRUNO"),
                         QStringLiteral("RESPONSÁVEL 3: CARLA"), QStringLiteral("DATA DE INÍCIO: 01/03/2026"),
                         QStringLiteral("PRAZO DE CONCLUSÃO: 30/04/2026"),
                         QStringLiteral("DATA DE TÉRMINO: 02/05/2026")}));
            // The preview, changed line by line, is the page of the letter as it now stands.
            QCOMPARE(m->preview()->toPlainText(), core::RichTextToHtmlPage(m->letter()).page->toPlainText());
            QVERIFY(m->sendButton()->isEnabled());
        }));
    }

    // Leaving the free text refreshes the preview; its formatting goes along.
    void leavingTheTextRecomposes() {
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            platform::richtext::RichEdit* t = m->freeText();
            QTest::mouseClick(t->viewport(), Qt::LeftButton);
            QTest::keyClicks(t, "Prezados, ");
            QTest::mouseClick(m->freeTextBar()->boldButton(), Qt::LeftButton);
            t->setFocus();
            QTest::keyClicks(t, "atencao");
            QVERIFY(!m->preview()->toPlainText().contains(QStringLiteral("Prezados")));
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            QCOMPARE(previewLines(m).value(3), QStringLiteral("Prezados, atencao"));
            QVERIFY(m->html().contains(QStringLiteral("<b>atencao")));
            // The paragraph's alignment goes along too.
            QTest::mouseClick(t->viewport(), Qt::LeftButton);
            QTest::mouseClick(m->freeTextBar()->alignCenterButton(), Qt::LeftButton);
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            const QString html = m->html();
            const int text = html.indexOf(QStringLiteral("Prezados"));
            QVERIFY2(html.lastIndexOf(QStringLiteral("<center>"), text) >
                         html.lastIndexOf(QStringLiteral("<br>"), text),
                     qPrintable(html));
            QVERIFY(html.indexOf(QStringLiteral("</center>"), text) >
                    html.indexOf(QStringLiteral("atencao")));
            // In the preview the word typed bold is bold, its line centred.
            const QTextCursor shown = m->preview()->document()->find(QStringLiteral("atencao"));
            QVERIFY(!shown.isNull());
            QVERIFY(shown.charFormat().fontWeight() >= QFont::Bold);
            QVERIFY(shown.blockFormat().alignment() & Qt::AlignHCenter);
            // Markup typed into the text passes into the HTML; the preview
            // reads that HTML as it stands, and goes back when it is gone.
            QTest::mouseClick(t->viewport(), Qt::LeftButton);
            QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(t, " <p>novo</p>");
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            QVERIFY(m->html().contains(QStringLiteral("atencao <p>novo</p>")));
            QVERIFY(m->preview()->toPlainText().contains(QStringLiteral("novo")));
            QVERIFY(!m->preview()->toPlainText().contains(QStringLiteral("<p>")));
            QTest::mouseClick(t->viewport(), Qt::LeftButton);
            QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
            for (int i = 0; i < 12; ++i) QTest::keyClick(t, Qt::Key_Backspace);
            QTest::mouseClick(m->recipients(), Qt::LeftButton);
            QVERIFY(!m->preview()->toPlainText().contains(QStringLiteral("novo")));
            QCOMPARE(m->preview()->toPlainText(), core::RichTextToHtmlPage(m->letter()).page->toPlainText());
        }));
    }

    // An item deleted after the list was read can still be mailed; a code
    // without an item gives the labels with empty values and no documents.
    void deletedAndMissingItems() {
        const int deleted = addItem(QStringLiteral("APAGADO"), 0, QStringLiteral("S"));
        rec->onModal = [&](QDialog* d) {
            auto* m = qobject_cast<WorkPlanEmailScreen*>(d);
            QVERIFY(m);
            QVERIFY(m->preview()->toPlainText().contains(QStringLiteral("%1 - APAGADO").arg(deleted)));
        };
        WorkPlanEmailScreen::run(s.session(), QString::number(deleted), &s.mainWindow());
        // A new item: the entry screen's empty code.
        auto* entry = openEntry();
        QVERIFY(entry);
        QTest::mouseClick(entry->codeField(), Qt::LeftButton);
        QTest::keyClick(entry->codeField(), Qt::Key_Tab);
        QVERIFY(button(entry, "btEnviarEmail")->isEnabled());
        bool seen = false;
        rec->onModal = [&](QDialog* d) {
            auto* m = qobject_cast<WorkPlanEmailScreen*>(d);
            QVERIFY(m);
            seen = true;
            QVERIFY(m->recordCode().isEmpty());
            QVERIFY(m->documents().isEmpty());
            const QString text = m->preview()->toPlainText();
            QVERIFY(text.contains(QStringLiteral("STATUS: \n")));
            QVERIFY(text.contains(QStringLiteral("ATUALIZADO EM: \n")));
            QVERIFY(m->sendButton()->isEnabled());
        };
        QTest::mouseClick(button(entry, "btEnviarEmail"), Qt::LeftButton);
        rec->onModal = nullptr;
        QVERIFY(seen);
    }

    // The query screen: "Imprimir" is not available yet; "Enviar E-mail"
    // opens the e-mail of the selected item, and does nothing without one.
    void opensFromTheQueryScreen() {
        QAction* a = s.mainWindow().action(QStringLiteral("btPlanoTrabalho"));
        QVERIFY(a && a->isEnabled());
        a->trigger();
        auto* q = qobject_cast<workplan::WorkPlanQueryScreen*>(s.mainWindow().childScreen(kQueryKey));
        QVERIFY(q);
        QApplication::processEvents();
        QVERIFY(button(q, "btImprimir")->isEnabled());
        QVERIFY(button(q, "btEnviarEmail")->isEnabled());
        q->list()->clearSelection();
        QTest::mouseClick(button(q, "btEnviarEmail"), Qt::LeftButton);
        QVERIFY(rec->modals.isEmpty());
        const int item = addItem(QStringLiteral("EM ABERTO"), 0);
        testing::exec(QStringLiteral("UPDATE PLANO_TRABALHO SET DATA_TERMINO = NULL WHERE ID = ?"), {item});
        QTest::mouseClick(button(q, "btAtualizar"), Qt::LeftButton);
        const int row = q->model()->rowOf(QString::number(item));
        QVERIFY(row >= 0);
        const QRect r = q->list()->visualRect(q->model()->index(row, workplan::WorkPlanQueryModel::Assunto));
        QTest::mouseClick(q->list()->viewport(), Qt::LeftButton, {}, r.center());
        QString code;
        rec->onModal = [&](QDialog* d) {
            if (auto* m = qobject_cast<WorkPlanEmailScreen*>(d)) code = m->recordCode();
        };
        QTest::mouseClick(button(q, "btEnviarEmail"), Qt::LeftButton);
        rec->onModal = nullptr;
        QCOMPARE(rec->modals, QStringList{QStringLiteral("frmEnvioEmail")});
        QCOMPARE(code, QString::number(item));
    }

    // The developer switch puts the installation's developer address into "Para".
    void developerRecipient() {
        writeIni(true, QStringLiteral("MARCOS"));
        QVERIFY(mailItem(QString::number(itemOneArea), [&](WorkPlanEmailScreen* m) {
            QCOMPARE(m->recipients()->text(), QStringLiteral("dev@fornecedor.com.br"));
        }));
    }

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
        QCOMPARE(rec->messageTexts(),
                 QStringList{QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!")});
        QVERIFY(server.authAttempts().isEmpty());
        QVERIFY(server.messages().isEmpty());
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
        QCOMPARE(boxes.first().text, QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!"));
        bool traced = false;
        for (const QString& l : traceTexts())
            traced = traced || l.startsWith(QStringLiteral("EnvioEmail|Ocorreu um erro ao enviar email!"));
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
        if (!stops)
            QCOMPARE(rec->messageTexts(),
                     QStringList{QStringLiteral("Houve um erro e o e-Mail não foi enviado!!!")});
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

VELTRA_TEST_MAIN(TestWorkPlanEmail)
#include "tst_workplanemail.moc"
