// The data module's create step: QUENTARO.INI, the start banner and trace
// lines, the connection name, protected and legacy passwords.

#include <QtTest>

#include "core/AppInfo.h"
#include "core/DataModule.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "platform/secrets/Secrets.h"
#include "support/TestSupport.h"

using namespace core;

// Each test builds a fresh testing::ProgramFolder holding its own INI, key file and trace log,
// then runs DataModule::DataModuleCreate against the one test database that initTestCase makes for
// the whole case.
class TestDataModule : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TestDatabase> db;

    // Reduces every line of the folder's trace log to the text testing::traceText returns, so the
    // expected lists below compare only that text.
    QStringList texts(const testing::ProgramFolder& f) {
        QStringList out;
        for (const QString& l : f.traceLines()) out << testing::traceText(l);
        return out;
    }

    // Writes the [VELTRANOSIUM] section with CRLF line ends, pointing at the test database with
    // the given SENHA; extra is appended as it stands after the SENHA line, so it must bring its
    // own line ends.
    QString ini(const QString& senha, const QString& extra = QString()) {
        return QStringLiteral("[VELTRANOSIUM]\r\nIP_SERVIDOR=%1\r\nBANCO=%2\r\nUSUARIO=%3\r\nSENHA=%4\r\n%5")
            .arg(db->iniHost(), db->iniPath(), db->user(), senha, extra);
    }

