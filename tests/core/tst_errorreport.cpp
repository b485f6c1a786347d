// The error report: its text, the order of its steps, the mail to support
// with the day's trace log, and a support mailbox that cannot be reached.

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DbSetup.h"
#include "core/ErrorReport.h"
#include "core/MainValues.h"
#include "core/SessionUser.h"
#include "core/TraceLog.h"
#include "platform/dialogs/Widgets.h"
#include "platform/secrets/Secrets.h"
#include "support/MailServer.h"
#include "support/TestSupport.h"

using namespace core;

class TestErrorReport : public QObject {
    Q_OBJECT

    testing::Installation inst;
    testing::TestDatabase* db = nullptr;
    testing::ProgramFolder* folder = nullptr;
    DataModule* dm = nullptr;

    // extra: more lines of [SUPORTE] (the test servers have no TLS; AUTENTICACAO_SEM_TLS=S lets the
    // password reach them).
    void supportIni(int port, const QString& password,
                    const QString& extra = QStringLiteral("AUTENTICACAO_SEM_TLS=S\n")) {
        folder->createKey();
        const QByteArray key = *platform::secrets::loadKey(folder->keyPath());
        folder->writeIni(
            QStringLiteral("[SUPORTE]\nSMTP_HOST=127.0.0.1\nSMTP_PORT=%1\nEMAIL=erros@associacao.org.br\n"
                           "SENHA=%2\nDESTINATARIO=suporte@fornecedor.com.br\n%3")
                .arg(port)
                .arg(platform::secrets::protect(password, key), extra));
    }
    // The reason traced after "Erro ao enviar E-Mail:" (on the same line, after the visible line break).
    QString mailErrorTraced() {
        const QString log = QString::fromUtf8(folder->traceBytes());
        const QString marker = QStringLiteral("|Erro ao enviar E-Mail:\\n");
        const qsizetype at = log.indexOf(marker);
        return at < 0 ? QString() : log.mid(at + marker.size()).section(QStringLiteral("\r\n"), 0, 0);
    }

    // A statement that fails, as a screen's save would.
    QPair<QString, QString> failedStatement() {
        const QString sql = QStringLiteral("INSERT INTO TIPO_TRABALHO (ID, DESCRICAO) VALUES (?, ?)");
        try {
            SetWorkTransaction(true);
            ExecStatement(sql, {1, QString(101, QLatin1Char('X'))});
            CommitWork();
        } catch (const platform::db::Error& e) {
            RollbackWork();
            return {sql, e.message()};
        }
        return {sql, QString()};
    }

private slots:
    void initTestCase() {
        inst.open(QStringLiteral("errors"));
        db = &inst.db();
        folder = &inst.folder();
        dm = &inst.dm();
        setShortDateFormat(dayFirstDateFormat());
        platform::dialogs::setApplicationTitle(applicationTitle());
    }
    void cleanupTestCase() { inst.close(); }

