#include "core/Termination.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

#include "core/TraceLog.h"

namespace core {

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_lastSignal = 0;
bool g_requested = false;
QSocketNotifier* g_notifier = nullptr;

std::function<void()>& handlerOf() {
    static std::function<void()> handler;
    return handler;
}

void signalHandler(int sig) {
    g_lastSignal = sig;
    const char c = char(sig);
    if (g_pipe[1] >= 0) {
        ssize_t n = ::write(g_pipe[1], &c, 1);
        (void)n;
    }
}

void takeRequest() {
    char buf[16];
    int sig = 0;
    for (ssize_t n; (n = ::read(g_pipe[0], buf, sizeof buf)) > 0;) sig = buf[n - 1];
    if (sig == 0) sig = g_lastSignal;
    const bool first = !g_requested;
    g_requested = true;
    if (first)
        WriteTrace(QStringLiteral("Encerramento solicitado pelo sistema operacional (sinal %1)").arg(sig));
    if (handlerOf()) {
        handlerOf()();
        return;
    }
    // Still starting: every event loop of the moment ends (a box, a wait).
    QCoreApplication::exit(0);
}

}  // namespace

void installTerminationHandling() {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (!g_notifier && QCoreApplication::instance()) {
        g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { takeRequest(); });
    }
    struct sigaction sa {};
    sa.sa_handler = signalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void onTerminationRequest(std::function<void()> handler) {
    installTerminationHandling();
    handlerOf() = std::move(handler);
    // A request taken before the handler was there is handed over now.
    if (g_requested && handlerOf())
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (handlerOf()) handlerOf()();
        });
}

bool terminationRequested() {
    return g_requested;
}

bool waitUnlessTerminated(int ms) {
    if (g_requested) return false;
    if (ms > 0) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return !g_requested;
}

}  // namespace core
