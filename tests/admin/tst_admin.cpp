// The administration program's commands.

#include <QtTest>

#include "admin/AdminCommands.h"
#include "core/DataAccess.h"
#include "core/DbSetup.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/Secrets.h"
#include "support/TestSupport.h"

// Each slot drives admin::run in the same process through string streams, so no child process is
// started; the exit codes checked are 0 for success, 1 for a command that is refused or fails, and
// 2 for a usage error.
class TestAdmin : public QObject {
    Q_OBJECT

    struct Run {
        // The value admin::run returns; the slots compare it with 0, 1 or 2.
        int rc;
        // Whatever the command wrote to its output and error streams, read only after run has
        // flushed them.
        QString out, err;
    };
    // The input text is read as if it were typed at the terminal. For example, "x\n" answers
    // --password-stdin with the password x. The default null string gives an empty input stream.
    Run run(const QStringList& args, const QString& input = QString()) {
        QString in = input, out, err;
        QTextStream sin(&in), sout(&out), serr(&err);
        int rc = admin::run(args, sin, sout, serr);
        // QTextStream buffers its writes, so without these flushes the last text a command wrote
        // could be missing from out and err.
        sout.flush();
        serr.flush();
        return {rc, out, err};
    }

private slots:
    void helpAndUsage() {
        Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.rc, 0);
        for (const char* cmd : {"create-db", "create-key", "protect-password", "init-demo"})
            QVERIFY2(r.out.contains(QLatin1String(cmd)), cmd);
        // Calling with no arguments at all is a usage error, the same as an unknown command.
        QCOMPARE(run({}).rc, 2);
        Run bad = run({QStringLiteral("nada")});
        QCOMPARE(bad.rc, 2);
        QVERIFY(bad.err.contains(QStringLiteral("Comando desconhecido")));
    }

    void createDatabaseWithSchemaAndSeed() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("novo.fdb"));
        // The password x comes through the input stream. The connection below opens the new
        // database as SYSDBA with that same password.
        Run r = run({QStringLiteral("create-db"), path, QStringLiteral("--password-stdin")},
                    QStringLiteral("x\n"));
        QCOMPARE(r.rc, 0);
        testing::ProgramFolder folder;
        core::DataModule dm;
        dm.connect(path, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        core::OpenQuery(core::Query1, QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1"));
        // The VERSAO_BANCO row with TIPO = 1 must hold the same number that core::schemaVersion
        // returns.
        QCOMPARE(core::FieldText(core::Query1, QStringLiteral("VALOR")).toInt(), core::schemaVersion());
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT COUNT(*) AS N FROM TIPO_DOCUMENTO WHERE ATIVO = 'S'"));
        // Pins the seed data: exactly 11 document types are active after creation.
        QCOMPARE(core::FieldText(core::Query1, QStringLiteral("N")), QStringLiteral("11"));
        core::OpenQuery(core::Query1,
                        QStringLiteral("SELECT COUNT(*) AS N FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"));
        // RDB$SYSTEM_FLAG = 0 leaves out the engine's own generators, so only the 19 generators of
        // the schema are counted.
        QCOMPARE(core::FieldText(core::Query1, QStringLiteral("N")), QStringLiteral("19"));
        dm.close();
        // An existing file is refused.
        QCOMPARE(run({QStringLiteral("create-db"), path}).rc, 1);
    }

    void protectPassword() {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("QUENTARO.KEY"));
        QCOMPARE(run({QStringLiteral("create-key"), key}).rc, 0);
        // A second create-key on the same path returns 1 and leaves the first key in place, so
        // reveal below still uses the key made above.
        QCOMPARE(run({QStringLiteral("create-key"), key}).rc, 1);
        Run r = run({QStringLiteral("protect-password"), QStringLiteral("--key"), key},
                    QStringLiteral("minha senha\n"));
        QCOMPARE(r.rc, 0);
        // trimmed drops the newline that ends the printed line.
        const QString prot = r.out.trimmed();
        QVERIFY(platform::secrets::isProtected(prot));
        QVERIFY(!prot.contains(QStringLiteral("minha")));
        QCOMPARE(platform::secrets::reveal(prot, key).value(), QStringLiteral("minha senha"));
        // A --key path where no key file exists makes protect-password fail with 1.
        QCOMPARE(run({QStringLiteral("protect-password"), QStringLiteral("--key"),
                      dir.filePath(QStringLiteral("x"))})
                     .rc,
                 1);
    }

    void rtfCommands() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("t.rtf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A small RTF with a font table, a font size, \' hex escapes, bold switched on and off,
        // and two \par paragraph ends.
        f.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 A\\'e7\\'e3o \\b forte\\b0\\par fim\\par}");
        f.close();
        Run text = run({QStringLiteral("rtf-to-text"), f.fileName()});
        QCOMPARE(text.rc, 0);
        // Formatting is dropped, the hex escapes become the accented letters shown, and each \par
        // becomes a newline.
        QCOMPARE(text.out, QStringLiteral("Ação forte\nfim\n"));
        Run html = run({QStringLiteral("rtf-to-html"), f.fileName()});
        QCOMPARE(html.rc, 0);
        // Pins the exact start of the HTML, including the tags written before any text. A \par
        // inside bold becomes <br> followed by CRLF.
        QVERIFY(html.out.startsWith(
            QStringLiteral("<HTML><BODY><BR></b></u></i></font><font face=\"Arial\" size=2 "
                           "color=\"#000000\"></center></div>Ação <b>forte<br>\r\n</b>fim")));
        QVERIFY(html.out.trimmed().endsWith(QStringLiteral("fim<BR></BODY></HTML>")));
        // A path with no file behind it returns 1.
        QCOMPARE(run({QStringLiteral("rtf-to-text"), dir.filePath(QStringLiteral("nada.rtf"))}).rc, 1);
    }

    // A file that is not RTF is refused, its bytes never printed.
    void rtfToTextRefusesOtherFiles() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("foto.jpg")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Binary bytes around a word, so the test can check below that nothing from the content
        // reaches the message.
        f.write("\xff\xd8\xff\xe0 JFIF conteudo-binario \x1b[2J");
        f.close();
        Run r = run({QStringLiteral("rtf-to-text"), f.fileName()});
        QCOMPARE(r.rc, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(QStringLiteral("não é um texto formatado (RTF)")), qPrintable(r.err));
        // The message names the file but quotes none of its bytes.
        QVERIFY(r.err.contains(f.fileName()));
        QVERIFY(!r.err.contains(QStringLiteral("conteudo-binario")));
    }

    // A font name cannot leave its attribute; the text itself passes as written.
    void rtfToHtmlKeepsFontNamesInTheirAttribute() {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("carta.rtf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Ar\" onmouseover=\"alert('x')\" x=<&>;}}\\f0\\fs20 "
            "Caro <b>associado</b>\\par}");
        f.close();
        Run html = run({QStringLiteral("rtf-to-html"), f.fileName()});
        QCOMPARE(html.rc, 0);
        // Inside the face attribute, a double quote becomes &quot;, an apostrophe becomes &#39;,
        // and <, & and > become &lt;, &amp; and &gt;. The font name therefore ends where the
        // attribute's closing quote is.
        QVERIFY2(html.out.contains(QStringLiteral(
                     "<font face=\"Ar&quot; onmouseover=&quot;alert(&#39;x&#39;)&quot; x=&lt;&amp;&gt;\" "
                     "size=2 color=\"#000000\">")),
                 qPrintable(html.out));
        QVERIFY(!html.out.contains(QStringLiteral("\" onmouseover")));
        // Body text is not escaped, so the <b> tags written in the document's text reach the HTML
        // as written.
        QVERIFY(html.out.contains(QStringLiteral("Caro <b>associado</b>")));
    }

    // The demo installation connects as the program would.
    void initDemoMakesAWorkingInstallation() {
        testing::ProgramFolder folder;
        Run r = run({QStringLiteral("init-demo"), folder.path()});
        QCOMPARE(r.rc, 0);
        platform::ini::IniFile ini =
            platform::ini::IniFile::load(folder.file(QStringLiteral("QUENTARO.INI")));
        // After init-demo, IP_SERVIDOR is empty and the database password is stored protected.
        QCOMPARE(ini.value(QStringLiteral("VELTRANOSIUM"), QStringLiteral("IP_SERVIDOR")), QString());
        QVERIFY(platform::secrets::isProtected(
            ini.value(QStringLiteral("VELTRANOSIUM"), QStringLiteral("SENHA"))));
        core::DataModule dm;
        // The DataModule reads the installation from the program folder; its true result shows the
        // written settings are enough to connect.
        QVERIFY(dm.DataModuleCreate());
        dm.close();
        // Running it again keeps the installation.
        QCOMPARE(run({QStringLiteral("init-demo"), folder.path()}).rc, 0);
    }

    // A folder that already has a database (but no QUENTARO.INI) is refused:
    // the new initial password would not be that of the database's users.
    // --replace makes a new database with the new password.
    void initDemoRefusesAnExistingDatabase() {
        testing::ProgramFolder folder;
        QCOMPARE(run({QStringLiteral("init-demo"), folder.path()}).rc, 0);
        const QString db = folder.file(QStringLiteral("dados/VELTRANOSIUM.FDB"));
        // Reopens the demo database and reports whether the MARCA row is still there. This tells a
        // refused init-demo, which keeps the old database, apart from --replace, which makes a new
        // one.
        auto marked = [&] {
            core::DataModule dm;
            // SYSDBA with the password demo opens the demo database.
            dm.connect(db, QStringLiteral("SYSDBA"), QStringLiteral("demo"));
            core::OpenQuery(core::Query1, QStringLiteral("SELECT COUNT(*) AS N FROM IDENT_CLIENTE WHERE "
                                                         "IDENT_CLIENTE = 'MARCA'"));
            const bool m = core::FieldText(core::Query1, QStringLiteral("N")) == QLatin1String("1");
            dm.close();
            return m;
        };
        {
            core::DataModule dm;
            dm.connect(db, QStringLiteral("SYSDBA"), QStringLiteral("demo"));
            // The insert runs in a work transaction and is committed before close, so the row is
            // in the file that later runs see.
            core::SetWorkTransaction(true);
            core::ExecStatement(QStringLiteral("INSERT INTO IDENT_CLIENTE (IDENT_CLIENTE) VALUES ('MARCA')"));
            core::CommitWork();
            dm.close();
        }
        // Removing QUENTARO.INI leaves only the database in the folder, which is the case
        // init-demo must refuse.
        QVERIFY(QFile::remove(folder.file(QStringLiteral("QUENTARO.INI"))));

        Run refused = run({QStringLiteral("init-demo"), folder.path()});
        QCOMPARE(refused.rc, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Já existe um banco de dados")),
                 qPrintable(refused.err));
        QVERIFY(refused.err.contains(QStringLiteral("--replace")));
        // A refused run prints no password.
        QVERIFY(!refused.out.contains(QStringLiteral("senha")));
        // Refusal writes nothing, so QUENTARO.INI does not come back.
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("QUENTARO.INI"))));
        // The old database, with its marker row, is untouched.
        QVERIFY(marked());

        Run replaced = run({QStringLiteral("init-demo"), folder.path(), QStringLiteral("--replace")});
        QCOMPARE(replaced.rc, 0);
        // --replace made a new database without the marker row.
        QVERIFY(!marked());
        // The password printed is the one the installation keeps.
        const QString printed =
            replaced.out.section(QStringLiteral("senha: "), 1).section(QLatin1Char('\n'), 0, 0).trimmed();
        // The text after "senha: " up to the end of that line is taken as the password. For
        // example, "…senha: k7Q2\n…" gives k7Q2.
        QVERIFY(!printed.isEmpty());
        platform::ini::IniFile ini =
            platform::ini::IniFile::load(folder.file(QStringLiteral("QUENTARO.INI")));
        // value_or(QString()) turns a failed reveal into an empty string, which cannot equal the
        // non-empty printed password.
        QCOMPARE(platform::secrets::reveal(
                     ini.value(QStringLiteral("CONTROLE_ACESSO"), QStringLiteral("SENHA")), folder.keyPath())
                     .value_or(QString()),
                 printed);
        // The help text names the --replace option.
        QVERIFY(run({QStringLiteral("--help")}).out.contains(QStringLiteral("--replace")));
    }
};

VELTRA_TEST_MAIN(TestAdmin)
#include "tst_admin.moc"
