#pragma once
// What the updater's suites share: a real HTTP server on loopback serving a
// web folder, the maker's signing keys made with veltra-admin, the private
// MariaDB instance of the test run holding the version table, one program
// folder per case, and the updater's real window run until its one run ends.

#include <mysql.h>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

#include "platform/dialogs/Dialogs.h"

namespace updater_test {

// The tests' main program name: only the stand-ins of these suites carry it,
// so the suites never touch a real copy of the program.
extern const QString kMain;
extern const QString kPassword;
extern const QString kUserAgent;

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);

// The stand-in's bytes with its version record set to a.b.c.0.
QByteArray standinWithVersion(const QString& version);

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    quint32 mode = 0644;
    bool link = false;  // data is the link's target
};
bool makeZip(const QString& path, const QList<ZipEntry>& entries);

struct AdminRun {
    int rc;
    QString out, err;
};
AdminRun runAdmin(const QStringList& args);

// The maker's side: a signing key made with veltra-admin; its public key.
struct SigningKey {
    QString path;
    QString publicKey;
};

// Files of a folder (relative paths), links included.
QStringList filesUnder(const QString& folder);

// Everything under a folder, one line per entry, sorted: relative path,
// kind, permission bits and the content's digest (a link: its target).
// Entries named in `skip` (relative paths) are left out.
QStringList snapshot(const QString& folder, const QStringList& skip = {});

// The day's trace file of a program folder, relative to it.
QString traceFileName();

class Fixture : public QObject {
public:
    // One case's installation: a program folder with the settings, the key
    // file and (optionally) the main program; a place on the web server.
    struct Install {
        QString folder;
        QString webPrefix;  // path prefix of the case on the web server
    };

    struct Run {
        QStringList statuses;
        QList<platform::dialogs::Request> messages;
        int progressAtEnd = -1;
    };

protected:
    QTemporaryDir work_;
    QProcess http_;
    int httpPort_ = 0;
    QString webRoot_, webLog_;
    SigningKey key_, otherKey_;
    int caseNo_ = 0;

    // MariaDB private instance of the test run.
    bool haveMaria_ = false;
    MYSQL* maria_ = nullptr;
    QString mariaDb_, mariaUser_;
    int mariaPort_ = 0;

    // Called from the suites' initTestCase and cleanupTestCase.
    void setUpFixture();
    void tearDownFixture();

    bool requireMaria();
    bool sql(const QString& statement);
    void setPublished(const QString& version);
    SigningKey makeKey(const QString& name);

    Install newInstall(const QString& mainVersion, const QMap<QString, QString>& overrides = {});
    void installMain(const Install& in, const QString& version);
    QString archivePath(const Install& in) const;
    void sign(const Install& in, const SigningKey& k);
    QStringList requestsOf(const Install& in) const;

    // Shows the updater's window and waits until its one run is over. While
    // it runs, onStatus sees each status line shown, with the window.
    Run runUpdater(const Install& in, QList<int> answers = {}, int graceMs = 1500,
                   const std::function<void(QWidget* window, const QString& status)>& onStatus = {});

    static QStringList questions(const Run& r);
    // The main program started again: its argument and working folder.
    void verifyRestarted(const Install& in);
    QStringList traceLines(const Install& in) const;
    static QString traceText(const QString& line) { return line.section(QLatin1Char('|'), 4); }
};

}  // namespace updater_test
