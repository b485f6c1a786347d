#pragma once
// Checks and unpacks the update archive.
//
// The maker signs every archive with an Ed25519 key (detached signature of
// the whole file, 64 bytes, kept beside the archive as "<archive>.sig"); the
// updater holds the public key. An archive is unpacked only after the check.
//
// Unpacking refuses the whole archive, before anything is written, when an
// entry's name is absolute or has a ".." component, or when an entry is a
// symbolic link (the program needs none, and links can be chained to lead
// out of the folder) or anything else but a file or a folder. An update is
// all or nothing: every file is first written under a temporary name beside
// its place, then all take their places; when one cannot, the files already
// replaced are put back, the added files and folders removed, and the
// folder is as it was (see FolderChange).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace updater {

bool verifySignature(const QString& archivePath, const QByteArray& signature, const QByteArray& publicKey,
                     QString* error);

// What unpacking may take: the files' total size, as the archive's central
// directory declares it, at most maxUnpackedBytes and no more than the free
// space of the folder. Entries are unpacked a piece at a time (memory stays
// small whatever their size), and no entry yields more than its declared size.
struct UnpackLimits {
    qint64 maxUnpackedBytes = qint64(4096) * 1024 * 1024;
};

bool extractArchive(const QString& archivePath, const QString& folder, QString* error,
                    const UnpackLimits& limits = {});

}  // namespace updater
