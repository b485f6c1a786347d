// The updater's download and unpacking of a large update from a local web
// server, against curl + unzip doing the same in the same run.
//
//   bench_updater [megabytes=50] [files=2000] [rounds=3]
//
// Ours: archive and signature downloaded, the signature checked, the archive
// unpacked (temporary names, then renames). Theirs: `curl -o` and
// `unzip -o`. The best round of each is compared; the goal is within 1.5x.
// Exit status 0 when the goal is met.

#include <sodium.h>
#include <zip.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "updater/ArchiveInstaller.h"
#include "updater/Download.h"

namespace {

bool makeArchive(const QString& path, qint64 megabytes, int files) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    const qint64 each = megabytes * 1024 * 1024 / files;
    QList<QByteArray> contents;
    for (int i = 0; i < files; ++i) {
        QByteArray data(each, Qt::Uninitialized);
        // Half random, half text: compresses like a real program folder.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(data.data()), int(each / 8));
        for (qint64 j = each / 2; j < each; ++j) data[j] = char('a' + (j * 31 + i) % 26);
        contents.append(data);
        const QByteArray name = QStringLiteral("pasta%1/arquivo%2.bin").arg(i % 20).arg(i).toUtf8();
        zip_source_t* src = zip_source_buffer(z, contents.last().constData(), zip_uint64_t(each), 0);
        const zip_int64_t at = zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE);
        if (at < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_file_set_external_attributes(z, zip_uint64_t(at), 0, ZIP_OPSYS_UNIX, (0100644u) << 16);
    }
    return zip_close(z) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const qint64 megabytes = a.size() > 1 ? a[1].toLongLong() : 50;
    const int files = a.size() > 2 ? a[2].toInt() : 2000;
    const int rounds = a.size() > 3 ? a[3].toInt() : 3;
    if (sodium_init() < 0) return 2;

    QTemporaryDir work;
    const QDir w(work.path());
    w.mkpath(QStringLiteral("web/oplem"));
    const QString archive = w.filePath(QStringLiteral("web/oplem/Veltrapak.zip"));
    std::printf("montando o pacote: %lld MB em %d arquivos...\n", static_cast<long long>(megabytes), files);
    if (!makeArchive(archive, megabytes, files)) return 2;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
    crypto_sign_keypair(pk, sk);
    {
        QFile f(archive);
        if (!f.open(QIODevice::ReadOnly)) return 2;
        const QByteArray data = f.readAll();
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()), sk);
        QFile s(archive + QStringLiteral(".sig"));
        if (!s.open(QIODevice::WriteOnly) ||
            s.write(reinterpret_cast<const char*>(sig), sizeof sig) != sizeof sig)
            return 2;
    }
    const QByteArray publicKey(reinterpret_cast<const char*>(pk), sizeof pk);

    QProcess server;
    server.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(HTTP_SERVER_SCRIPT), QStringLiteral("--dir"), w.filePath(QStringLiteral("web")),
         QStringLiteral("--log"), w.filePath(QStringLiteral("web.log"))});
    if (!server.waitForStarted() || !server.waitForReadyRead(20000)) return 2;
    const int port = QString::fromUtf8(server.readLine()).trimmed().mid(5).toInt();
    const QString url = QStringLiteral("http://127.0.0.1:%1/oplem/Veltrapak.zip").arg(port);

    qint64 best = -1, bestTheirs = -1;
    for (int round = 0; round < rounds; ++round) {
        const QString oursDir = w.filePath(QStringLiteral("nosso%1").arg(round));
        const QString theirsDir = w.filePath(QStringLiteral("deles%1").arg(round));
        w.mkpath(oursDir);
        w.mkpath(theirsDir);

        QElapsedTimer t;
        t.start();
        QString why;
        QByteArray signature;
        const QString local = QDir(oursDir).filePath(QStringLiteral("Veltrapak.zip"));
        if (!updater::downloadToFile(url, local, {}, &why) ||
            !updater::downloadToMemory(url + QStringLiteral(".sig"), 1024, &signature, &why) ||
            !updater::verifySignature(local, signature, publicKey, &why) ||
            !updater::extractArchive(local, oursDir, &why)) {
            std::fprintf(stderr, "falhou: %s\n", qPrintable(why));
            return 2;
        }
        const qint64 ours = t.elapsed();

        t.restart();
        const QString theirsZip = QDir(theirsDir).filePath(QStringLiteral("Veltrapak.zip"));
        if (QProcess::execute(QStringLiteral("curl"),
                              {QStringLiteral("-s"), QStringLiteral("-o"), theirsZip, url}) != 0 ||
            QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), theirsZip,
                                                        QStringLiteral("-d"), theirsDir}) != 0)
            return 2;
        const qint64 theirs = t.elapsed();
        std::printf("rodada %d: atualizador %lld ms, curl + unzip %lld ms\n", round + 1,
                    static_cast<long long>(ours), static_cast<long long>(theirs));
        if (best < 0 || ours < best) best = ours;
        if (bestTheirs < 0 || theirs < bestTheirs) bestTheirs = theirs;
        QDir(oursDir).removeRecursively();
        QDir(theirsDir).removeRecursively();
    }
    server.kill();
    server.waitForFinished();
    const double ratio = double(best) / double(qMax<qint64>(bestTheirs, 1));
    std::printf("melhor: atualizador %lld ms, curl + unzip %lld ms, razão %.2f (meta: até 1,5)\n",
                static_cast<long long>(best), static_cast<long long>(bestTheirs), ratio);
    return ratio <= 1.5 ? 0 : 1;
}
