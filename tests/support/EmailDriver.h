#pragma once
// Driving the e-mail screens of a logged-in session: the SMTP settings and
// the installation's INI, documents of a record on disk, the clicks that
// tick and send, and what the send leaves in the trace log and the staging
// folder. A suite derives from QObject and EmailDriver.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "core/AppInfo.h"
#include "core/TraceLog.h"
#include "framework/DocumentPlacing.h"
#include "framework/EmailScreen.h"
#include "framework/ParameterStore.h"
#include "platform/dialogs/Dialogs.h"
#include "support/MailServer.h"
#include "support/ScreenDriver.h"
#include "support/TestSession.h"

namespace testing {

namespace email {

const QString kUser = QStringLiteral("envio@associacao.org.br");
const QString kPassword = QStringLiteral("Cx-p0stal#smtp");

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
        // Ready once it takes a connection (it says nothing when it listens).
        ready_ = QTest::qWaitFor(
            [this] { return process_.state() != QProcess::NotRunning && takesConnections(); }, 15000);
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
    bool takesConnections() const {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return ok;
    }

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    bool ready_ = false;
};

}  // namespace email

class EmailDriver {
protected:
    using Recorder = platform::dialogs::Recorder;

    TestSession s;
    std::unique_ptr<Recorder> rec;
    QString docs;  // GER_CAMINHO_ARQUIVO
    int nextDocument = 700;

    ProgramFolder& folder() { return s.installation().folder(); }

    // The documents folder, made and set; false when it cannot be made.
    bool makeDocumentsFolder() {
        docs = folder().file(QStringLiteral("DOCUMENTOS"));
        if (!QDir().mkpath(docs)) return false;
        setParam(QStringLiteral("GER_CAMINHO_ARQUIVO"), docs);
        return true;
    }
    // A document of a kind of a record; its file, of the given size, in the
    // record's folder (or a folder below it) where the placing rule puts it.
    int addDocument(int kind, int record, const QString& fileName, qint64 size,
                    const QString& sub = QString(), const QByteArray& content = QByteArray()) {
        const int id = nextDocument++;
        const QString code = QString::number(record);
        QString dir = framework::documents::destinationFolder(docs, kind, code);
        QString caminho = framework::documents::storedPath(kind, code, QString());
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
        exec(QStringLiteral("INSERT INTO ARQ_DOCUMENTO (ID, ID_EMPRESA, ID_CODIGO, ID_TIPO, DESCRICAO, "
                            "CAMINHO, USUARIO) VALUES (?, 1, ?, ?, ?, ?, 'OUTRO')"),
             {id, record, kind, QStringLiteral("DOC ") + fileName, caminho + fileName});
        return id;
    }
    // The file of a document of a record (of the work plan unless the kind is given).
    QString documentFile(int record, const QString& fileName, int kind = 4) {
        return QDir(framework::documents::destinationFolder(docs, kind, QString::number(record)))
            .filePath(fileName);
    }
    static void setParam(const QString& key, const QString& value) {
        QString why;
        const std::optional<QString> stored = framework::StoredParameterValue(key, value, &why);
        QVERIFY2(stored, qPrintable(why));
        framework::StoreParameter(key, *stored);
    }
    void useServer(int port, const QString& password = email::kPassword) {
        setParam(QStringLiteral("SMTP_SERVER"), QStringLiteral("127.0.0.1"));
        setParam(QStringLiteral("SMTP_PORT"), QString::number(port));
        setParam(QStringLiteral("SMTP_USERNAME"), email::kUser);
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

    // Clicks "Enviar E-mail" and waits until the screen has closed.
    static bool sendAndWait(framework::EmailScreen* m, int ms = 30000) {
        QTest::mouseClick(m->sendButton(), Qt::LeftButton);
        return QTest::qWaitFor([m] { return !m->isVisible(); }, ms);
    }
    // Clicks "Enviar E-mail" and waits until the send has ended: the screen
    // closed (sent) or ready to send again (not sent). False on the time-out.
    static bool sendAndSettle(framework::EmailScreen* m, int ms = 30000) {
        QTest::mouseClick(m->sendButton(), Qt::LeftButton);
        return QTest::qWaitFor([m] { return !m->sending() && (!m->isVisible() || m->panel()->isHidden()); },
                               ms);
    }
    // Clicks the check box of a document of the list.
    static void tick(framework::EmailScreen* m, int row) {
        QTreeView* v = m->attachmentList();
        const QRect r = v->visualRect(v->model()->index(row, 0));
        const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        const int width = v->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, v);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          QPoint(r.x() + margin + width / 2, r.center().y()));
    }
    static int rowOf(framework::EmailScreen* m, int document) {
        const QList<framework::EmailDocument> d = m->documents();
        for (int i = 0; i < d.size(); ++i)
            if (d[i].id == QString::number(document)) return i;
        return -1;
    }
    QStringList traceTexts() {
        QStringList out;
        for (const QString& l : folder().traceLines()) out << traceText(l);
        return out;
    }
    static QString value(const QString& label, const QString& v) { return core::traceValueText(label, v); }
    QStringList stagingLeftovers() {
        const QDir d(core::programPath(QStringLiteral("ARQUIVOS_EMAIL")));
        return d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

}  // namespace testing
