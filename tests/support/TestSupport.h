#pragma once
// Test harness: a temporary program folder (LOGS, QUENTARO.INI, key file), a
// fresh database per test suite (embedded, or on the Firebird server over
// loopback when the suite runs in server mode), the dialog recorder and the
// trace-log reader.

#include <QApplication>
#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

#include "core/DataModule.h"
#include "platform/dialogs/Dialogs.h"

namespace testing {

// Where test databases live: "embedded" (a bare path) or "server" (host:path).
// The mode comes from VELTRA_TEST_FB_MODE; server mode reads VELTRA_TEST_FB_HOST,
// VELTRA_TEST_FB_DIR (a folder the server can write), VELTRA_TEST_FB_USER and
// VELTRA_TEST_FB_PASSWORD.
struct DbTarget {
    bool server = false;
    QString host;
    QString folder;
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("masterkey");
};
DbTarget dbTarget();
// True when the suite was asked to run on the server but no server is configured;
// the caller skips (or fails when VELTRA_TEST_FB_REQUIRED is set).
bool serverWantedButMissing();

class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    void writeIni(const QString& text);
    void createKey();
    // The installation's key and its first user, ADMIN, with the password
    // kept protected in the INI (as a new installation is given).
    void writeInitialAdmin(const QString& password = QStringLiteral("inicial"));
    QString keyPath() const;
    // Lines of today's trace log (CR LF removed), or of the given day.
    QStringList traceLines(const QDate& day = QDate()) const;
    QByteArray traceBytes(const QDate& day = QDate()) const;
    void clearTrace();

private:
    QTemporaryDir dir_;
};

// A database created for one test suite from the shipped schema.
class TestDatabase {
public:
    explicit TestDatabase(const QString& tag = QStringLiteral("t"));
    ~TestDatabase();
    QString name() const { return name_; }
    QString user() const { return target_.user; }
    QString password() const { return target_.password; }
    const DbTarget& target() const { return target_; }
    // host for INI's IP_SERVIDOR and path for BANCO.
    QString iniHost() const { return target_.server ? target_.host : QString(); }
    QString iniPath() const { return path_; }

private:
    DbTarget target_;
    QTemporaryDir localDir_;
    QString path_;
    QString name_;
};

// What most suites work in: a fresh database, a program folder and a data
// module connected to the database.
class Installation {
public:
    void open(const QString& tag);
    void close();
    TestDatabase& db() { return *db_; }
    ProgramFolder& folder() { return *folder_; }
    core::DataModule& dm() { return *dm_; }

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<core::DataModule> dm_;
};

// In a suite's initTestCase: skips the suite when it was asked to run on the
// server but none is configured (a failure when VELTRA_TEST_FB_REQUIRED is set).
#define VELTRA_REQUIRE_SERVER_CONFIG()                                \
    do {                                                              \
        if (testing::serverWantedButMissing()) {                      \
            if (qEnvironmentVariableIsSet("VELTRA_TEST_FB_REQUIRED")) \
                QFAIL("Firebird server not configured");              \
            QSKIP("Firebird server not configured for this run");     \
        }                                                             \
    } while (0)

// Runs a statement on the data module of the running test in a work
// transaction of its own, committed.
void exec(const QString& sql, const QVariantList& params = {});
// The first column of the first row as text (empty without a row), read in a look-up.
QString scalar(const QString& sql, const QVariantList& params = {});
// The stored (RTF) form of a plain text, as the screens store a formatted text.
QString storedText(const QString& plain);

// Clicks a window's push button found by its object name; the test fails
// when the window has none.
void clickButton(QWidget* window, const char* name);
// Types text into a widget key by key, as a keyboard with accented letters
// does: characters outside ASCII arrive as key events carrying their text.
void typeText(QWidget* widget, const QString& text);
// Reads a process's output until it shows `what`; false when it has not
// within `ms` milliseconds.
bool waitForOutput(QProcess& process, const QByteArray& what, int ms);

// A TCP relay between the program and the database server (a Python
// process, support/tcp_relay.py) that models a failing network without
// touching the server: "freeze" (the traffic is taken and never answered),
// "thaw", "down" (connections cut, new ones refused), "up".
class TcpRelay {
public:
    TcpRelay(const QString& host, int port);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // Sends a command and waits until the relay has carried it out.
    bool command(const QByteArray& command);
    // The database name of a server database (host:path) reached through the relay.
    QString databaseName(const TestDatabase& db) const;

private:
    QProcess process_;
    int port_ = 0;
};

// A folder that refuses new files while the object lives: its mode is 0555
// and, when the process is root, this thread's capabilities that let root
// write anyway (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER) are out
// of its effective set. Both come back at the end.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    // Whether creating a file in the folder is refused now.
    bool refusesWrites() const;

private:
    QString path_;
    unsigned mode_ = 0;
    bool dropped_ = false;
    unsigned effective_[2] = {0, 0};
};

// Strips "|date|time|screen|" from a trace line.
QString traceText(const QString& line);
QString traceScreen(const QString& line);

// Ends a test program: releases the database engine.
// When work of the database layer still waits on a server that does not
// answer, the process ends here at once with the suite's result.
void finish(int rc = 0);

}  // namespace testing

// main() of a test program: a widgets application (offscreen), the test
// object, then the engine shut down.
#define VELTRA_TEST_MAIN(TestClass)             \
    int main(int argc, char** argv) {           \
        QApplication app(argc, argv);           \
        int rc = 0;                             \
        {                                       \
            TestClass tc;                       \
            QTEST_SET_MAIN_SOURCE_PATH          \
            rc = QTest::qExec(&tc, argc, argv); \
        }                                       \
        testing::finish(rc);                    \
        return rc;                              \
    }
