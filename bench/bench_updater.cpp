// The updater's download and unpacking of a large update from a local web
// server, against curl + unzip doing the same in the same run.
//
//   bench_updater [megabytes=50] [files=2000] [rounds=3]
//
// Ours: archive and signature downloaded, the signature checked, the archive
// unpacked (temporary names, then renames). Theirs: `curl -o` and
// `unzip -o`. The best round of each is compared; the goal is within 1.5x.
// Exit status 0 when the goal is met.
//
//   bench_updater memoria [megabytes=3072]
//
// The memory unpacking takes: an archive of one entry of zeros (a few
// megabytes packed) is unpacked by a child process, which reports its peak
// resident memory (getrusage, ru_maxrss); once with an entry of 64 MB and
// once with the size given. Entries are unpacked a piece at a time, so the
// two peaks are alike and small; the goal: the large one within 32 MB of
// the small one. Needs the unpacked size free in the temporary folder.

#include <sodium.h>
#include <sys/resource.h>
#include <zip.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "updater/ArchiveInstaller.h"
#include "updater/Download.h"

namespace {

// Builds a zip of `files` entries of megabytes * 1 MiB / files bytes each. Entries are spread over
// twenty folders pasta0..pasta19 and each is marked as a regular file with mode 644. Returns false
// if opening, adding or writing the archive fails.
bool makeArchive(const QString& path, qint64 megabytes, int files) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    // Integer division: 50 MB over 2000 files gives 52,428,800 / 2000 = 26,214 bytes per entry.
    const qint64 each = megabytes * 1024 * 1024 / files;
    // zip_source_buffer with freep 0 only refers to the bytes, and libzip reads them at zip_close.
    // This list keeps every entry's buffer alive until then.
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
        // The upper sixteen bits of the external attributes hold the Unix mode 0100644, a regular
        // file readable by all, so unzip and the installer restore those permissions.
        zip_file_set_external_attributes(z, zip_uint64_t(at), 0, ZIP_OPSYS_UNIX, (0100644u) << 16);
    }
    return zip_close(z) == 0;
}

// A source of `size` zero bytes, made as they are read.
struct Zeros {
    // The total number of bytes the source produces.
    zip_uint64_t size = 0;
    // How many bytes have been produced since the last open; it resets to 0 on each open.
    zip_uint64_t at = 0;
    // Holds the error reported back to libzip when it asks for a command the source does not
    // support.
    zip_error_t error;
};

// The libzip source callback for Zeros: it hands out zeros on demand, so even a 3072 MB entry
// never sits in memory while being packed.
zip_int64_t readZeros(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* z = static_cast<Zeros*>(user);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            z->at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // This returns at most the bytes left. With size 10, at 8 and len 4 it gives 2, and
            // the next read gives 0, which tells libzip the data has ended.
            const zip_uint64_t n = std::min(len, z->size - z->at);
            std::memset(data, 0, size_t(n));
            z->at += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = z->size;
            st->valid |= ZIP_STAT_SIZE;
            // Reporting the size lets libzip know the entry's uncompressed length before reading
            // it.
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&z->error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            // Lists the commands handled here; any other command falls through to the default and
            // fails with ZIP_ER_OPNOTSUPP.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&z->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// Builds an archive holding one entry, zeros.bin, of megabytes MiB of zeros. Because zeros
// compress to very little, the archive stays a few megabytes.
bool makeZerosArchive(const QString& path, qint64 megabytes) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    // zeros lives on this stack frame, and libzip reads it through the callback only during
    // zip_close below, while it is still in scope.
    Zeros zeros;
    zeros.size = zip_uint64_t(megabytes) * 1024 * 1024;
    zip_error_init(&zeros.error);
    zip_source_t* src = zip_source_function(z, readZeros, &zeros);
    const zip_int64_t at = src ? zip_file_add(z, "zeros.bin", src, ZIP_FL_OVERWRITE) : -1;
    if (at < 0) {
        if (src) zip_source_free(src);
        zip_discard(z);
        return false;
    }
    zip_file_set_external_attributes(z, zip_uint64_t(at), 0, ZIP_OPSYS_UNIX, (0100644u) << 16);
    const bool ok = zip_close(z) == 0;
    if (!ok) zip_discard(z);
    zip_error_fini(&zeros.error);
    return ok;
}

