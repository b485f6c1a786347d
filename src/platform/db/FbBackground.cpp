// Work on an attachment that must not hold up the calling thread: a new
// attachment made with a deadline, and a statement run from a thread of its
// own (the keep-alive). A server that accepts the network traffic and never
// answers keeps such a thread waiting, never the caller.

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/db/FbClient.h"
#include "platform/db/FbDatabase.h"

using namespace Firebird;

namespace platform::db {

using namespace client;

namespace {

std::mutex g_backgroundMutex;
std::condition_variable g_backgroundEnded;
int g_background = 0;

Error noAnswer(int deadlineMs) {
    return Error(QStringLiteral("O servidor do banco de dados não respondeu em %1 segundos")
                     .arg((deadlineMs + 999) / 1000),
                 0, kNoAnswer);
}

// Ends an attachment nobody waits for any more; a server that does not
// answer keeps only this thread.
void detachQuietly(IAttachment* att) {
    Status st;
    att->detach(st());
    if (st()->getState() & IStatus::STATE_ERRORS) att->release();
}

// Runs `sql` on the attachment in a read-only transaction of its own and reads its rows.
void runProbe(IAttachment* att, const QByteArray& sql) {
    Status st;
    ITransaction* tra = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* out = nullptr;
    IResultSet* rs = nullptr;
    auto cleanUp = [&] {
        // After a failure: what was made is let go without asking the server again.
        if (rs) rs->release();
        if (out) out->release();
        if (stmt) stmt->release();
        if (tra) tra->release();
    };
    try {
        IXpbBuilder* tpb = util()->getXpbBuilder(st(), IXpbBuilder::TPB, nullptr, 0);
        st.check();
        tpb->insertTag(st(), isc_tpb_read);
        tpb->insertTag(st(), isc_tpb_read_committed);
        tpb->insertTag(st(), isc_tpb_rec_version);
        tpb->insertTag(st(), isc_tpb_nowait);
        tra = att->startTransaction(st(), tpb->getBufferLength(st()), tpb->getBuffer(st()));
        tpb->dispose();
        st.check();
        stmt = att->prepare(st(), tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        st.check();
        out = stmt->getOutputMetadata(st());
        st.check();
        rs = stmt->openCursor(st(), tra, nullptr, nullptr, out, 0);
        st.check();
        std::vector<unsigned char> row(out->getMessageLength(st()) + 8);
        st.check();
        while (rs->fetchNext(st(), row.data()) == IStatus::RESULT_OK) {
        }
        st.check();
        rs->close(st());
        st.check();
        rs = nullptr;
        out->release();
        out = nullptr;
        stmt->free(st());
        st.check();
        stmt = nullptr;
        tra->commit(st());
        st.check();
        tra = nullptr;
    } catch (const Error&) {
        cleanUp();
        throw;
    }
}

}  // namespace

namespace client {

void backgroundStarted() {
    std::lock_guard lock(g_backgroundMutex);
    ++g_background;
}

void backgroundEnded() {
    {
        std::lock_guard lock(g_backgroundMutex);
        --g_background;
    }
    g_backgroundEnded.notify_all();
}

}  // namespace client

bool waitForBackground(int ms) {
    std::unique_lock lock(g_backgroundMutex);
    return g_backgroundEnded.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_background == 0; });
}

void Connection::open(int deadlineMs) {
    if (attachment_) return;
    struct State {
        std::mutex mutex;
        bool finished = false;
        bool abandoned = false;
        IAttachment* attachment = nullptr;
        std::optional<Error> error;
        QEventLoop* loop = nullptr;
    };
    auto state = std::make_shared<State>();
    prepareEnvironment();
    backgroundStarted();
    // The client's own wait ends a little after ours, so that the thread
    // does not outlive it by much (and ours is the one that tells).
    const int connectTimeout = (deadlineMs + 999) / 1000 + 2;
    std::thread([state, name = databaseName_, user = user_, password = password_, charset = charset_,
                 connectTimeout] {
        IAttachment* att = nullptr;
        std::optional<Error> error;
        try {
            att = attach(name, user, password, charset, connectTimeout);
        } catch (const Error& e) {
            error = e;
        }
        bool late = false;
        {
            std::lock_guard lock(state->mutex);
            state->finished = true;
            late = state->abandoned;
            if (!late) {
                state->attachment = att;
                state->error = error;
                if (state->loop) QMetaObject::invokeMethod(state->loop, "quit", Qt::QueuedConnection);
            }
        }
        if (late && att) detachQuietly(att);
        backgroundEnded();
    }).detach();

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool wait = false;
    {
        std::lock_guard lock(state->mutex);
        if (!state->finished) {
            state->loop = &loop;
            wait = true;
        }
    }
    if (wait) {
        deadline.start(deadlineMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    std::lock_guard lock(state->mutex);
    state->loop = nullptr;
    if (!state->finished) {
        state->abandoned = true;
        throw noAnswer(deadlineMs);
    }
    if (state->error) throw *state->error;
    attachment_ = state->attachment;
}

void Connection::probe(const QString& sql, int deadlineMs, QObject* context,
                       std::function<void(std::optional<Error>)> done) {
    // Delivered once, on the context's thread: the answer or the deadline, whichever comes first.
    struct State {
        bool delivered = false;
        std::function<void(std::optional<Error>)> done;
    };
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    QPointer<QObject> receiver(context);
    auto deliver = [state, receiver](std::optional<Error> result) {
        if (state->delivered || !receiver) return;
        state->delivered = true;
        auto run = std::move(state->done);
        run(std::move(result));
    };
    if (!attachment_) {
        std::optional<Error> e = Error(QStringLiteral("Banco de dados não conectado"), 0, isc_bad_db_handle);
        QMetaObject::invokeMethod(
            context, [deliver, e] { deliver(e); }, Qt::QueuedConnection);
        return;
    }
    QTimer::singleShot(deadlineMs, context, [deliver, deadlineMs] { deliver(noAnswer(deadlineMs)); });
    IAttachment* att = attachment_;
    att->addRef();
    QCoreApplication* app = QCoreApplication::instance();
    backgroundStarted();
    std::thread([att, text = sql.toUtf8(), deliver, app] {
        std::optional<Error> result;
        try {
            runProbe(att, text);
        } catch (const Error& e) {
            result = e;
        }
        att->release();
        // Handed to the application's thread, where the receiver lives.
        if (app)
            QMetaObject::invokeMethod(
                app, [deliver, result] { deliver(result); }, Qt::QueuedConnection);
        backgroundEnded();
    }).detach();
}

}  // namespace platform::db
