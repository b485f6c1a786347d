/*
 * Runs Firebird service manager actions (backup, restore, offline and online validation) and
 * passes their text output to a caller's handler line by line. Each public call attaches a
 * ServiceRun, either to the service manager in this process when the host is empty or to
 * host:service_mgr. It then fills a StartBlock with the action and its options and calls run,
 * which starts the action and polls for output until it ends; the destructors detach the service
 * and dispose the builder. DatabaseName splits a connection string into host and path and tells
 * whether the host is this machine.
 */
#include "platform/db/FbServices.h"

#include <firebird/Interface.h>

#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <vector>

#include "platform/db/FbClient.h"

using namespace Firebird;

namespace platform::db {

using namespace client;

// Splits at the first colon: "srv:/data/x.fdb" gives host srv and path /data/x.fdb, while
// "C:\x.fdb", a name with no colon and one starting with a colon are all taken as a path.
DatabaseName DatabaseName::parse(const QString& name) {
    DatabaseName n;
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // "C:\..." or "C:/...": a drive letter, not a server.
    const bool drive =
        colon == 1 && name.size() > 2 && (name.at(2) == QLatin1Char('\\') || name.at(2) == QLatin1Char('/'));
    if (colon > 0 && !drive) {
        n.host = name.left(colon);
        n.path = name.mid(colon + 1);
    } else {
        n.path = name;
    }
    return n;
}

namespace {

QString thisComputer() {
    char name[256] = {};
    // The buffer is zeroed and one byte is kept free, so the name stays terminated; an empty
    // string comes back when gethostname fails.
    if (gethostname(name, sizeof name - 1) != 0) return QString();
    return QString::fromLocal8Bit(name).toLower();
}

}  // namespace

bool DatabaseName::localHost() const {
    // An empty host counts as local. Any part after a slash, such as "/3050" in "srv/3050", is
    // dropped before comparing with the loopback names and this machine's name.
    if (host.isEmpty()) return true;
    const QString h = host.section(QLatin1Char('/'), 0, 0).toLower();
    return h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") || h == QLatin1String("::1") ||
           h == thisComputer();
}

namespace {

// A number of an answer: two bytes of length, then the value, least significant first.
unsigned littleEndian(const unsigned char* p) {
    // At most four value bytes are used: bytes 02 00 01 01 give length 2 and the value 257.
    const unsigned len = std::min(4u, unsigned(p[0]) | (unsigned(p[1]) << 8));
    unsigned v = 0;
    for (unsigned i = 0; i < len; ++i) v |= unsigned(p[2 + i]) << (8 * i);
    return v;
}

// One running service: attached at construction, detached at the end.
class ServiceRun {
public:
    ServiceRun(const QString& host, const QString& user, const QString& password)
        : embedded_(host.isEmpty()) {
        prepareEnvironment();
        Status st;
        IXpbBuilder* spb = util()->getXpbBuilder(st(), IXpbBuilder::SPB_ATTACH, nullptr, 0);
        st.check();
        spb->insertString(st(), isc_spb_user_name, utf8(user).constData());
        spb->insertString(st(), isc_spb_password, utf8(password).constData());
        spb->insertTag(st(), isc_spb_utf8_filename);
        const QByteArray name = host.isEmpty() ? QByteArrayLiteral("service_mgr")
                                               : utf8(host) + QByteArrayLiteral(":service_mgr");
        svc_ = dispatcher()->attachServiceManager(st(), name.constData(), spb->getBufferLength(st()),
                                                  spb->getBuffer(st()));
        spb->dispose();
        st.check();
    }
    ~ServiceRun() {
        Status st;
        // If detach fails, release drops the local reference instead.
        svc_->detach(st());
        if (st()->getState() & IStatus::STATE_ERRORS) svc_->release();
        // The embedded engine runs the action in a thread of this process that
        // still winds down after its last word; the engine must not be shut
        // down under it.
        if (embedded_) waitForThreads(actionThreads_);
    }
    ServiceRun(const ServiceRun&) = delete;
    ServiceRun& operator=(const ServiceRun&) = delete;

