/*
 * Owns the database connection, its five transactions and the queries bound to them, and reads the
 * connection settings from the configuration file. Each DataModule registers itself in a
 * process-wide list when built and leaves it when destroyed; instance() answers the newest one.
 * DataModuleCreate clears the connection, reads the settings, and opens the connection with a
 * response deadline. When that fails, it writes a user-facing explanation into startFailure_,
 * built from what readSettings recorded (file found, read error, password unreadable) and the
 * database error's codes.
 */
#include "core/DataModule.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "core/AppInfo.h"
#include "core/InstallationKey.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/Secrets.h"

namespace core {

namespace {
// Data modules in creation order; the newest is the program's (an older one
// serves again when a newer one goes, as tools and tests open a second one).
std::vector<DataModule*>& instances() {
    // Order matters: back() is the current instance.
    static std::vector<DataModule*> v;
    return v;
}
// The configuration-file section that holds every connection key below.
const QString kSection = QStringLiteral("VELTRANOSIUM");
}  // namespace

QString ConnectionSettings::databaseName() const {
    // With a server address the name is "address:path"; without one, the path alone.
    if (!ipServidor.isEmpty()) return ipServidor + QLatin1Char(':') + banco;
    return banco;
}

QString configFilePath() {
    const QString name = QStringLiteral("QUENTARO.INI");
    QString exact = programPath(name);
    // The exact name is tried first, then a case-insensitive match in the folder listing. When
    // neither exists, the exact path is returned anyway.
    if (QFileInfo::exists(exact)) return exact;
    const QStringList found = QDir(programFolder()).entryList(QDir::Files);
    for (const QString& f : found)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return programPath(f);
    return exact;
}

// All five shared queries use workTransaction. The event log and generator queries each have their
// own transaction, so committing them never ends the user's work. The third transaction alone uses
// snapshot isolation.
DataModule::DataModule()
    : workTransaction(connection, platform::db::Isolation::ReadCommitted, QStringLiteral("IBTransaction1")),
      sideTransaction(connection, platform::db::Isolation::ReadCommitted, QStringLiteral("IBTransaction2")),
      snapshotTransaction(connection, platform::db::Isolation::Snapshot, QStringLiteral("IBTransaction3")),
      eventLogTransaction(connection, platform::db::Isolation::ReadCommitted,
                          QStringLiteral("IBTransactionLog")),
      generatorTransaction(connection, platform::db::Isolation::ReadCommitted,
                           QStringLiteral("IBTransactionSeq")),
      Query1(workTransaction),
      Query2(workTransaction),
      Query3(workTransaction),
      QPesq(workTransaction),
      QProcura(workTransaction),
      eventLogQuery(eventLogTransaction),
      generatorQuery(generatorTransaction) {
    // Registration makes this module the one instance() answers.
    instances().push_back(this);
}

DataModule::~DataModule() {
    try {
        // A destructor must not throw, so close errors are swallowed; removal below lets an older
        // module serve again.
        close();
    } catch (const platform::db::Error&) {
    }
    auto& v = instances();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

DataModule* DataModule::instance() {
    return instances().empty() ? nullptr : instances().back();
}

void DataModule::close() {
    connection.close();
}

platform::db::Query& DataModule::query(SharedQuery q) {
    switch (q) {
        case SharedQuery::Query2:
            return Query2;
        case SharedQuery::Query3:
            return Query3;
        case SharedQuery::QPesq:
            return QPesq;
        case SharedQuery::QProcura:
            return QProcura;
        // Query1 and any value not listed map to Query1.
        default:
            return Query1;
    }
}

void DataModule::connect(const QString& databaseName, const QString& user, const QString& password) {
    // Closed first so that the new name and credentials take effect on open.
    connection.close();
    connection.setDatabaseName(databaseName);
    connection.setUser(user);
    connection.setPassword(password);
    connection.open();
}

void DataModule::readSettings() {
    WriteTrace(QStringLiteral("Lendo o registro .INI"));
    const QString iniPath = configFilePath();
    const platform::ini::IniFile ini = platform::ini::IniFile::load(iniPath);
    // Reset on each read, so a later successful read does not keep an old file error.
    configError_.clear();
    configFound_ = QFileInfo::exists(iniPath);
    // The file exists but did not load, which is told apart from a missing file.
    if (QFileInfo::exists(iniPath) && !ini.loaded()) {
        // There, but not readable (a folder of that name, no read permission):
        // said as such, not taken for an installation without settings.
        QFile probe(iniPath);
        // A folder gives "é uma pasta"; a file that opens means a read error; otherwise the failed
        // open's own error string is used.
        const QString why =
            QFileInfo(iniPath).isDir()
                ? QStringLiteral("é uma pasta")
                : (probe.open(QIODevice::ReadOnly) ? QStringLiteral("erro de leitura") : probe.errorString());
        configError_ = QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                           .arg(QDir::toNativeSeparators(iniPath), why);
        WriteTrace(configError_);
    }
    ConnectionSettings s;
    s.desenvolvedorUsuario = ini.value(QStringLiteral("DESENVOLVEDOR"), QStringLiteral("USUARIO"));
    s.nomeServidor = ini.value(kSection, QStringLiteral("NOME_SERVIDOR"));
    WriteTrace(QStringLiteral("bd_nome_servidor >>> ") + s.nomeServidor);
    s.ipServidor = ini.value(kSection, QStringLiteral("IP_SERVIDOR"));
    WriteTrace(QStringLiteral("bd_ipservidor >>> ") + s.ipServidor);
    // The server address is published to mainValues before any connection is tried.
    mainValues().setServerAddress(s.ipServidor);
    s.atualizarIp = ini.value(kSection, QStringLiteral("ATUALIZAR_IP"));
    WriteTrace(QStringLiteral("bd_atualizar_ip >>> ") + s.atualizarIp);
    s.atualizador = ini.value(kSection, QStringLiteral("ATUALIZADOR"));
    WriteTrace(QStringLiteral("bd_atualizador >>> ") + s.atualizador);
    // The workstation address comes from the interfaces, not the file.
    s.ipMaquina = LocalIpAddress();
    WriteTrace(QStringLiteral("bd_ip_maquina >>> ") + s.ipMaquina);
    s.banco = ini.value(kSection, QStringLiteral("BANCO"));
    s.repositorio = ini.value(kSection, QStringLiteral("REPOSITORIO"));
    WriteTrace(QStringLiteral("bd_repositorio >>> ") + s.repositorio);
    s.usuario = ini.value(kSection, QStringLiteral("USUARIO"));
    const QString stored = ini.value(kSection, QStringLiteral("SENHA"));
    passwordUnreadable_ = false;
    // A password that cannot be revealed leaves senha empty and sets the flag that
    // describeStartFailure uses for its advice.
    if (auto plain = RevealSecret(stored)) {
        s.senha = *plain;
    } else {
        passwordUnreadable_ = true;
        WriteTrace(QStringLiteral("SENHA protegida não pôde ser aberta com o arquivo de chave ") +
                   platform::secrets::keyFileName());
    }
    WriteTrace(QStringLiteral("versao >>>> ") + VersionString());
    WriteTrace(QStringLiteral("Data Executável >>>> ") + executableDate().date().toString(shortDateFormat()));
    // Only an exact "S" turns this on.
    s.outlook = ini.value(kSection, QStringLiteral("OUTLOOK")) == QLatin1String("S");
    s.servidorDownload = ini.value(kSection, QStringLiteral("SERVIDOR_DOWNLOAD"));
    bool ok = false;
    const int seconds = ini.value(kSection, QStringLiteral("TEMPO_RESPOSTA")).trimmed().toInt(&ok);
    // "30" gives 30; a non-number, zero or a negative value gives 0, which means the default
    // deadline.
    s.responseSeconds = ok && seconds > 0 ? seconds : 0;
    // Settings are replaced as a whole once every key has been read.
    settings_ = s;
}

bool DataModule::DataModuleCreate() {
    WriteTrace(QStringLiteral(" "));
    WriteTrace(QLatin1Char(' ') + QString(90, QLatin1Char('>')) + QLatin1Char(' '));
    WriteTrace(QStringLiteral("Iniciando sistema..."));
    WriteTrace(QStringLiteral("UDM - CI_DADOS.Connected = False"));
    // Cleared, and onAutoStart told false, before reading, so a failed start keeps no earlier
    // credentials.
    connection.close();
    connection.setDatabaseName(QString());
    connection.setUser(QString());
    connection.setPassword(QString());
    if (onAutoStart) onAutoStart(false);

    readSettings();

    try {
        const QString line = QString(29, QLatin1Char('-'));
        WriteTrace(line);
        WriteTrace(QStringLiteral("Repassando os parametros para o componente de conexão"));
        WriteTrace(QStringLiteral("Connected = False"));
        connection.close();
        const QString name = settings_.databaseName();
        WriteTrace(QStringLiteral("DatabaseName = bd_banco >>> ") + name);
        connection.setDatabaseName(name);
        WriteTrace(QStringLiteral("Params.Values[user_name] = bd_usuario >>> ") + settings_.usuario);
        connection.setUser(settings_.usuario);
        // Only the label is traced, never the password's value.
        WriteTrace(QStringLiteral("Params.Values[password] = bd_senha >>> "));
        connection.setPassword(settings_.senha);
        WriteTrace(QStringLiteral("UDM - CI_DADOS.Connected = True"));
        // Thrown into the catch below like a connection error. A recorded file error is preferred
        // as the message, since it explains the empty BANCO.
        if (settings_.banco.isEmpty())
            throw platform::db::Error(configError_.isEmpty() ? QStringLiteral("Banco de dados não informado")
                                                             : configError_);
        // A server that accepts the connection and never answers does not
        // hold the start without end.
        if (QCoreApplication::instance())
            connection.open(responseDeadlineMs());
        else
            connection.open();
        WriteTrace(QStringLiteral("AutoStart = True"));
        if (onAutoStart) onAutoStart(true);
        WriteTrace(line);
        WriteTrace(QStringLiteral("Parametros carregados no componente de conexão"));
    } catch (const platform::db::Error& e) {
        WriteTrace(QStringLiteral("Erro na conexão com o banco de dados"));
        // The database's reason on one line; the password never reaches the log.
        QString reason = e.message().simplified();
        // Skipped for an empty password; otherwise every occurrence in the database's reason is
        // masked.
        if (!settings_.senha.isEmpty()) reason.replace(settings_.senha, QStringLiteral("***"));
        WriteTraceValue(QStringLiteral("Motivo"), reason);
        // Builds startFailure_ for the caller to show; the trace holds only the one-line reason.
        describeStartFailure(e);
        return false;
    }
    // A successful start clears any failure text left by an earlier attempt.
    startFailure_.clear();
    return true;
}

int DataModule::responseDeadlineMs() const {
    // An explicit millisecond override wins; otherwise TEMPO_RESPOSTA=15 gives 15000, and 0 gives
    // kDefaultResponseSeconds times 1000.
    if (responseDeadlineMs_ > 0) return responseDeadlineMs_;
    return (settings_.responseSeconds > 0 ? settings_.responseSeconds : kDefaultResponseSeconds) * 1000;
}

// Checks run in order and the first matching code wins; the server, when known, is added in
// parentheses, as in " (address)".
QString PlainConnectionFailure(const platform::db::Error& e, const QString& server) {
    const QString where = server.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(server);
    if (e.hasCode(platform::db::kNoAnswer))
        return QStringLiteral("o servidor do banco de dados%1 não respondeu a tempo").arg(where);
    if (e.hasCode(isc_net_lookup_err))
        return QStringLiteral("o servidor do banco de dados%1 não foi encontrado na rede").arg(where);
    if (e.hasCode(isc_net_connect_err) || e.hasCode(isc_net_connect_listen_err))
        return QStringLiteral(
                   "o servidor do banco de dados%1 não aceitou a conexão: o computador não está "
                   "ligado ou não é alcançado pela rede, ou o serviço do banco de dados (Firebird) não "
                   "está em funcionamento nele")
            .arg(where);
    if (e.hasCode(isc_login) || e.hasCode(isc_psw_db_error))
        return QStringLiteral("o servidor recusou o usuário do banco de dados ou a sua senha");
    if (e.hasCode(isc_shutdown) || e.hasCode(isc_shutinprog) || e.hasCode(isc_att_shutdown))
        return QStringLiteral("o banco de dados está fechado no servidor (manutenção ou parada do serviço)");
    if (e.hasCode(isc_io_access_err) || e.hasCode(isc_no_priv))
        return QStringLiteral("o serviço do banco de dados não tem permissão para abrir o arquivo do banco");
    if (e.hasCode(isc_io_open_err) || e.hasCode(isc_io_error))
        return QStringLiteral("o arquivo do banco de dados não foi encontrado ou não pôde ser aberto");
    // Tested after the specific codes, so a more exact reason is preferred to "interrupted".
    if (e.connectionLost())
        return QStringLiteral("a conexão com o servidor do banco de dados%1 foi interrompida").arg(where);
    // Anything unrecognised is shown as the database's own message on one line.
    return QStringLiteral("o banco de dados respondeu: %1").arg(e.message().simplified());
}

void DataModule::describeStartFailure(const platform::db::Error& e) {
    const QString folder = QDir::toNativeSeparators(programFolder());
    const QString ini = QDir::toNativeSeparators(configFilePath());
    // The trace file's path is appended to every explanation.
    const QString trace = QStringLiteral("\n\nOs detalhes ficam no log de rastreamento:\n    %1")
                              .arg(QDir::toNativeSeparators(traceFilePath()));
    const QString setUp = QStringLiteral(
                              "• Numa associação com servidor: copie para essa pasta o QUENTARO.INI e o "
                              "QUENTARO.KEY gerados no servidor por\n"
                              "        sudo veltra-admin setup-server \\\n"
                              "            localhost:/dados/VELTRANOSIUM.FDB \\\n"
                              "            --ini-out /root/estacoes/QUENTARO.INI \\\n"
                              "            --ini-host <endereço do servidor> --password-stdin\n"
                              "• Para usar o programa num único computador, sem servidor, crie uma "
                              "instalação de demonstração:\n"
                              "        sudo veltra-admin init-demo %1")
                              .arg(folder);
    QString text;
    // Order of blame: no file, then an unreadable file, then an empty BANCO, and only then the
    // database error.
    if (!configFound_) {
        text = QStringLiteral(
                   "O arquivo de configuração QUENTARO.INI não está na pasta do programa:\n    %1\n"
                   "Ele diz onde está o banco de dados e com qual conta abri-lo.\n\nO que fazer:\n%2")
                   .arg(folder, setUp);
    } else if (!configError_.isEmpty()) {
        text = configError_ + QStringLiteral(
                                  ".\n\nO que fazer: dê aos usuários do programa permissão de leitura "
                                  "nesse arquivo (ele pertence ao grupo da instalação).");
    } else if (settings_.banco.trimmed().isEmpty()) {
        text = QStringLiteral(
                   "O arquivo de configuração não diz qual é o banco de dados (chave BANCO da seção "
                   "[VELTRANOSIUM]):\n    %1\n\nO que fazer:\n%2")
                   .arg(ini, setUp);
    } else {
        QString advice;
        // The unreadable protected password is blamed when the login was refused or no password
        // was available at all.
        if (passwordUnreadable_ &&
            (e.hasCode(isc_login) || e.hasCode(isc_psw_db_error) || settings_.senha.isEmpty()))
            advice = QStringLiteral(
                         "a senha do banco no QUENTARO.INI está protegida e o arquivo de chave %1 não pôde "
                         "ser lido: copie para a pasta do programa o QUENTARO.KEY da instalação (o mesmo de "
                         "todas as estações) e verifique se este usuário pode lê-lo")
                         .arg(platform::secrets::keyFileName());
        else if (e.hasCode(isc_login) || e.hasCode(isc_psw_db_error))
            advice = QStringLiteral(
                "confira USUARIO e SENHA no QUENTARO.INI (o valor protegido de SENHA é gerado com "
                "\"veltra-admin protect-password\")");
        else if (e.hasCode(isc_io_open_err) || e.hasCode(isc_io_error) || e.hasCode(isc_io_access_err))
            advice = settings_.ipServidor.isEmpty()
                         ? QStringLiteral("confira o caminho do arquivo do banco em BANCO")
                         : QStringLiteral(
                               "confira em BANCO o caminho do arquivo do banco no servidor e se o serviço "
                               "do banco de dados pode abri-lo");
        else if (e.connectionLost() || e.hasCode(isc_net_lookup_err))
            advice = QStringLiteral(
                "verifique se o servidor está ligado, se o serviço do banco de dados (Firebird) está em "
                "funcionamento nele e se este computador alcança a rede do servidor; confira o endereço "
                "em IP_SERVIDOR");
        else
            advice = QStringLiteral("confira o banco de dados e a conta informados no QUENTARO.INI");
        // Combines the database name, the plain reason from PlainConnectionFailure, the advice and
        // the file's path.
        text =
            QStringLiteral(
                "Não foi possível abrir o banco de dados %1: %2.\n\nO que fazer: %3.\n\n"
                "A configuração está em\n    %4\n(seção [VELTRANOSIUM]: IP_SERVIDOR, BANCO, USUARIO "
                "e SENHA).")
                .arg(settings_.databaseName(), PlainConnectionFailure(e, settings_.ipServidor), advice, ini);
    }
    // Kept until the next successful start clears it.
    startFailure_ = text + trace;
}

}  // namespace core