private slots:
    void initTestCase() {
        VELTRA_REQUIRE_SERVER_CONFIG();
        // The database is created once and shared by all tests; each test changes only the INI it
        // writes.
        db = std::make_unique<testing::TestDatabase>(QStringLiteral("dm"));
    }

    // Every line of the create step, in order; the password never appears.
    void createStepTracesInOrder() {
        testing::ProgramFolder folder;
        folder.createKey();
        // The key is made in the folder first and the protected SENHA is made with that same key,
        // so the create step can connect only if it opens SENHA with the folder's key file.
        const QString prot =
            platform::secrets::protect(db->password(), *platform::secrets::loadKey(folder.keyPath()));
        // The optional keys give the banner lines for nome_servidor, atualizar_ip, atualizador and
        // repositorio their values.
        folder.writeIni(ini(prot, QStringLiteral("NOME_SERVIDOR=srv01\r\nATUALIZAR_IP=upd.example\r\n"
                                                 "ATUALIZADOR=S\r\nREPOSITORIO=\\\\srv01\\docs\r\n")));
        DataModule dm;
        QVERIFY(dm.DataModuleCreate());
        QVERIFY(dm.connection.isOpen());
        // DatabaseName is host:path on a server target and the path alone otherwise, the same rule
        // that databaseNameIsAddressColonPath checks.
        const QString name =
            db->target().server ? db->iniHost() + QLatin1Char(':') + db->iniPath() : db->iniPath();
        // The whole trace of the step, in order. The password line ends right after ">>> " with
        // nothing after it. ip_maquina is taken from dm.settings() because the step finds it at
        // run time.
        const QStringList expected = {
            QStringLiteral(" "),
            QLatin1Char(' ') + QString(90, QLatin1Char('>')) + QLatin1Char(' '),
            QStringLiteral("Iniciando sistema..."),
            QStringLiteral("UDM - CI_DADOS.Connected = False"),
            QStringLiteral("Lendo o registro .INI"),
            QStringLiteral("bd_nome_servidor >>> srv01"),
            QStringLiteral("bd_ipservidor >>> ") + db->iniHost(),
            QStringLiteral("bd_atualizar_ip >>> upd.example"),
            QStringLiteral("bd_atualizador >>> S"),
            QStringLiteral("bd_ip_maquina >>> ") + dm.settings().ipMaquina,
            QStringLiteral("bd_repositorio >>> \\\\srv01\\docs"),
            QStringLiteral("versao >>>> ") + VersionString(),
            QStringLiteral("Data Executável >>>> ") + executableDate().date().toString(shortDateFormat()),
            QString(29, QLatin1Char('-')),
            QStringLiteral("Repassando os parametros para o componente de conexão"),
            QStringLiteral("Connected = False"),
            QStringLiteral("DatabaseName = bd_banco >>> ") + name,
            QStringLiteral("Params.Values[user_name] = bd_usuario >>> ") + db->user(),
            QStringLiteral("Params.Values[password] = bd_senha >>> "),
            QStringLiteral("UDM - CI_DADOS.Connected = True"),
            QStringLiteral("AutoStart = True"),
            QString(29, QLatin1Char('-')),
            QStringLiteral("Parametros carregados no componente de conexão"),
        };
        QCOMPARE(texts(folder), expected);
        // The expected list is built from ipMaquina itself, so this check confirms the step really
        // found a value.
        QVERIFY(!dm.settings().ipMaquina.isEmpty());
        QCOMPARE(mainValues().serverAddress(), db->iniHost());
        const QByteArray log = folder.traceBytes();
        // The raw log bytes are searched so that neither the protected form nor the clear password
        // appears anywhere, even outside the text part. The clear check is skipped for an empty
        // password because an empty QByteArray is found in any array.
        QVERIFY(!log.contains(prot.toUtf8()));
        if (!db->password().isEmpty()) QVERIFY(!log.contains(db->password().toUtf8()));
    }

    // Sections and keys in lower case are found; a plain SENHA of an earlier installation connects.
    void lowerCaseIniAndLegacyPassword() {
        testing::ProgramFolder folder;
        // Section and key names are in lower case with LF line ends, and SENHA is the clear
        // password. A second section, [desenvolvedor], has its own usuario, which must land in
        // desenvolvedorUsuario and not overwrite usuario.
        folder.writeIni(QStringLiteral("[veltranosium]\nip_servidor=%1\nbanco=%2\nusuario=%3\nsenha=%4\n"
                                       "[desenvolvedor]\nusuario=dev\n")
                            .arg(db->iniHost(), db->iniPath(), db->user(), db->password()));
        DataModule dm;
        QVERIFY(dm.DataModuleCreate());
        QCOMPARE(dm.settings().usuario, db->user());
        QCOMPARE(dm.settings().desenvolvedorUsuario, QStringLiteral("dev"));
        if (!db->password().isEmpty()) QVERIFY(!folder.traceBytes().contains(db->password().toUtf8()));
    }

    void outlookFlagNeedsCapitalS_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("flag");
        QTest::newRow("S") << "S" << true;
        QTest::newRow("s") << "s" << false;
        QTest::newRow("N") << "N" << false;
        QTest::newRow("absent") << QString() << false;
    }
    void outlookFlagNeedsCapitalS() {
        QFETCH(QString, value);
        QFETCH(bool, flag);
        testing::ProgramFolder folder;
        // The clear password is used here, so these rows depend on the legacy form being accepted.
        folder.writeIni(ini(db->password(), value.isNull() ? QString() : QStringLiteral("OUTLOOK=") + value));
        DataModule dm;
        QVERIFY(dm.DataModuleCreate());
        QCOMPARE(dm.settings().outlook, flag);
    }

    void databaseNameIsAddressColonPath() {
        ConnectionSettings s;
        s.banco = QStringLiteral("/dados/BANCO.FDB");
        QCOMPARE(s.databaseName(), QStringLiteral("/dados/BANCO.FDB"));
        s.ipServidor = QStringLiteral("192.168.0.10");
        QCOMPARE(s.databaseName(), QStringLiteral("192.168.0.10:/dados/BANCO.FDB"));
    }

    // A refused connection ends the step with its line and the database's
    // reason in a value line after it; no box is shown, the password never appears.
    void failedConnectionEndsWithItsLine_data() {
        QTest::addColumn<QString>("iniText");
        QTest::addColumn<QString>("reason");  // a part of the reason that names the cause
        // A null iniText writes no INI file. @INI@ is replaced by the INI's own path, so the step
        // tries to open a text file as a database. @FOLDER@ puts a directory where the INI should
        // be. reason is matched without regard to case.
        QTest::newRow("no ini") << QString() << QStringLiteral("Banco de dados não informado");
        QTest::newRow("empty banco") << QStringLiteral("[VELTRANOSIUM]\nUSUARIO=SYSDBA\n")
                                     << QStringLiteral("Banco de dados não informado");
        QTest::newRow("missing file")
            << QStringLiteral("[VELTRANOSIUM]\nBANCO=/nao/existe/x.fdb\nSENHA=s3gr3d0\n")
            << QStringLiteral("/nao/existe/x.fdb");
        QTest::newRow("not a database") << QStringLiteral("[VELTRANOSIUM]\nBANCO=@INI@\nSENHA=s3gr3d0\n")
                                        << QStringLiteral("QUENTARO.INI");
        // An address that nothing answers at, so the failure comes from the network and not from
        // the file.
        QTest::newRow("unreachable server")
            << QStringLiteral("[VELTRANOSIUM]\nIP_SERVIDOR=127.0.0.1/1\nBANCO=/x.fdb\n")
            << QStringLiteral("network request");
        QTest::newRow("ini is a folder")
            << QStringLiteral("@FOLDER@") << QStringLiteral("Não foi possível ler o arquivo de configuração");
    }
    void failedConnectionEndsWithItsLine() {
        QFETCH(QString, iniText);
        QFETCH(QString, reason);
        testing::ProgramFolder folder;
        platform::dialogs::Recorder rec;
        if (iniText == QLatin1String("@FOLDER@")) {
            QVERIFY(QDir().mkpath(folder.file(QStringLiteral("QUENTARO.INI"))));
        } else if (!iniText.isNull()) {
            // Some text that is no database: the INI file itself.
            folder.writeIni(QString(iniText).replace(QStringLiteral("@INI@"),
                                                     folder.file(QStringLiteral("QUENTARO.INI"))));
        }
        DataModule dm;
        QVERIFY(!dm.DataModuleCreate());
        QVERIFY(!dm.connection.isOpen());
        const QStringList t = texts(folder);
        // The error line must appear exactly once and be second to last. The Connected = True line
        // is still traced, so the step got as far as the connect attempt before failing.
        QCOMPARE(t.count(QStringLiteral("Erro na conexão com o banco de dados")), 1);
        QVERIFY(t.contains(QStringLiteral("UDM - CI_DADOS.Connected = True")));
        QCOMPARE(t.size() >= 2 ? t[t.size() - 2] : QString(),
                 QStringLiteral("Erro na conexão com o banco de dados"));
        // traceValueText with an empty value gives the "Motivo" prefix; removing its last
        // character keeps only the label part, and the last line must start with it.
        QVERIFY2(t.last().startsWith(traceValueText(QStringLiteral("Motivo"), QString()).chopped(1)),
                 qPrintable(t.last()));
        QVERIFY2(t.last().contains(reason, Qt::CaseInsensitive), qPrintable(t.last()));
        // s3gr3d0 is the SENHA in several data rows and must never reach the log bytes.
        QVERIFY(!folder.traceBytes().contains("s3gr3d0"));
        if (iniText == QLatin1String("@FOLDER@"))
            QVERIFY(
                t.contains(QStringLiteral("Não foi possível ler o arquivo de configuração %1: é uma pasta")
                               .arg(folder.file(QStringLiteral("QUENTARO.INI")))));
        QVERIFY(rec.requests.isEmpty());
    }

    // A refused login names the refusal (only the server checks passwords).
    void refusedLoginIsTraced() {
        if (!db->target().server) QSKIP("an embedded database accepts any password");
        testing::ProgramFolder folder;
        // A wrong clear password; the server's refusal text must name the password in the last
        // trace line.
        folder.writeIni(ini(QStringLiteral("s3gr3d0-errada")));
        DataModule dm;
        QVERIFY(!dm.DataModuleCreate());
        const QStringList t = texts(folder);
        QVERIFY2(t.last().contains(QStringLiteral("password"), Qt::CaseInsensitive), qPrintable(t.last()));
        QVERIFY(!folder.traceBytes().contains("s3gr3d0-errada"));
    }

    // On the server the password matters: the protected form opens, a wrong one is refused.
    void protectedPasswordOnTheServer() {
        if (!db->target().server) QSKIP("an embedded database accepts any password");
        testing::ProgramFolder folder;
        folder.createKey();
        const QByteArray key = *platform::secrets::loadKey(folder.keyPath());
        folder.writeIni(ini(platform::secrets::protect(db->password(), key)));
        {
            DataModule dm;
            QVERIFY(dm.DataModuleCreate());
        }
        folder.writeIni(ini(platform::secrets::protect(QStringLiteral("errada"), key)));
        DataModule dm;
        QVERIFY(!dm.DataModuleCreate());
    }

    // A protected value the key file cannot open is reported and the password stays empty.
    void protectedPasswordWithoutKeyFile() {
        testing::ProgramFolder folder;
        // A key made apart from the folder, which has no key file, so the protected SENHA cannot
        // be opened.
        QByteArray otherKey(32, '\x07');
        folder.writeIni(ini(platform::secrets::protect(db->password(), otherKey)));
        DataModule dm;
        // The result is not checked, because with the password left empty it depends on the
        // target. Only the trace line matters here.
        dm.DataModuleCreate();
        QVERIFY(texts(folder).contains(
            QStringLiteral("SENHA protegida não pôde ser aberta com o arquivo de chave QUENTARO.KEY")));
    }
};

VELTRA_TEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