    // The report of a failed statement, line by line; then the mail with the trace log.
    void reportOfAFailedSaveIsMailed() {
        testing::MailServer server(QStringLiteral("erros@associacao.org.br"), QStringLiteral("caixa-postal"));
        QVERIFY(server.ok());
        supportIni(server.port(), QStringLiteral("caixa-postal"));
        folder->clearTrace();
        sessionUser().company = QStringLiteral("3");
        sessionUser().login = QStringLiteral("joana");
        mainValues().setPanel(2, QStringLiteral("ASSOCIAÇÃO COMERCIAL"));
        mainValues().caption =
            QStringLiteral("  VELTRANOSIUM - GESTÃO DE PLANO DE TRABALHO OPLEM / DURVENT - 2026.1.0.1");
        const auto [sql, error] = failedStatement();
        QVERIFY(!error.isEmpty());
        setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12)); });
        folder->clearTrace();

        platform::dialogs::Recorder rec;
        ErrorReport report;
        report.Tela(QStringLiteral("frmCadTipoTrabalho"), sql, error);
        setClock({});

        const QString sep = QLatin1Char(' ') + QString(65, QLatin1Char('-'));
        const QStringList expected = {
            sep,
            QStringLiteral(" Sistema          :   VELTRANOSIUM - GESTÃO DE PLANO DE TRABALHO OPLEM / DURVENT "
                           "- 2026.1.0.1"),
            sep,
            QStringLiteral(" Frame            : frmCadTipoTrabalho"),
            QStringLiteral(" Empresa          : 3 - ASSOCIAÇÃO COMERCIAL"),
            QStringLiteral(" Horario          : 06/05/2024 - ") +
                QTime(10, 11, 12).toString(longTimeFormat()),
            QStringLiteral(" Usuario          : joana"),
            sep,
            QStringLiteral(" Versao Banco     : %1").arg(core::schemaVersion()),
            QStringLiteral(" Nome Computador  : ") + ComputerName(),
            QStringLiteral(" Nome Usuario     : ") + WindowsUserName(),
            sep,
            QStringLiteral(" Ultimo SQL gerado:"),
            QStringLiteral(" "),
            QStringLiteral(" INSERT INTO TIPO_TRABALHO (ID, DESCRICAO) VALUES (?, ?)"),
            sep,
            QStringLiteral(" Erro encontrado  :"),
            QStringLiteral(" "),
            QLatin1Char(' ') + error,
            sep,
            QStringLiteral(" "),
        };
        QCOMPARE(report.reportLines(), expected);
        QCOMPARE(report.memo()->toPlainText(), expected.join(QLatin1Char('\n')));

        // Trace: the message on one line (its breaks shown as \n), then the version read.
        const QStringList trace = folder->traceLines(QDate(2024, 5, 6));
        QCOMPARE(testing::traceText(trace.value(0)),
                 QString(error).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        QVERIFY(trace.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1")));
        // The box, with the application's title, the error icon and OK.
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(
            rec.messages()[0].text,
            QStringLiteral("Ocorreu um erro e seu registro não pode ser processado.\nContate com suporte."));
        QCOMPARE(rec.messages()[0].caption, QStringLiteral("VELTRANOSIUM - MARDEVOLO"));
        QCOMPARE(rec.messages()[0].icon, platform::dialogs::Icon::Error);

        // One mail, to support, with the day's trace log and no password in it.
        QVERIFY(server.waitForMessages(1));
        QCOMPARE(server.messages().size(), 1);
        const testing::MailPart mail = testing::parseMail(server.messages()[0]);
        QCOMPARE(mail.header(QStringLiteral("Subject")), QStringLiteral("ERRO NO SISTEMA VELTRANOSIUM"));
        QCOMPARE(mail.header(QStringLiteral("From")),
                 QStringLiteral("\"VELTRANOSIUM\" <erros@associacao.org.br>"));
        QCOMPARE(mail.header(QStringLiteral("Reply-To")), QStringLiteral("erros@associacao.org.br"));
        QCOMPARE(mail.header(QStringLiteral("To")), QStringLiteral("suporte@fornecedor.com.br"));
        const QString html = mail.find(QStringLiteral("text/html"))->text();
        QVERIFY(html.startsWith(QStringLiteral("<HTML><BODY>") + sep + QStringLiteral("<BR>")));
        QVERIFY(html.contains(QStringLiteral(" Ultimo SQL gerado:<BR> <BR> INSERT INTO TIPO_TRABALHO")));
        QVERIFY(html.endsWith(sep + QStringLiteral("<BR> <BR></BODY></HTML>")));
        QCOMPARE(mail.attachments().size(), 1);
        QCOMPARE(mail.attachments()[0]->fileName(), QStringLiteral("VELTRANOSIUM_20240506.log"));
        QVERIFY(mail.attachments()[0]->text().contains(error.section(QLatin1Char('\n'), 0, 0)));
        QVERIFY(!server.messages()[0].contains("caixa-postal"));
        QVERIFY(!folder->traceBytes(QDate(2024, 5, 6)).contains("caixa-postal"));
        QVERIFY(server.envelopes()[0].contains(QStringLiteral("\"login\": \"erros@associacao.org.br\"")));

        // "Enviar por E-Mail" sends it again (with the trace log of the day it is pressed).
        WriteTrace(QStringLiteral("reenviar"));
        report.findChild<QPushButton*>(QStringLiteral("btEnviar"))->click();
        QVERIFY(server.waitForMessages(2));

        // The window stands over the middle of the main window.
        QWidget main;
        main.setGeometry(40, 30, 700, 500);
        main.show();
        platform::dialogs::setMainWindow(&main);
        report.show();
        QCOMPARE(report.frameGeometry().center(), main.frameGeometry().center());
        report.close();
        platform::dialogs::setMainWindow(nullptr);
        sessionUser().clear();
        mainValues().setPanel(2, QString());
    }

    // A mailbox that never answers the connection: the trace line and its reason after the
    // 10-second connect time-out, no box for it.
    void unreachableMailboxIsTraced() {
        testing::SilentListener silent;
        QVERIFY(silent.ok());
        supportIni(silent.port(), QStringLiteral("x"));
        folder->clearTrace();
        platform::dialogs::Recorder rec;
        QElapsedTimer t;
        t.start();
        ReportError(nullptr, QStringLiteral("frmTeste"), QStringLiteral("DELETE FROM X"),
                    QStringLiteral("falhou"), false);
        const qint64 ms = t.elapsed();
        QVERIFY2(ms >= 8000 && ms < 30000, qPrintable(QString::number(ms)));
        QCOMPARE(rec.messages().size(), 1);
        QVERIFY(rec.modals.isEmpty());
        QVERIFY2(!mailErrorTraced().isEmpty(), folder->traceBytes().constData());
        // With the window asked for, the report window is shown.
        supportIni(testing::closedPort(), QStringLiteral("x"));
        ReportError(nullptr, QStringLiteral("frmTeste"), QStringLiteral("DELETE FROM X"),
                    QStringLiteral("falhou"), true);
        QCOMPARE(rec.modals, QStringList{QStringLiteral("frmLogErro")});
    }

    // The statement and the server's message are text in the mail's HTML; the window keeps them raw.
    void markupInTheReportIsEscapedInTheMail() {
        testing::MailServer server(QStringLiteral("erros@associacao.org.br"), QStringLiteral("caixa-postal"));
        QVERIFY(server.ok());
        supportIni(server.port(), QStringLiteral("caixa-postal"));
        // A conversion error echoes the typed value.
        const QString sql = QStringLiteral("SELECT ID FROM TIPO_TRABALHO WHERE ID < ?");
        QString error;
        try {
            OpenQuery(Query3, sql, {QStringLiteral("1 < 2 & <b>x</b>")});
        } catch (const platform::db::Error& e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QStringLiteral("1 < 2 & <b>x</b>")), qPrintable(error));
        platform::dialogs::Recorder rec;
        ErrorReport report;
        report.Tela(QStringLiteral("frmTeste"), sql, error);
        QVERIFY(report.memo()->toPlainText().contains(
            QStringLiteral(" SELECT ID FROM TIPO_TRABALHO WHERE ID < ?")));
        QVERIFY(report.memo()->toPlainText().contains(error));
        QVERIFY(server.waitForMessages(1));
        const QString html =
            testing::parseMail(server.messages()[0]).find(QStringLiteral("text/html"))->text();
        QVERIFY2(html.contains(QStringLiteral("WHERE ID &lt; ?<BR>")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<b>x</b>")));
        // Read as HTML, the mail shows each report line as the window does.
        QTextDocument doc;
        doc.setHtml(html);
        const QString shown = doc.toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("SELECT ID FROM TIPO_TRABALHO WHERE ID < ?")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(error.simplified()), qPrintable(shown));
    }

    // The password reaches a mailbox without TLS only when the installation allows it.
    void passwordNeedsTlsUnlessAllowed() {
        struct Case {
            const char* name;
            QString extra;
            bool delivered;
        } cases[] = {
            {"sem a chave", QString(), false},
            {"AUTENTICACAO_SEM_TLS=N", QStringLiteral("AUTENTICACAO_SEM_TLS=N\n"), false},
            {"AUTENTICACAO_SEM_TLS=S", QStringLiteral("AUTENTICACAO_SEM_TLS=S\n"), true},
        };
        for (const Case& c : cases) {
            testing::MailServer server(QStringLiteral("erros@associacao.org.br"),
                                       QStringLiteral("caixa-postal"));
            QVERIFY(server.ok());
            supportIni(server.port(), QStringLiteral("caixa-postal"), c.extra);
            folder->clearTrace();
            platform::dialogs::Recorder rec;
            ReportError(nullptr, QStringLiteral("frmTeste"), QStringLiteral("DELETE FROM X"),
                        QStringLiteral("falhou"), false);
            if (c.delivered) {
                QVERIFY2(server.waitForMessages(1), c.name);
                QVERIFY(mailErrorTraced().isEmpty());
            } else {
                QVERIFY2(server.authAttempts().isEmpty(), c.name);
                QVERIFY(server.messages().isEmpty());
                QVERIFY2(mailErrorTraced().contains(QStringLiteral("não oferece conexão segura")),
                         folder->traceBytes().constData());
            }
        }
    }

    // A key file that cannot be read is named in the trace log with the reason, never its content.
    void unreadableKeyFileIsTraced() {
        struct Case {
            const char* name;
            QByteArray content;  // empty: the file is missing
            QString reason;
        } cases[] = {
            {"ausente", QByteArray(), QStringLiteral("No such file or directory")},
            {"danificado", "nao-e-uma-chave\n", QStringLiteral("o arquivo não contém uma chave válida")},
        };
        for (const Case& c : cases) {
            QFile::remove(folder->keyPath());
            supportIni(testing::closedPort(), QStringLiteral("caixa-postal"));
            const QByteArray key = [&] {
                QFile f(folder->keyPath());
                return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
            }();
            QVERIFY(!key.isEmpty());
            QFile::remove(folder->keyPath());
            if (!c.content.isEmpty()) {
                QFile f(folder->keyPath());
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(c.content);
            }
            folder->clearTrace();
            platform::dialogs::Recorder rec;
            ReportError(nullptr, QStringLiteral("frmTeste"), QStringLiteral("DELETE FROM X"),
                        QStringLiteral("falhou"), false);
            const QStringList lines = folder->traceLines();
            const QString expected = QStringLiteral("Arquivo de chave não pôde ser lido: ") +
                                     QDir::toNativeSeparators(folder->keyPath()) + QStringLiteral(": ") +
                                     c.reason;
            bool found = false;
            for (const QString& l : lines) found = found || testing::traceText(l) == expected;
            QVERIFY2(found, qPrintable(lines.join(QLatin1Char('\n'))));
            const QByteArray trace = folder->traceBytes();
            QVERIFY(!trace.contains(key));
            QVERIFY(c.content.isEmpty() || !trace.contains(c.content.trimmed()));
        }
        QFile::remove(folder->keyPath());
    }

    // The report names the statement that failed, also when other
    // statements ran between the failure and the report (a look-up of the
    // screen, the version read of an earlier report); its version read
    // leaves the shared query that the failing screen walks as it was.
    void reportNamesTheStatementThatFailed() {
        folder->writeIni(QString());
        const auto [sql, error] = failedStatement();
        QVERIFY(!error.isEmpty());
        platform::dialogs::Recorder rec;
        QStringList lines;
        rec.onModal = [&](QDialog* d) {
            if (auto* r = qobject_cast<ErrorReport*>(d)) lines = r->reportLines();
        };
        {
            ErrorReport earlier;
            earlier.Tela(QStringLiteral("frmAnterior"), sql, error);
        }
        Lookup look;
        OpenQuery(Query1, QStringLiteral("SELECT COD_EMPRESA FROM EMPRESAS ORDER BY COD_EMPRESA"));
        QVERIFY(!AtEnd(Query1));
        const QString first = FieldText(Query1, QStringLiteral("COD_EMPRESA"));
        ReportError(nullptr, QStringLiteral("frmCadTipoTrabalho"), LastStatement(), error);
        QCOMPARE(lines.value(14), QLatin1Char(' ') + sql);
        QCOMPARE(lines.value(8), QStringLiteral(" Versao Banco     : %1").arg(core::schemaVersion()));
        // The screen's result is still there.
        QVERIFY(!AtEnd(Query1));
        QCOMPARE(FieldText(Query1, QStringLiteral("COD_EMPRESA")), first);
    }

    // A version that cannot be read any more (the connection is gone) is
    // the one read last, not "0 ".
    void versionOfAConnectionGone() {
        folder->writeIni(QString());
        platform::dialogs::Recorder rec;
        {
            ErrorReport before;
            before.Tela(QStringLiteral("f"), QStringLiteral("s"), QStringLiteral("e"));
            QCOMPARE(before.reportLines()[8],
                     QStringLiteral(" Versao Banco     : %1").arg(core::schemaVersion()));
        }
        // The connection works again for the next cases whatever happens here.
        const auto again = qScopeGuard([this] { dm->connection.reopen(); });
        qlonglong id = 0;
        {
            Lookup look;
            OpenQuery(Query3, QStringLiteral("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"));
            id = FieldValue(Query3, QStringLiteral("ID")).toLongLong();
        }
        {
            platform::db::Connection other;
            other.setDatabaseName(db->name());
            other.setUser(db->user());
            other.setPassword(db->password());
            other.open();
            platform::db::Transaction t(other, platform::db::Isolation::ReadCommitted,
                                        QStringLiteral("corte"));
            platform::db::Query q(t);
            q.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"));
            q.setParams({id});
            QCOMPARE(q.exec(), 1L);
            t.commit();
            other.close();
        }
        ErrorReport report;
        report.Tela(QStringLiteral("f"), QStringLiteral("s"), QStringLiteral("e"));
        QCOMPARE(report.reportLines()[8],
                 QStringLiteral(" Versao Banco     : %1").arg(core::schemaVersion()));
    }

    // A version that cannot be read is reported as "0 ".
    void unreadableVersion() {
        folder->writeIni(QString());
        platform::dialogs::Recorder rec;
        SetWorkTransaction(true);
        ExecStatement(QStringLiteral("DELETE FROM VERSAO_BANCO WHERE TIPO = 1"));
        CommitWork();
        ErrorReport report;
        report.Tela(QStringLiteral("f"), QStringLiteral("s"), QStringLiteral("e"));
        QCOMPARE(report.reportLines()[8], QStringLiteral(" Versao Banco     : 0 "));
    }
};

VELTRA_TEST_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
