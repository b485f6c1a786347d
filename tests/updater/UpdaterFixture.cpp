/*
 * Test helpers and the Fixture that the updater suites build on. setUpFixture must run first. It
 * starts the loopback HTTP server, makes two signing keys and, when the environment names a
 * MariaDB instance, a private database and a read-only user. newInstall then gives each case its
 * own program folder and web prefix, whose INI points at these. A case publishes an archive under
 * archivePath and signs it, calls runUpdater, then checks requestsOf, snapshot, traceLines or
 * verifyRestarted. tearDownFixture drops the database and user only when setup finished creating
 * them, and stops the server.
 */
#include "UpdaterFixture.h"

#include <sys/stat.h>
#include <zip.h>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

#include "admin/AdminCommands.h"
#include "platform/secrets/Secrets.h"
#include "platform/version/VersionRecord.h"
#include "updater/UpdaterSettings.h"
#include "updater/UpdaterWindow.h"

namespace updater_test {

const QString kMain = QStringLiteral("VELTRANOSIUMTST");
const QString kPassword = QStringLiteral("S3nh@-Vers0es!");
const QString kUserAgent =
    QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0");

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray standinWithVersion(const QString& version) {
    QByteArray data = readFile(QStringLiteral(STANDIN_PATH));
    const QStringList p = version.split(QLatin1Char('.'));
    const QByteArray magic("VELTRA-VERSION\x01\x00", 16);
    const qsizetype at = data.indexOf(magic);
    if (at < 0 || p.size() != 3) return {};
    const quint32 ms = platform::version::packHigh(quint16(p[0].toUInt()), quint16(p[1].toUInt()));
    const quint32 ls = platform::version::packHigh(quint16(p[2].toUInt()), 0);
    std::memcpy(data.data() + at + 20, &ms, 4);
    std::memcpy(data.data() + at + 24, &ls, 4);
    return data;
}

bool makeZip(const QString& path, const QList<ZipEntry>& entries) {
    QFile::remove(path);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const ZipEntry& e : entries) {
        // The last argument 0 keeps libzip from freeing the buffer, so each entry's data must stay
        // alive until zip_close has written the archive.
        zip_source_t* src = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing.
        const zip_int64_t i = zip_file_add(z, e.name.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // The Unix type and permission bits go in the high 16 bits of the external attributes,
        // e.g. a regular 0644 file stores (S_IFREG | 0644) << 16 and a link stores S_IFLNK with
        // its mode.
        const quint32 type = e.link ? S_IFLNK : S_IFREG;
        zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (type | e.mode) << 16);
    }
    return zip_close(z) == 0;
}

// Runs the admin commands in-process with empty input; the streams are flushed so the returned
// text holds all output.
AdminRun runAdmin(const QStringList& args) {
    QString in, out, err;
    QTextStream sin(&in), sout(&out), serr(&err);
    const int rc = admin::run(args, sin, sout, serr);
    sout.flush();
    serr.flush();
    return {rc, out, err};
}

QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

QStringList snapshot(const QString& folder, const QStringList& skip) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (skip.contains(relative)) continue;
        struct stat st;
        // lstat does not follow links, so a link is reported as itself; an entry that cannot be
        // read is kept as "path ?" rather than dropped.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            out.append(relative + QStringLiteral(" ?"));
            continue;
        }
        QString kind = QStringLiteral("outro");
        QByteArray content;
        if (S_ISDIR(st.st_mode)) kind = QStringLiteral("pasta");
        if (S_ISREG(st.st_mode)) {
            kind = QStringLiteral("arquivo");
            content = QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
        }
        if (S_ISLNK(st.st_mode)) {
            kind = QStringLiteral("link");
            content = QFile::encodeName(QFile::symLinkTarget(path));
        }
        // Mode is printed in octal without type bits, e.g. 0755 gives "755"; folders and other
        // kinds have empty content, leaving a trailing space.
        out.append(
            QStringLiteral("%1 %2 %3 %4")
                .arg(relative, kind, QString::number(st.st_mode & 07777, 8), QString::fromUtf8(content)));
    }
    out.sort();
    return out;
}

