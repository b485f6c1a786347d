#pragma once
// Secrets at rest and password hashes (libsodium).
//
// A protected value is "SB1:" followed by the base64 of a random nonce and the
// authenticated ciphertext (XSalsa20-Poly1305) under the installation's key.
// The key is 32 random bytes kept in a key file of the installation, outside
// the configuration file and the database; every workstation of an
// installation holds a copy of the same key file. Values without the prefix are
// plain values written by earlier installations and are read as they are.

#include <QByteArray>
#include <QString>
#include <optional>

namespace secrets {

// Name of the installation's key file, kept in the program folder.
QString keyFileName();

bool isProtected(const QString& value);

// Creates a new key file (fails when one exists). The file is readable by its owner only.
bool createKeyFile(const QString& path, QString* error = nullptr);
std::optional<QByteArray> loadKey(const QString& path);

QString protect(const QString& plain, const QByteArray& key);
// The plain text of a protected value; nullopt when the key does not open it.
std::optional<QString> unprotect(const QString& value, const QByteArray& key);

// The usable form of a stored value: plain values pass through; protected ones
// are opened with the key file. nullopt when a protected value cannot be opened.
std::optional<QString> reveal(const QString& stored, const QString& keyPath);

// A new random password of letters and digits (easy to read: no 0/O, 1/l).
QString randomPassword(int length = 12);

// Salted slow hash (Argon2id) of a password, in the library's self-describing text form.
QString hashPassword(const QString& password);
bool isPasswordHash(const QString& stored);
bool verifyPassword(const QString& stored, const QString& password);

}  // namespace secrets
