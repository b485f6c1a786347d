#pragma once
// The pieces of the Firebird client that the connection, transaction and
// query code share: the client's master interfaces, its status objects,
// text of the server, blobs and the raw values of messages. Only the files
// of this folder include it.

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstring>

#include "platform/db/FbDatabase.h"

namespace platform::db::client {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* dispatcher();

// Character set ids of the server.
constexpr unsigned kCsNone = 0;
constexpr unsigned kCsOctets = 1;
constexpr unsigned kCsUnicodeFss = 3;
constexpr unsigned kCsUtf8 = 4;

// Text of the server: UTF-8, or Windows-1252 where it is no UTF-8.
QString decodeServerText(const char* data, size_t len);
Error makeError(Firebird::IStatus* status);
// A new attachment (what Connection::open does); throws Error. A connect
// timeout (seconds, 0 for the client's own) bounds the client's wait for a
// server that takes the connection and does not answer.
Firebird::IAttachment* attach(const QString& databaseName, const QString& user, const QString& password,
                              const QString& charset, int connectTimeoutSeconds = 0);
// Threads of this layer that may wait on a server: counted, so that
// shutdown() can wake them and give them a moment to end.
void backgroundStarted();
void backgroundEnded();
}  // namespace platform::db::client

namespace platform::db {
// Waits at most `ms` for the threads above to end; false when some still run.
bool waitForBackground(int ms);
}  // namespace platform::db

namespace platform::db::client {

// A status object for one call sequence; check() turns a failure into Error.
class Status {
public:
    Status() : raw_(master()->getStatus()), wrapper_(raw_) {}
    ~Status() { raw_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::CheckStatusWrapper* operator()() { return &wrapper_; }
    void check() {
        if (wrapper_.getState() & Firebird::IStatus::STATE_ERRORS) {
            Error e = makeError(raw_);
            wrapper_.init();
            throw e;
        }
    }

private:
    Firebird::IStatus* raw_;
    Firebird::CheckStatusWrapper wrapper_;
};

// Embedded engines need a lock folder the process can write to.
void prepareEnvironment();
QByteArray utf8(const QString& s);

template <typename T>
T readAs(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void writeAs(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// A scaled integer: an int or a qlonglong without scale, a double with one.
QVariant scaled(qint64 raw, int scale, bool wide);
QByteArray readBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id);
// The first maxBytes bytes of a blob (or fewer); *whole tells whether they are all of it.
QByteArray readBlobHead(Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id,
                        qsizetype maxBytes, bool* whole);
ISC_QUAD writeBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, const QByteArray& data);
bool isSelect(unsigned type);

}  // namespace platform::db::client
