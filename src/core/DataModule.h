#pragma once
// The data module: the main connection (CI_DADOS), its named transactions and
// the shared queries through which the screens work, and its create step,
// which reads QUENTARO.INI, traces the start banner and opens the connection.

#include <QString>
#include <functional>

#include "platform/db/FbDatabase.h"

namespace core {

enum class SharedQuery { Query1, Query2, Query3, QPesq, QProcura };

// What the configuration file said, as the create step read it.
struct ConnectionSettings {
    QString desenvolvedorUsuario;  // [DESENVOLVEDOR] USUARIO
    QString nomeServidor;
    QString ipServidor;
    QString atualizarIp;
    QString atualizador;
    QString banco;
    QString repositorio;
    QString usuario;
    QString senha;
    QString ipMaquina;
    QString servidorDownload;  // web server of the installer download
    // TEMPO_RESPOSTA: how long, in seconds, the program waits for the
    // server's answer when it connects and in the keep-alive; empty or not a
    // positive number means kDefaultResponseSeconds.
    int responseSeconds = 0;
    bool outlook = false;

    // host:path when a server address is given, else the path alone.
    QString databaseName() const;
};

class DataModule {
public:
    DataModule();
    ~DataModule();
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;

    // The data module of the running program (the last one created).
    static DataModule* instance();

    // The create step. False when the connection could not be opened (the
    // reason stands in the trace log, and in startFailure()).
    bool DataModuleCreate();
    // After a create step that failed: the box the user is shown, in plain
    // words: what went wrong and what to do (the configuration file and its
    // folder, the set-up commands, the trace log).
    QString startFailure() const { return startFailure_; }

    static constexpr int kDefaultResponseSeconds = 30;
    // How long the program waits for the server when it connects and in the
    // keep-alive, in milliseconds (TEMPO_RESPOSTA).
    int responseDeadlineMs() const;
    void setResponseDeadlineMs(int ms) { responseDeadlineMs_ = ms; }

    // Opens the connection with given settings, without reading the INI file.
    void connect(const QString& databaseName, const QString& user, const QString& password);

    // Ends every open transaction with its default action (commit) and closes the connection.
    void close();

    platform::db::Query& query(SharedQuery q);

    const ConnectionSettings& settings() const { return settings_; }

    // The user-control component's automatic start, switched off and on
    // around the connection set-up.
    std::function<void(bool)> onAutoStart;
    // Called after the connection, found lost, was opened again (the main
    // window starts its keep-alive again).
    std::function<void()> onReconnected;

    platform::db::Connection connection;
    platform::db::Transaction workTransaction;
    platform::db::Transaction sideTransaction;
    platform::db::Transaction snapshotTransaction;
    platform::db::Transaction eventLogTransaction;
    platform::db::Transaction generatorTransaction;
    platform::db::Query Query1;
    platform::db::Query Query2;
    platform::db::Query Query3;
    platform::db::Query QPesq;
    platform::db::Query QProcura;
    platform::db::Query eventLogQuery;
    platform::db::Query generatorQuery;

private:
    void readSettings();
    void describeStartFailure(const platform::db::Error& error);
    ConnectionSettings settings_;
    QString configError_;  // why QUENTARO.INI could not be read, empty when it could
    bool configFound_ = false;
    bool passwordUnreadable_ = false;
    int responseDeadlineMs_ = 0;  // set by a caller; 0: the setting
    QString startFailure_;
};

// Path of QUENTARO.INI in the program folder (a differently cased name is found too).
QString configFilePath();

// Why a connection to the database failed, in plain words a user can act on
// (a clause without a full stop: "o servidor do banco de dados (10.0.0.5)
// não respondeu a tempo"); told by the client's codes. server: the address
// of IP_SERVIDOR, empty for a database without a server.
QString PlainConnectionFailure(const platform::db::Error& error, const QString& server);

}  // namespace core