// Named by today's local date in yyyyMMdd form, so a run crossing midnight looks for the new day's
// file.
QString traceFileName() {
    return QStringLiteral("LOGS/VELTRANOSIUM_%1.log")
        .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

void Fixture::setUpFixture() {
    QVERIFY(work_.isValid());
    webRoot_ = work_.filePath(QStringLiteral("web"));
    webLog_ = work_.filePath(QStringLiteral("web.log"));
    QDir().mkpath(webRoot_);
    http_.setProgram(QStringLiteral("/usr/bin/python3"));
    http_.setArguments({QStringLiteral(HTTP_SERVER_SCRIPT), QStringLiteral("--dir"), webRoot_,
                        QStringLiteral("--log"), webLog_});
    http_.start();
    QVERIFY(http_.waitForStarted());
    // The server script's first output line announces the port it bound, as "port N"; nothing else
    // can be read until then.
    QTRY_VERIFY_WITH_TIMEOUT(http_.canReadLine(), 20000);
    const QString line = QString::fromUtf8(http_.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("port ")), qPrintable(line));
    httpPort_ = line.mid(5).toInt();

    key_ = makeKey(QStringLiteral("fabricante.key"));
    otherKey_ = makeKey(QStringLiteral("outra.key"));
    // A public key must decode from base64 to 32 bytes; an empty one from a failed makeKey fails
    // here.
    QCOMPARE(QByteArray::fromBase64(key_.publicKey.toLatin1()).size(), 32);
    QVERIFY(QFileInfo(key_.path).permissions() ==
            (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));

    const QString socket = qEnvironmentVariable("VELTRA_TEST_MARIADB_SOCKET");
    mariaPort_ = qEnvironmentVariableIntValue("VELTRA_TEST_MARIADB_PORT");
    // Without both variables MariaDB is left out: haveMaria_ stays false and requireMaria skips
    // the cases that need it.
    if (socket.isEmpty() || mariaPort_ == 0) return;
    maria_ = mysql_init(nullptr);
    const QByteArray user = qEnvironmentVariable("VELTRA_TEST_MARIADB_USER", QStringLiteral("root")).toUtf8();
    const QByteArray password = qEnvironmentVariable("VELTRA_TEST_MARIADB_PASSWORD").toUtf8();
    const QByteArray sock = socket.toUtf8();
    QVERIFY2(mysql_real_connect(maria_, "localhost", user.constData(),
                                password.isEmpty() ? nullptr : password.constData(), nullptr, 0,
                                sock.constData(), 0),
             mysql_error(maria_));
    // Database and user names carry the process id so parallel test runs on one instance do not
    // collide.
    const QString tag = QString::number(QCoreApplication::applicationPid());
    mariaDb_ = QStringLiteral("veltra_upd_") + tag;
    mariaUser_ = QStringLiteral("quentaro_t") + tag;
    QVERIFY(sql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(mariaDb_)));
    QVERIFY(sql(QStringLiteral("CREATE DATABASE %1").arg(mariaDb_)));
    QVERIFY(sql(QStringLiteral("CREATE TABLE %1.versoes (executavel VARCHAR(60), versao VARCHAR(60))")
                    .arg(mariaDb_)));
    // A row of another program comes first: only the main program's counts.
    QVERIFY(sql(QStringLiteral("INSERT INTO %1.versoes VALUES ('OUTRO', '9999.9.9')").arg(mariaDb_)));
    QVERIFY(sql(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(mariaUser_)));
    QVERIFY(
        sql(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(mariaUser_, kPassword)));
    QVERIFY(sql(QStringLiteral("GRANT SELECT ON %1.* TO '%2'@'127.0.0.1'").arg(mariaDb_, mariaUser_)));
    // Set last, so an earlier failed QVERIFY leaves it false and teardown drops nothing it did not
    // finish making.
    haveMaria_ = true;
}

void Fixture::tearDownFixture() {
    if (maria_) {
        if (haveMaria_) {
            sql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(mariaDb_));
            sql(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(mariaUser_));
        }
        mysql_close(maria_);
    }
    http_.kill();
    http_.waitForFinished();
}

bool Fixture::requireMaria() {
    if (haveMaria_) return true;
    // Fails only when the variable is exactly "1"; any other value skips.
    if (qEnvironmentVariable("VELTRA_TEST_FB_REQUIRED") == QLatin1String("1")) {
        QTest::qFail("MariaDB test instance not configured (VELTRA_TEST_MARIADB_*)", __FILE__, __LINE__);
        return false;
    }
    QTest::qSkip("MariaDB test instance not configured", __FILE__, __LINE__);
    return false;
}

bool Fixture::sql(const QString& statement) {
    const QByteArray s = statement.toUtf8();
    if (mysql_real_query(maria_, s.constData(), s.size()) != 0) {
        qWarning() << "MariaDB:" << mysql_error(maria_) << statement;
        return false;
    }
    return true;
}

void Fixture::setPublished(const QString& version) {
    // Deleting first keeps a single row for the program; the version is placed unescaped inside
    // the quoted literal.
    QVERIFY(sql(QStringLiteral("DELETE FROM %1.versoes WHERE executavel = 'VELTRANOSIUM'").arg(mariaDb_)));
    QVERIFY(sql(QStringLiteral("INSERT INTO %1.versoes (executavel, versao) VALUES ('VELTRANOSIUM', '%2')")
                    .arg(mariaDb_, version)));
}

SigningKey Fixture::makeKey(const QString& name) {
    SigningKey k;
    k.path = work_.filePath(name);
    const AdminRun r = runAdmin({QStringLiteral("create-signing-key"), k.path});
    // On failure publicKey stays empty; the public key is taken from the last line of the
    // command's output.
    if (r.rc != 0) return k;
    k.publicKey = r.out.trimmed().split(QLatin1Char('\n')).last().trimmed();
    return k;
}

