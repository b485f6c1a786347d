#pragma once
// The data module: the main connection CI_DADOS, its named transactions and
// the shared queries through which the screens work, and its create step,
// which reads QUENTARO.INI, traces the start banner and opens the connection.

#include <QString>
#include <functional>

#include "db/FbDatabase.h"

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
    bool outlook = false;

    // host:path when a server address is given, else the path alone.
    QString databaseName() const;
};

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The data module of the running program (the last one created).
    static TDM* instance();

    // The create step. False when the connection could not be opened (the
    // reason stands in the trace log).
    bool DataModuleCreate();

    // Opens the connection with given settings, without reading the INI file.
    void connect(const QString& databaseName, const QString& user, const QString& password);

    // Ends every open transaction with its default action (commit) and closes the connection.
    void close();

    fbdb::Query& query(SharedQuery q);

    const ConnectionSettings& settings() const { return settings_; }

    // The user-control component's automatic start, switched off and on
    // around the connection set-up.
    std::function<void(bool)> onAutoStart;

    fbdb::Connection CI_DADOS;
    fbdb::Transaction IBTransaction1;
    fbdb::Transaction IBTransaction2;
    fbdb::Transaction IBTransaction3;
    fbdb::Transaction IBTransactionLog;
    fbdb::Transaction IBTransactionSeq;
    fbdb::Query Query1;
    fbdb::Query Query2;
    fbdb::Query Query3;
    fbdb::Query QPesq;
    fbdb::Query QProcura;
    fbdb::Query QLog;
    fbdb::Query IBSeq;

private:
    void readSettings();
    ConnectionSettings settings_;
    QString configError_;  // why QUENTARO.INI could not be read, empty when it could
};

// Path of QUENTARO.INI in the program folder (a differently cased name is found too).
QString configFilePath();

}  // namespace core
