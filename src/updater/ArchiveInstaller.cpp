#include "updater/ArchiveInstaller.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <memory>

#include "updater/FolderChange.h"
#include "updater/SystemReason.h"

namespace updater {

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

enum class EntryKind { File, Directory };

struct Entry {
    zip_uint64_t index = 0;
    QString relative;  // cleaned relative path inside the folder
    EntryKind kind = EntryKind::File;
    mode_t mode = 0;        // permission bits from the archive, 0 when it carries none
    zip_uint64_t size = 0;  // unpacked size its central directory declares
};

// The entry's path inside the folder, cleaned of "." parts; false when the
// name is absolute or climbs out with "..".
bool cleanRelative(const QString& name, QString* relative) {
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || (n.size() >= 2 && n[1] == QLatin1Char(':')))
        return false;
    QStringList parts;
    for (const QString& part : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) return false;
        if (part == QLatin1String(".")) continue;
        parts.append(part);
    }
    *relative = parts.join(QLatin1Char('/'));
    return true;
}

bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Unpacks an entry into the open file, a piece at a time, never writing more
// than the size the central directory declared for it.
bool unpackEntry(zip_t* zip, const Entry& e, int fd, QString* error) {
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(zip, e.index, 0));
    if (!f) {
        *error = QString::fromUtf8(zip_strerror(zip));
        return false;
    }
    char buffer[65536];
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), buffer, sizeof buffer);
        if (n < 0) {
            *error = QString::fromUtf8(zip_file_strerror(f.get()));
            return false;
        }
        if (n == 0) return true;
        total += zip_uint64_t(n);
        if (total > e.size) {
            *error = QStringLiteral("conteúdo maior que o tamanho declarado (%1 bytes)").arg(e.size);
            return false;
        }
        if (!writeAll(fd, buffer, size_t(n))) {
            *error = systemReason(errno);
            return false;
        }
    }
}

// Whether a folder (made or existing) really lies inside root, links resolved.
bool physicallyInside(const QString& dir, const QString& canonicalRoot) {
    const QString c = QFileInfo(dir).canonicalFilePath();
    return !c.isEmpty() && (c == canonicalRoot || c.startsWith(canonicalRoot + QLatin1Char('/')));
}

// Lists the entries to unpack, checking each: false, with the reason, for
// a name that leads out of the folder, a link or anything else that is
// neither a file nor a folder. unpacked: the files' total size as the
// central directory declares it.
bool listEntries(zip_t* zip, QList<Entry>* entries, zip_uint64_t* unpacked, QString* error) {
    *unpacked = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        Entry e;
        e.index = zip_uint64_t(i);
        if (!cleanRelative(name, &e.relative)) {
            *error = QStringLiteral("entrada recusada: %1").arg(name);
            return false;
        }
        if (e.relative.isEmpty()) continue;  // "./" and the like: nothing to write
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip, e.index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const mode_t m = mode_t(attributes >> 16);
            // The program needs no links: however they point, they are refused,
            // like any other entry that is neither a file nor a folder.
            if (S_ISLNK(m)) {
                *error = QStringLiteral("link recusado: %1").arg(name);
                return false;
            }
            if (S_ISDIR(m)) e.kind = EntryKind::Directory;
            if ((m & S_IFMT) != 0 && !S_ISDIR(m) && !S_ISREG(m)) {
                *error = QStringLiteral("entrada recusada: %1").arg(name);
                return false;
            }
            e.mode = m & 0777;
        }
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
            e.kind = EntryKind::Directory;
        if (e.kind == EntryKind::File) {
            zip_stat_t st;
            if (zip_stat_index(zip, e.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
                *error = QStringLiteral("entrada sem tamanho: %1").arg(name);
                return false;
            }
            e.size = st.size;
            // Saturating: a sum past the bound is refused whatever its exact value.
            *unpacked = st.size > ~zip_uint64_t(0) - *unpacked ? ~zip_uint64_t(0) : *unpacked + st.size;
        }
        entries->append(e);
    }
    return true;
}

}  // namespace

bool verifySignature(const QString& archivePath, const QByteArray& signature, const QByteArray& publicKey,
                     QString* error) {
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        *error = QStringLiteral("chave pública de atualização ausente");
        return false;
    }
    if (signature.size() != crypto_sign_BYTES) {
        *error = QStringLiteral("assinatura ausente ou malformada");
        return false;
    }
    if (sodium_init() < 0) {
        *error = QStringLiteral("libsodium indisponível");
        return false;
    }
    QFile f(archivePath);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    const uchar* data = size > 0 ? f.map(0, size) : nullptr;
    QByteArray copy;
    if (!data && size > 0) {
        copy = f.readAll();
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    const bool ok =
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    data ? data : reinterpret_cast<const uchar*>(""),
                                    static_cast<unsigned long long>(size),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
    if (!ok) *error = QStringLiteral("assinatura não confere");
    return ok;
}

bool extractArchive(const QString& archivePath, const QString& folder, QString* error,
                    const UnpackLimits& limits) {
    int zerr = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        *error = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) {
        *error = QStringLiteral("pasta do programa inexistente");
        return false;
    }

    // First every entry is checked; nothing is written before all pass.
    QList<Entry> entries;
    zip_uint64_t unpacked = 0;
    if (!listEntries(zip.get(), &entries, &unpacked, error)) return false;
    if (unpacked > zip_uint64_t(qMax<qint64>(limits.maxUnpackedBytes, 0))) {
        *error = QStringLiteral("conteúdo extraído (%1 bytes) acima do máximo de %2 bytes")
                     .arg(unpacked)
                     .arg(limits.maxUnpackedBytes);
        return false;
    }
    // The replaced files are kept until the end: the whole content must fit.
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(root).constData(), &fs) == 0) {
        const zip_uint64_t available = zip_uint64_t(fs.f_bavail) * zip_uint64_t(fs.f_frsize);
        if (unpacked > available) {
            *error =
                QStringLiteral("conteúdo extraído (%1 bytes) maior que o espaço livre da pasta (%2 bytes)")
                    .arg(unpacked)
                    .arg(available);
            return false;
        }
    }

    // Then the files are written under temporary names beside their places;
    // a failure from here on leaves the folder as it was.
    FolderChange change(root);
    const QDir rootDir(root);
    auto fail = [&](const QString& why) {
        *error = why;
        return false;
    };
    for (const Entry& e : entries) {
        const QString target = rootDir.filePath(e.relative);
        const QString dir = e.kind == EntryKind::Directory ? target : QFileInfo(target).path();
        QString why;
        if (!change.makeFolder(dir, &why)) return fail(why);
        if (!physicallyInside(dir, root))
            return fail(QStringLiteral("não foi possível criar a pasta %1").arg(e.relative));
        if (e.kind == EntryKind::Directory) continue;
        const QString temp = change.stage(target);
        const int fd =
            ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return fail(QStringLiteral("%1: %2").arg(e.relative, systemReason(errno)));
        bool written = unpackEntry(zip.get(), e, fd, &why);
        // Permissions from the archive; without them a replaced file keeps its own.
        mode_t mode = e.mode;
        struct stat old;
        if (mode == 0)
            mode = ::lstat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode)
                       ? (old.st_mode & 0777)
                       : 0644;
        if (written && ::fchmod(fd, mode) != 0) {
            why = systemReason(errno);
            written = false;
        }
        if (::close(fd) != 0 && written) {
            why = systemReason(errno);
            written = false;
        }
        if (!written) return fail(QStringLiteral("%1: %2").arg(e.relative, why));
    }
    // Last, the files take their places, all of them or none.
    return change.apply(error);
}

}  // namespace updater
