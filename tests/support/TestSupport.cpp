/*
 * Provides the fixtures and helpers shared by the test suites. dbTarget reads from the environment
 * whether databases are local files or live on a server. TestDatabase creates a uniquely named
 * database there and drops a server database when it is destroyed. Installation owns a database, a
 * program folder and a connected data module, built in that order and released in reverse. The
 * rest are small tools: SQL one-liners, key input into widgets, a TCP relay driven by text
 * commands, a folder made read-only even for a process with override capabilities, and readers for
 * trace files.
 */
#include "support/TestSupport.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTextDocument>
#include <QUuid>
#include <QtTest>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DbSetup.h"
#include "core/MainValues.h"
#include "core/TraceLog.h"
#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichText.h"
#include "platform/secrets/Secrets.h"

namespace testing {

DbTarget dbTarget() {
    DbTarget t;
    // Any value other than "server", including no value, means local, and the host, folder and
    // credentials then keep DbTarget's defaults.
    t.server = qEnvironmentVariable("VELTRA_TEST_FB_MODE") == QLatin1String("server");
    if (t.server) {
        t.host = qEnvironmentVariable("VELTRA_TEST_FB_HOST");
        t.folder = qEnvironmentVariable("VELTRA_TEST_FB_DIR");
        // The user is read only when set, so DbTarget's default user stays otherwise; the password
        // is always read and is empty when unset.
        if (qEnvironmentVariableIsSet("VELTRA_TEST_FB_USER"))
            t.user = qEnvironmentVariable("VELTRA_TEST_FB_USER");
        t.password = qEnvironmentVariable("VELTRA_TEST_FB_PASSWORD");
    }
    return t;
}

bool serverWantedButMissing() {
    DbTarget t = dbTarget();
    return t.server && (t.host.isEmpty() || t.folder.isEmpty());
}

ProgramFolder::ProgramFolder() {
    // The program folder is pointed at the temporary folder for the object's lifetime; the
    // destructor resets it to empty.
    core::setProgramFolder(dir_.path());
    core::mainValues().clearPanels();
}

ProgramFolder::~ProgramFolder() {
    core::setProgramFolder(QString());
}

QString ProgramFolder::file(const QString& name) const {
    return QDir(dir_.path()).filePath(name);
}

void ProgramFolder::writeIni(const QString& text) {
    QFile f(file(QStringLiteral("QUENTARO.INI")));
    // On failure QVERIFY records it and returns from this function, so nothing is written.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

void ProgramFolder::createKey() {
    // An existing key is kept, so repeated calls leave one key.
    if (!QFileInfo::exists(keyPath())) QVERIFY(platform::secrets::createKeyFile(keyPath()));
}

// The password is stored protected with the folder's key, so the key is created first and must
// load.
void ProgramFolder::writeInitialAdmin(const QString& password) {
    createKey();
    const std::optional<QByteArray> key = platform::secrets::loadKey(keyPath());
    QVERIFY(key);
    writeIni(QStringLiteral("[CONTROLE_ACESSO]\nLOGIN=ADMIN\nEMAIL=admin@x.org\nSENHA=%1\n")
                 .arg(platform::secrets::protect(password, *key)));
}

QString ProgramFolder::keyPath() const {
    return file(platform::secrets::keyFileName());
}

QByteArray ProgramFolder::traceBytes(const QDate& day) const {
    QFile f(core::traceFilePath(day));
    // A missing trace file reads as no bytes.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

QStringList ProgramFolder::traceLines(const QDate& day) const {
    QString text = QString::fromUtf8(traceBytes(day));
    // Trace lines end in CRLF, so splitting leaves an empty piece after the last line, which is
    // removed: "a\r\nb\r\n" gives [a, b].
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void ProgramFolder::clearTrace() {
    QDir(core::traceFolder()).removeRecursively();
}

TestDatabase::TestDatabase(const QString& tag) : target_(dbTarget()) {
    // The tag plus the first 12 hex digits of a fresh UUID, for example items-<12 digits>.fdb,
    // keeps databases with one tag apart.
    const QString file =
        QStringLiteral("%1-%2.fdb").arg(tag, QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (target_.server) {
        path_ = QDir(target_.folder).filePath(file);
        // A server database is named host:path, with the path inside the server's folder.
        name_ = target_.host + QLatin1Char(':') + path_;
    } else {
        path_ = QDir(localDir_.path()).filePath(file);
        name_ = path_;
    }
    core::createDatabase(name_, target_.user, target_.password);
}

TestDatabase::~TestDatabase() {
    if (!target_.server) return;  // the temporary folder goes with its files
    // Server databases are dropped through an attachment.
    try {
        platform::db::Connection c;
        c.setDatabaseName(name_);
        c.setUser(target_.user);
        c.setPassword(target_.password);
        c.open();
        c.dropDatabase();
    } catch (const platform::db::Error&) {
    }
}

void Installation::open(const QString& tag) {
    // The database must exist before the data module connects to it.
    db_ = std::make_unique<TestDatabase>(tag);
    folder_ = std::make_unique<ProgramFolder>();
    dm_ = std::make_unique<core::DataModule>();
    dm_->connect(db_->name(), db_->user(), db_->password());
}

void Installation::close() {
    // Reverse order: the data module lets go of the connection before its database is removed.
    dm_.reset();
    folder_.reset();
    db_.reset();
}

// If platform::db::shutdown fails, C streams are flushed and the process ends at once with rc,
// skipping atexit handlers and static destructors; otherwise control returns to the caller.
void finish(int rc) {
    if (!platform::db::shutdown()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
}

void exec(const QString& sql, const QVariantList& params) {
    // Each call runs in its own work transaction, which is committed at once.
    core::WorkTransaction tx;
    core::ExecStatement(sql, params);
    tx.commit();
}

QString scalar(const QString& sql, const QVariantList& params) {
    core::Lookup look;
    core::OpenQuery(core::Query3, sql, params);
    // Gives the first row's first column as text, found by its name in Query3, or empty when there
    // is no row.
    if (core::AtEnd(core::Query3)) return QString();
    return core::FieldText(core::Query3, core::DataModule::instance()->Query3.columnName(0));
}

// Produces the stored rich-text form an editor would save for plain text, built on the editors'
// document defaults.
QString storedText(const QString& plain) {
    QTextDocument doc;
    platform::richtext::setEditorDefaults(&doc);
    doc.setPlainText(plain);
    return platform::richtext::toStored(&doc);
}

void clickButton(QWidget* window, const char* name) {
    auto* b = window->findChild<QPushButton*>(QLatin1String(name));
    // Fails the test, with the name as message, when no QPushButton has that object name.
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // ASCII goes through keyClick, which maps characters to keys. Other characters, such as ç,
        // are sent as a press and a release with Key_unknown that carry the character as text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Output is gathered across reads, so a marker split between two reads is still found. It polls in
// 100 ms steps until ms have passed, and it consumes everything it reads.
bool waitForOutput(QProcess& process, const QByteArray& what, int ms) {
    QElapsedTimer t;
    t.start();
    QByteArray seen;
    while (t.elapsed() < ms) {
        process.waitForReadyRead(100);
        seen += process.readAllStandardOutput();
        if (seen.contains(what)) return true;
    }
    return false;
}

// The relay script first prints a line "port N" with its listening port. This waits up to 10 s for
// the start and 10 s more for that line; otherwise port_ keeps its default.
TcpRelay::TcpRelay(const QString& host, int port) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(TCP_RELAY_SCRIPT), host, QString::number(port)});
    if (!process_.waitForStarted(10000)) return;
    QElapsedTimer t;
    t.start();
    QByteArray seen;
    while (t.elapsed() < 10000 && !seen.contains('\n')) {
        process_.waitForReadyRead(100);
        seen += process_.readAllStandardOutput();
    }
    // For "port 40123\n", mid(5) gives "40123\n", and trimmed and toInt give 40123.
    if (seen.startsWith("port ")) port_ = seen.mid(5).trimmed().toInt();
}

TcpRelay::~TcpRelay() {
    if (process_.state() == QProcess::NotRunning) return;
    // Input is closed first; if the process has not exited after 5 s, it is killed and waited for.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

bool TcpRelay::command(const QByteArray& command) {
    process_.write(command + '\n');
    // Commands are newline-ended lines; true only when "ok " plus the command appears in the
    // relay's output within 10 s.
    return waitForOutput(process_, "ok " + command, 10000);
}

QString TcpRelay::databaseName(const TestDatabase& db) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(db.iniPath());
}

namespace {

// data needs two elements because capability version 3 keeps 64 bits as two 32-bit halves; pid 0
// in the header means the calling thread.
bool capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// The capabilities that let a process read, write or change files regardless of permission bits;
// all three are below 32, so they sit in data[0].
constexpr unsigned kWriteAnyway = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

}  // namespace

// Saves the folder's permission bits and sets them to 0555. If any override capability is
// effective, both effective halves are saved and the three are cleared, so that even a privileged
// process is refused writes. dropped_ records whether capset succeeded.
ReadOnlyFolder::ReadOnlyFolder(const QString& path) : path_(path) {
    const QByteArray p = QFile::encodeName(path_);
    struct stat st {};
    // mode_ keeps its initial value if stat fails.
    if (::stat(p.constData(), &st) == 0) mode_ = st.st_mode & 07777;
    ::chmod(p.constData(), 0555);
    __user_cap_data_struct data[2]{};
    if (capabilities(data, false) && (data[0].effective & kWriteAnyway)) {
        effective_[0] = data[0].effective;
        effective_[1] = data[1].effective;
        data[0].effective &= ~kWriteAnyway;
        dropped_ = capabilities(data, true);
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (dropped_) {
        __user_cap_data_struct data[2]{};
        // Capabilities are restored before the mode, writing back only the saved effective sets
        // over the current ones; a mode of 0 becomes 0755.
        if (capabilities(data, false)) {
            data[0].effective = effective_[0];
            data[1].effective = effective_[1];
            capabilities(data, true);
        }
    }
    ::chmod(QFile::encodeName(path_).constData(), mode_ ? mode_ : 0755);
}

bool ReadOnlyFolder::refusesWrites() const {
    const QByteArray probe = QFile::encodeName(QDir(path_).filePath(QStringLiteral(".sonda-escrita")));
    // O_EXCL makes creation fail on an existing probe, which also counts as refused; a created
    // probe is removed so the folder is left as it was.
    const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY | O_EXCL, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.constData());
    return false;
}

QString traceText(const QString& line) {
    // Trace lines are pipe-separated, and the text runs from the fifth field to the end with its
    // own pipes kept: a|b|c|d|x|y gives x|y.
    return line.section(QLatin1Char('|'), 4);
}

QString traceScreen(const QString& line) {
    // Only the fourth field, d in the example above.
    return line.section(QLatin1Char('|'), 3, 3);
}

}  // namespace testing
