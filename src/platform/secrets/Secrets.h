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

namespace platform::secrets {

// Name of the installation's key file, kept in the program folder.
QString keyFileName();

bool isProtected(const QString& value);

// Creates a new key file (fails when one exists). Every operating-system user
// of a workstation opens it, so it is written 0640 and given the group of the
// folder it lies in (when the creator may hand it to that group); others
// cannot read it.
bool createKeyFile(const QString& path, QString* error = nullptr);
// The key of a key file; nullopt, with the reason in error, when the file
// cannot be read or holds no key. The reason never contains the file's content.
std::optional<QByteArray> loadKey(const QString& path, QString* error = nullptr);

QString protect(const QString& plain, const QByteArray& key);
// The plain text of a protected value; nullopt when the key does not open it.
std::optional<QString> unprotect(const QString& value, const QByteArray& key);

// The usable form of a stored value: plain values pass through; protected ones
// are opened with the key file. nullopt when a protected value cannot be opened;
// keyError then holds the reason when it was the key file that could not be read.
std::optional<QString> reveal(const QString& stored, const QString& keyPath, QString* keyError = nullptr);

// A new random password of letters and digits (easy to read: no 0/O, 1/l).
QString randomPassword(int length = 12);

// Salted slow hash (Argon2id) of a password, in the library's self-describing
// text form; nullopt when it cannot be computed (the library refuses, the
// system lacks the memory it needs). Callers then keep the stored value.
std::optional<QString> hashPassword(const QString& password);
// For tests: while on, hashPassword fails as it does without the memory it needs.
void setPasswordHashingFails(bool fails);
bool isPasswordHash(const QString& stored);
bool verifyPassword(const QString& stored, const QString& password);

}  // namespace platform::secrets
