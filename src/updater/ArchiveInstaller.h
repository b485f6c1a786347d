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
// out of the folder) or anything else but a file or a folder. Every file is first written under a temporary
// name beside its place; only when all entries were read correctly are they
// renamed over the old files, so a failure never leaves a half-written file.

#include <QByteArray>
#include <QString>

namespace updater {

bool verifySignature(const QString& archivePath, const QByteArray& signature, const QByteArray& publicKey,
                     QString* error);

bool extractArchive(const QString& archivePath, const QString& folder, QString* error);

}  // namespace updater
