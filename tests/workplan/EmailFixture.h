#pragma once
// What the work-plan e-mail suites share: a logged-in session with an item
// of every field and its documents, the SMTP settings, the e-mail screen
// opened from the entry screen's "Enviar E-mail", and the clicks that drive it.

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
#include "support/ScreenDriver.h"
#include "support/TestSession.h"
#include "workplan/WorkPlanEmailScreen.h"
#include "workplan/WorkPlanEntryScreen.h"
#include "workplan/WorkPlanQueryScreen.h"

namespace email {

const QString kEntryKey = QStringLiteral("TfrmCadPlanoTrabalho");
const QString kQueryKey = QStringLiteral("TfrmPlanoTrabalho");
const QString kUser = QStringLiteral("envio@associacao.org.br");
const QString kPassword = QStringLiteral("Cx-p0stal#smtp");
constexpr int kEntity = 900, kArea1 = 910, kArea2 = 911, kStatus = 920, kResp1 = 930, kResp2 = 931,
              kResp3 = 932;

inline QPushButton* button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QLatin1String(name));
}

// The text of a part, charset UTF-8.
inline QString partText(const testing::MailPart* p) {
    return p ? QString::fromUtf8(p->body) : QString();
}

// The value of a header of the whole message, compared without regard to case.
inline bool hasHeader(const testing::MailPart& m, const QString& name) {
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

}  // namespace email

using namespace email;

class EmailFixture : public QObject {
protected:
    using Recorder = platform::dialogs::Recorder;
    using TestSession = testing::TestSession;
    using WorkPlanEmailScreen = workplan::WorkPlanEmailScreen;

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
        return testing::openScreen<workplan::WorkPlanEntryScreen>(s, kEntryKey);
    }
    bool closeScreen(const QString& key) { return testing::closeScreen(s, key); }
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

    // Each case: boxes recorded, the installation's INI as the cases expect it;
    // the screens closed after it.
    void beforeEach() {
        rec = std::make_unique<Recorder>();
        writeIni();
        QApplication::setActiveWindow(&s.mainWindow());
    }
    bool afterEach() {
        rec.reset();
        return closeScreen(kEntryKey) && closeScreen(kQueryKey);
    }

    // The session, the catalogue rows and two items; false when the login failed.
    bool setUp(const QString& tag) {
        s.open(tag);
        if (!s.loggedIn()) return false;
        s.mainWindow().activateWindow();
        QApplication::setActiveWindow(&s.mainWindow());
        if (!QTest::qWaitForWindowActive(&s.mainWindow())) return false;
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
        if (!QDir().mkpath(docs)) return false;
        setParam(QStringLiteral("GER_CAMINHO_ARQUIVO"), docs);
        itemTwoAreas = addItem(QStringLiteral("REUNIÃO ANUAL"), kArea2);
        itemOneArea = addItem(QStringLiteral("OFÍCIO"), 0);
        return true;
    }
};
