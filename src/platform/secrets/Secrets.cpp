/*
 * Protects stored secrets and passwords with libsodium. A key file holds a random secretbox key as
 * one line of hex. protect encrypts a string under that key into the "SB1:" prefix followed by
 * base64 of the nonce, MAC and ciphertext, and unprotect or reveal turn it back. Passwords are
 * hashed with crypto_pwhash_str and checked against such hashes. Each libsodium path first goes
 * through ready(), which initialises the library once.
 */
#include "platform/secrets/Secrets.h"

#include <sodium.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::secrets {

namespace {

const QString kPrefix = QStringLiteral("SB1:");
// When set, hashPassword fails without hashing; atomic so other threads see the change.
std::atomic<bool> g_hashFails{false};

// A function-local static: sodium_init runs once, and a failure makes every later call here fail.
bool ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

}  // namespace

QString keyFileName() {
    return QStringLiteral("QUENTARO.KEY");
}

// Only the prefix is checked; reveal takes a value without it as plain text.
bool isProtected(const QString& value) {
    return value.startsWith(kPrefix);
}

bool createKeyFile(const QString& path, QString* error) {
    if (!ready()) {
        if (error) *error = QStringLiteral("biblioteca de criptografia indisponível");
        return false;
    }
    // An existing key is never overwritten, since values protected under it could no longer be
    // read.
    if (QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("o arquivo de chave já existe");
        return false;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    QByteArray hex = QByteArray(reinterpret_cast<const char*>(key), sizeof key).toHex();
    sodium_memzero(key, sizeof key);
    // QSaveFile writes to a temporary file and replaces the path only on commit, so a failed write
    // leaves no partial key.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // Owner read and write, group read only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    f.write(hex + "\n");
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    // The group of the program folder: the users of the workstation. Left to
    // the creator's group when the creator may not give the file away.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat st {};
    // The chown result is ignored: with the creator's group the key file is still written.
    if (::stat(folder.constData(), &st) == 0) {
        if (::chown(file.constData(), uid_t(-1), st.st_gid) != 0) {
            // Not a member of that group: the file stays with the creator's group.
        }
    }
    return true;
}

std::optional<QByteArray> loadKey(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return std::nullopt;
    }
    // Surrounding blanks and the line end are dropped; the hex must decode to exactly one key.
    QByteArray key = QByteArray::fromHex(f.readAll().trimmed());
    if (key.size() != int(crypto_secretbox_KEYBYTES)) {
        if (error) *error = QStringLiteral("o arquivo não contém uma chave válida");
        return std::nullopt;
    }
    return key;
}

QString protect(const QString& plain, const QByteArray& key) {
    // A wrong key size or an uninitialised library gives an empty string.
    if (!ready() || key.size() != int(crypto_secretbox_KEYBYTES)) return QString();
    QByteArray msg = plain.toUtf8();
    // Layout: nonce, then the MAC and ciphertext written by crypto_secretbox_easy. A 5-byte UTF-8
    // text gives 24 + 16 + 5 = 45 bytes, 60 base64 characters, 64 with the prefix.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + msg.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(msg.constData()), qulonglong(msg.size()),
                          nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    // The UTF-8 copy of the plain text is wiped.
    sodium_memzero(msg.data(), size_t(msg.size()));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> unprotect(const QString& value, const QByteArray& key) {
    if (!ready() || !isProtected(value) || key.size() != int(crypto_secretbox_KEYBYTES)) return std::nullopt;
    QByteArray raw = QByteArray::fromBase64(value.mid(kPrefix.size()).toLatin1());
    // Shorter data cannot hold nonce and MAC; the check also keeps the plain buffer size from
    // going negative.
    if (raw.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    const unsigned char* cipher = nonce + crypto_secretbox_NONCEBYTES;
    qsizetype cipherLen = raw.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipherLen - qsizetype(crypto_secretbox_MACBYTES), '\0');
    // Fails when the MAC does not match: wrong key or altered data.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher,
                                   qulonglong(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return std::nullopt;
    QString s = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return s;
}

// Values without the prefix come back unchanged; otherwise the key file is read on each call and
// any key error goes to keyError.
std::optional<QString> reveal(const QString& stored, const QString& keyPath, QString* keyError) {
    if (!isProtected(stored)) return stored;
    auto key = loadKey(keyPath, keyError);
    if (!key) return std::nullopt;
    return unprotect(stored, *key);
}

QString randomPassword(int length) {
    // The alphabet has no l, o, I, O, 0 or 1; randombytes_uniform picks each of its 56 characters
    // with equal chance.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    if (!ready()) return QString();
    QString out;
    for (int i = 0; i < length; ++i) out += QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return out;
}

void setPasswordHashingFails(bool fails) {
    g_hashFails = fails;
}

std::optional<QString> hashPassword(const QString& password) {
    // A failure gives nullopt, never an empty or unhashed string.
    if (!ready() || g_hashFails) return std::nullopt;
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, pw.constData(), qulonglong(pw.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(pw.data(), size_t(pw.size()));
    if (rc != 0) return std::nullopt;
    const QString hash = QString::fromLatin1(out);
    // The result must carry the "$argon2" prefix that isPasswordHash and verifyPassword look for.
    if (!isPasswordHash(hash)) return std::nullopt;
    return hash;
}

bool isPasswordHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2"));
}

bool verifyPassword(const QString& stored, const QString& password) {
    // Values not in that form, such as plain passwords, never verify.
    if (!ready() || !isPasswordHash(stored)) return false;
    QByteArray s = stored.toLatin1();
    QByteArray pw = password.toUtf8();
    bool ok = crypto_pwhash_str_verify(s.constData(), pw.constData(), qulonglong(pw.size())) == 0;
    sodium_memzero(pw.data(), size_t(pw.size()));
    return ok;
}

}  // namespace platform::secrets
