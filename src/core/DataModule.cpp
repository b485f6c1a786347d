#include "core/DataModule.h"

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
    static std::vector<DataModule*> v;
    return v;
}
const QString kSection = QStringLiteral("VELTRANOSIUM");
}  // namespace

QString ConnectionSettings::databaseName() const {
    if (!ipServidor.isEmpty()) return ipServidor + QLatin1Char(':') + banco;
    return banco;
}

QString configFilePath() {
    const QString name = QStringLiteral("QUENTARO.INI");
    QString exact = programPath(name);
    if (QFileInfo::exists(exact)) return exact;
    const QStringList found = QDir(programFolder()).entryList(QDir::Files);
    for (const QString& f : found)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return programPath(f);
    return exact;
}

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
    instances().push_back(this);
}

DataModule::~DataModule() {
    try {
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
        default:
            return Query1;
    }
}

void DataModule::connect(const QString& databaseName, const QString& user, const QString& password) {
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
    configError_.clear();
    if (QFileInfo::exists(iniPath) && !ini.loaded()) {
        // There, but not readable (a folder of that name, no read permission):
        // said as such, not taken for an installation without settings.
        QFile probe(iniPath);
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
    mainValues().setServerAddress(s.ipServidor);
    s.atualizarIp = ini.value(kSection, QStringLiteral("ATUALIZAR_IP"));
    WriteTrace(QStringLiteral("bd_atualizar_ip >>> ") + s.atualizarIp);
    s.atualizador = ini.value(kSection, QStringLiteral("ATUALIZADOR"));
    WriteTrace(QStringLiteral("bd_atualizador >>> ") + s.atualizador);
    s.ipMaquina = LocalIpAddress();
    WriteTrace(QStringLiteral("bd_ip_maquina >>> ") + s.ipMaquina);
    s.banco = ini.value(kSection, QStringLiteral("BANCO"));
    s.repositorio = ini.value(kSection, QStringLiteral("REPOSITORIO"));
    WriteTrace(QStringLiteral("bd_repositorio >>> ") + s.repositorio);
    s.usuario = ini.value(kSection, QStringLiteral("USUARIO"));
    const QString stored = ini.value(kSection, QStringLiteral("SENHA"));
    if (auto plain = RevealSecret(stored)) {
        s.senha = *plain;
    } else {
        WriteTrace(QStringLiteral("SENHA protegida não pôde ser aberta com o arquivo de chave ") +
                   platform::secrets::keyFileName());
    }
    WriteTrace(QStringLiteral("versao >>>> ") + VersionString());
    WriteTrace(QStringLiteral("Data Executável >>>> ") + executableDate().date().toString(shortDateFormat()));
    s.outlook = ini.value(kSection, QStringLiteral("OUTLOOK")) == QLatin1String("S");
    s.servidorDownload = ini.value(kSection, QStringLiteral("SERVIDOR_DOWNLOAD"));
    settings_ = s;
}

bool DataModule::DataModuleCreate() {
    WriteTrace(QStringLiteral(" "));
    WriteTrace(QLatin1Char(' ') + QString(90, QLatin1Char('>')) + QLatin1Char(' '));
    WriteTrace(QStringLiteral("Iniciando sistema..."));
    WriteTrace(QStringLiteral("UDM - CI_DADOS.Connected = False"));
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
        WriteTrace(QStringLiteral("Params.Values[password] = bd_senha >>> "));
        connection.setPassword(settings_.senha);
        WriteTrace(QStringLiteral("UDM - CI_DADOS.Connected = True"));
        if (settings_.banco.isEmpty())
            throw platform::db::Error(configError_.isEmpty() ? QStringLiteral("Banco de dados não informado")
                                                             : configError_);
        connection.open();
        WriteTrace(QStringLiteral("AutoStart = True"));
        if (onAutoStart) onAutoStart(true);
        WriteTrace(line);
        WriteTrace(QStringLiteral("Parametros carregados no componente de conexão"));
    } catch (const platform::db::Error& e) {
        WriteTrace(QStringLiteral("Erro na conexão com o banco de dados"));
        // The database's reason on one line; the password never reaches the log.
        QString reason = e.message().simplified();
        if (!settings_.senha.isEmpty()) reason.replace(settings_.senha, QStringLiteral("***"));
        WriteTraceValue(QStringLiteral("Motivo"), reason);
        return false;
    }
    return true;
}

}  // namespace core