Fixture::Install Fixture::newInstall(const QString& mainVersion, const QMap<QString, QString>& overrides) {
    // Each call bumps the case number, so cases get inst1, inst2, … folders and /caso1, /caso2, …
    // web prefixes.
    ++caseNo_;
    Install in;
    in.folder = work_.filePath(QStringLiteral("inst%1").arg(caseNo_));
    in.webPrefix = QStringLiteral("/caso%1").arg(caseNo_);
    QDir().mkpath(in.folder);
    QDir().mkpath(webRoot_ + in.webPrefix + QStringLiteral("/oplem"));
    // A key file is made per folder and the INI's SENHA is protected with it, so each installation
    // can read only its own password.
    const QString keyFile = QDir(in.folder).filePath(platform::secrets::keyFileName());
    platform::secrets::createKeyFile(keyFile);
    QMap<QString, QString> v{
        {QStringLiteral("HOST"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("PORTA"), QString::number(mariaPort_)},
        {QStringLiteral("BANCO"), mariaDb_},
        {QStringLiteral("USUARIO"), mariaUser_},
        {QStringLiteral("SENHA"),
         platform::secrets::protect(kPassword, *platform::secrets::loadKey(keyFile))},
        {QStringLiteral("PROTOCOLO"), QStringLiteral("mysql")},
        {QStringLiteral("SERVIDOR_ATUALIZACAO"),
         QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort_).arg(in.webPrefix)},
        {QStringLiteral("CHAVE_PUBLICA"), key_.publicKey},
    };
    // Overrides replace defaults of the same name or add new keys; QMap iteration then writes all
    // lines sorted by key.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) v[it.key()] = it.value();
    QString ini = QStringLiteral("[VeltraRenovax]\r\n");
    for (auto it = v.begin(); it != v.end(); ++it)
        ini += it.key() + '=' + it.value() + QStringLiteral("\r\n");
    writeFile(QDir(in.folder).filePath(updater::settingsFileName()), ini.toUtf8());
    // An empty version leaves the folder without a main program.
    if (!mainVersion.isEmpty()) installMain(in, mainVersion);
    return in;
}

void Fixture::installMain(const Install& in, const QString& version) {
    const QString path = QDir(in.folder).filePath(kMain);
    QVERIFY(writeFile(path, standinWithVersion(version)));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup);
}

QString Fixture::archivePath(const Install& in) const {
    return webRoot_ + in.webPrefix + QStringLiteral("/oplem/Veltrapak.zip");
}

void Fixture::sign(const Install& in, const SigningKey& k) {
    QCOMPARE(runAdmin({QStringLiteral("sign-update"), archivePath(in), QStringLiteral("--key"), k.path}).rc,
             0);
}

QStringList Fixture::requestsOf(const Install& in) const {
    QStringList out;
    for (const QString& line : QString::fromUtf8(readFile(webLog_)).split(QLatin1Char('\n')))
        if (line.startsWith(in.webPrefix + QLatin1Char('/'))) out.append(line);
    return out;
}

Fixture::Run Fixture::runUpdater(const Install& in, QList<int> answers, int graceMs,
                                 const std::function<void(QWidget*, const QString&)>& onStatus) {
    Run r;
    platform::dialogs::Recorder recorder;
    // Answers are queued in order for the dialogs the run shows.
    for (int a : answers) recorder.answer(a);
    updater::UpdaterOptions options;
    options.programFolder = in.folder;
    options.mainProgram = kMain;
    options.closeGraceMs = graceMs;
    updater::UpdaterWindow window(options);
    // The lambda captures r and window by reference; both outlive the wait below, which is the
    // only time the signal can fire.
    connect(&window, &updater::UpdaterWindow::statusShown, this, [&](const QString& s) {
        r.statuses.append(s);
        if (onStatus) onStatus(&window, s);
    });
    QSignalSpy finished(&window, &updater::UpdaterWindow::finished);
    window.show();
    // After three minutes the test is failed but the partial result is still returned.
    if (!finished.wait(180000)) QTest::qFail("the updater's run did not end", __FILE__, __LINE__);
    r.messages = recorder.messages();
    r.progressAtEnd = window.progressBar()->value();
    return r;
}

QStringList Fixture::questions(const Run& r) {
    QStringList out;
    for (const platform::dialogs::Request& m : r.messages)
        if (m.icon == platform::dialogs::Icon::Question) out.append(m.text);
    return out;
}

void Fixture::verifyRestarted(const Install& in) {
    const QString record = QDir(in.folder).filePath(QStringLiteral("restarted.txt"));
    // Waits up to 20 s for the record to appear with content, then up to 5 s for it to read
    // "1\n<folder>\n<folder>\n", e.g. with the folder path on both later lines.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(record)),
                              QStringLiteral("1\n%1\n%1\n").arg(in.folder), 5000);
}

QStringList Fixture::traceLines(const Install& in) const {
    const QString path = QDir(in.folder).filePath(traceFileName());
    QStringList lines = QString::fromLocal8Bit(readFile(path)).split(QStringLiteral("\r\n"));
    // The file ends with CR LF, so splitting leaves a final empty entry; a missing file thus
    // yields an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace updater_test