    // Starts the action the builder holds and passes its output on line by
    // line until it ends; the action's failure is thrown.
    void run(IXpbBuilder* start, const Services::LineHandler& onLine) {
        Status st;
        // Tasks are listed just before and after start, and any thread that appears in between is
        // treated as the action's and is awaited at destruction.
        const QStringList before = threads();
        svc_->start(st(), start->getBufferLength(st()), start->getBuffer(st()));
        // The threads the engine started for the action.
        for (const QString& t : threads())
            if (!before.contains(t)) actionThreads_ << t;
        // check comes after the threads are recorded, so threads of a failed start are still
        // awaited.
        st.check();
        const unsigned char lineItem[] = {isc_info_svc_line};
        const unsigned char runningItem[] = {isc_info_svc_running};
        std::vector<unsigned char> buf(16384);
        for (;;) {
            // Each query asks for one line; the answer holds the item tag, two length bytes (low
            // byte first), then the text.
            svc_->query(st(), 0, nullptr, sizeof lineItem, lineItem, unsigned(buf.size()), buf.data());
            st.check();
            const unsigned char* p = buf.data();
            if (*p != isc_info_svc_line) break;
            const unsigned len = unsigned(p[1]) | (unsigned(p[2]) << 8);
            if (len > 0) {
                QString line = decodeServerText(reinterpret_cast<const char*>(p + 3), len);
                while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
                if (onLine) onLine(line);
                continue;
            }
            // An empty line tagged isc_info_data_not_ready means output is still pending, so the
            // loop asks again.
            if (p[3] == isc_info_data_not_ready) continue;
            // No output: the action ended, unless it still runs without a word.
            svc_->query(st(), 0, nullptr, sizeof runningItem, runningItem, unsigned(buf.size()), buf.data());
            st.check();
            // Stops when the running flag is missing or zero; a nonzero flag means the action is
            // still running without output, so polling goes on.
            if (buf[0] != isc_info_svc_running || littleEndian(buf.data() + 1) == 0) break;
        }
    }

private:
    static QStringList threads() {
        // Lists this process's thread ids from /proc/self/task; QDir gives an empty list where
        // that directory does not exist.
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // Waits (five seconds at most) until the given threads have ended.
    static void waitForThreads(const QStringList& ids) {
        // 500 tries of 10 ms give the five-second limit; after that it returns without error even
        // if threads remain.
        for (int i = 0; i < 500; ++i) {
            bool running = false;
            for (const QString& id : ids)
                running = running || QFileInfo::exists(QStringLiteral("/proc/self/task/") + id);
            if (!running) return;
            QThread::msleep(10);
        }
    }

    bool embedded_;
    QStringList actionThreads_;
    IService* svc_ = nullptr;
};

// A start block for one action: the builder, disposed at the end.
class StartBlock {
public:
    // The action tag goes in first, before any option added through text, tag or number.
    explicit StartBlock(unsigned char action) {
        spb_ = util()->getXpbBuilder(st_(), IXpbBuilder::SPB_START, nullptr, 0);
        st_.check();
        spb_->insertTag(st_(), action);
    }
    ~StartBlock() { spb_->dispose(); }
    StartBlock(const StartBlock&) = delete;
    StartBlock& operator=(const StartBlock&) = delete;
    void text(unsigned char tag, const QString& value) {
        spb_->insertString(st_(), tag, utf8(value).constData());
        st_.check();
    }
    void tag(unsigned char tag) {
        spb_->insertTag(st_(), tag);
        st_.check();
    }
    void number(unsigned char tag, int value) {
        spb_->insertInt(st_(), tag, value);
        st_.check();
    }
    IXpbBuilder* get() { return spb_; }

private:
    Status st_;
    IXpbBuilder* spb_ = nullptr;
};

}  // namespace

Services::Services(const QString& host, const QString& user, const QString& password)
    : host_(host), user_(user), password_(password) {}

void Services::backup(const QString& dbPath, const QString& file, const LineHandler& onLine) const {
    // Each call attaches afresh, and the service is detached when the call returns or throws.
    ServiceRun svc(host_, user_, password_);
    StartBlock spb(isc_action_svc_backup);
    spb.text(isc_spb_dbname, dbPath);
    spb.text(isc_spb_bkp_file, file);
    spb.tag(isc_spb_verbose);
    svc.run(spb.get(), onLine);
}

void Services::restore(const QString& file, const QString& dbPath, bool replace,
                       const LineHandler& onLine) const {
    ServiceRun svc(host_, user_, password_);
    StartBlock spb(isc_action_svc_restore);
    spb.text(isc_spb_bkp_file, file);
    spb.text(isc_spb_dbname, dbPath);
    spb.tag(isc_spb_verbose);
    // With replace the restore overwrites an existing database; otherwise it creates a new one.
    spb.number(isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    svc.run(spb.get(), onLine);
}

void Services::validate(const QString& dbPath, const LineHandler& onLine) const {
    ServiceRun svc(host_, user_, password_);
    StartBlock spb(isc_action_svc_repair);
    spb.text(isc_spb_dbname, dbPath);
    // Offline validation uses the repair action with validate and full flags, while validateOnline
    // uses the separate validate action and passes no options.
    spb.number(isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
    svc.run(spb.get(), onLine);
}

void Services::validateOnline(const QString& dbPath, const LineHandler& onLine) const {
    ServiceRun svc(host_, user_, password_);
    StartBlock spb(isc_action_svc_validate);
    spb.text(isc_spb_dbname, dbPath);
    svc.run(spb.get(), onLine);
}

}  // namespace platform::db