// The child's part: unpacks and prints its peak resident memory in kilobytes.
int extractAndReport(const QString& archive, const QString& folder) {
    QString why;
    updater::UnpackLimits limits;
    // The size limit is raised to the largest qint64, so the unpacked size alone does not make
    // extractArchive reject a multi-gigabyte entry.
    limits.maxUnpackedBytes = std::numeric_limits<qint64>::max();
    if (!updater::extractArchive(archive, folder, &why, limits)) {
        std::fprintf(stderr, "falhou: %s\n", qPrintable(why));
        return 2;
    }
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size of this whole process, in kilobytes on Linux. Only this
    // line goes to standard output, so the parent can parse it.
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

// Peak resident memory (kilobytes) of unpacking an entry of that many megabytes of zeros; -1 on failure.
long peakUnpacking(const QDir& work, qint64 megabytes) {
    // Names carry the size, so the 64 MB and the large run use separate archives and folders.
    const QString archive = work.filePath(QStringLiteral("zeros%1.zip").arg(megabytes));
    const QString folder = work.filePath(QStringLiteral("pasta%1").arg(megabytes));
    std::printf("montando o pacote de %lld MB de zeros...\n", static_cast<long long>(megabytes));
    std::fflush(stdout);
    if (!makeZerosArchive(archive, megabytes) || !work.mkpath(folder)) return -1;
    std::printf("pacote: %lld bytes; extraindo...\n", static_cast<long long>(QFileInfo(archive).size()));
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The same executable is started with --extrair, so the peak it reports covers only the
    // unpacking, not the memory used here to build the archive. Errors are forwarded to this
    // process's stderr.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--extrair"), archive, folder});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    // The size is read before the folder is removed. Any size other than exactly megabytes MiB
    // counts as a failure, after the archive and folder are gone.
    const qint64 unpacked = QFileInfo(QDir(folder).filePath(QStringLiteral("zeros.bin"))).size();
    QFile::remove(archive);
    QDir(folder).removeRecursively();
    if (unpacked != megabytes * 1024 * 1024) return -1;
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed().toLong();
}

// Unpacks 64 MB and then the given size, each in a child process. It returns 0 when the large peak
// is at most 32 * 1024 kB (32 MB) above the small one, 1 when not, and 2 when either run fails.
int memoryBench(qint64 megabytes) {
    QTemporaryDir work;
    const QDir w(work.path());
    const long small = peakUnpacking(w, 64);
    const long large = peakUnpacking(w, megabytes);
    if (small < 0 || large < 0) return 2;
    std::printf("pico de memória: %ld KB com 64 MB, %ld KB com %lld MB (meta: diferença até 32 MB)\n", small,
                large, static_cast<long long>(megabytes));
    return large - small <= 32 * 1024 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Child mode, used only by peakUnpacking: exactly the flag, the archive and the folder.
    if (a.size() == 4 && a[1] == QLatin1String("--extrair")) return extractAndReport(a[2], a[3]);
    if (a.size() > 1 && a[1] == QLatin1String("memoria"))
        return memoryBench(a.size() > 2 ? a[2].toLongLong() : 3072);
    const qint64 megabytes = a.size() > 1 ? a[1].toLongLong() : 50;
    const int files = a.size() > 2 ? a[2].toInt() : 2000;
    const int rounds = a.size() > 3 ? a[3].toInt() : 3;
    // libsodium must be initialised before the key pair and signature below; a failure exits with
    // 2.
    if (sodium_init() < 0) return 2;

    QTemporaryDir work;
    const QDir w(work.path());
    // The server serves the web folder, so the archive under web/oplem is reachable at
    // /oplem/Veltrapak.zip.
    w.mkpath(QStringLiteral("web/oplem"));
    const QString archive = w.filePath(QStringLiteral("web/oplem/Veltrapak.zip"));
    std::printf("montando o pacote: %lld MB em %d arquivos...\n", static_cast<long long>(megabytes), files);
    if (!makeArchive(archive, megabytes, files)) return 2;
    // A new key pair is made on each run. The archive is signed with its secret key, and only the
    // public key is passed to the updater.
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
    crypto_sign_keypair(pk, sk);
    {
        QFile f(archive);
        if (!f.open(QIODevice::ReadOnly)) return 2;
        const QByteArray data = f.readAll();
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()), sk);
        // The detached signature is stored next to the archive as Veltrapak.zip.sig, so it is
        // served at the archive's URL plus .sig.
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
    // The server must start and print a line within 20 seconds, or the benchmark exits with 2.
    if (!server.waitForStarted() || !server.waitForReadyRead(20000)) return 2;
    // The port is read from the server's first output line, skipping its first five characters.
    const int port = QString::fromUtf8(server.readLine()).trimmed().mid(5).toInt();
    const QString url = QStringLiteral("http://127.0.0.1:%1/oplem/Veltrapak.zip").arg(port);

    qint64 best = -1, bestTheirs = -1;
    for (int round = 0; round < rounds; ++round) {
        // Each round uses new folders for both sides and removes them at the end of the round, so
        // no round unpacks over the files of an earlier one.
        const QString oursDir = w.filePath(QStringLiteral("nosso%1").arg(round));
        const QString theirsDir = w.filePath(QStringLiteral("deles%1").arg(round));
        w.mkpath(oursDir);
        w.mkpath(theirsDir);

        QElapsedTimer t;
        t.start();
        QString why;
        QByteArray signature;
        const QString local = QDir(oursDir).filePath(QStringLiteral("Veltrapak.zip"));
        // Our timed path, in order: download the archive, fetch the signature into memory, check
        // it against the public key, then unpack. The first failure stops the benchmark with its
        // reason.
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
        // Their path has no signature step: curl downloads the file silently, and unzip -q -o
        // unpacks it, overwriting without asking. A non-zero exit from either gives 2.
        if (QProcess::execute(QStringLiteral("curl"),
                              {QStringLiteral("-s"), QStringLiteral("-o"), theirsZip, url}) != 0 ||
            QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), theirsZip,
                                                        QStringLiteral("-d"), theirsDir}) != 0)
            return 2;
        const qint64 theirs = t.elapsed();
        std::printf("rodada %d: atualizador %lld ms, curl + unzip %lld ms\n", round + 1,
                    static_cast<long long>(ours), static_cast<long long>(theirs));
        // The fastest round of each side is kept, and the two are compared independently of each
        // other.
        if (best < 0 || ours < best) best = ours;
        if (bestTheirs < 0 || theirs < bestTheirs) bestTheirs = theirs;
        QDir(oursDir).removeRecursively();
        QDir(theirsDir).removeRecursively();
    }
    server.kill();
    server.waitForFinished();
    // qMax keeps the divisor at least 1 ms, so a zero-millisecond curl + unzip round cannot divide
    // by zero. For example, 1200 ms against 900 ms gives a ratio of 1.33.
    const double ratio = double(best) / double(qMax<qint64>(bestTheirs, 1));
    std::printf("melhor: atualizador %lld ms, curl + unzip %lld ms, razão %.2f (meta: até 1,5)\n",
                static_cast<long long>(best), static_cast<long long>(bestTheirs), ratio);
    return ratio <= 1.5 ? 0 : 1;
}
