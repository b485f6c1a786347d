#include "core/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>

namespace core {

namespace {
const QByteArray kRaise = QByteArrayLiteral("RAISE\n");
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    if (fd_ >= 0) ::close(fd_);  // releases the lock
}

namespace {

// A folder fit to hold the lock: a real folder (not a link), owned by this
// user and writable by nobody else. Empty when it is fit, else why not.
QString unfitFolder(const QString& dir) {
    struct stat st;
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 não é uma pasta").arg(dir);
    if (st.st_uid != ::geteuid()) return QStringLiteral("a pasta %1 pertence a outro usuário").arg(dir);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("a pasta %1 pode ser alterada por outros usuários").arg(dir);
    return QString();
}

// The user's private folder under the cache folder, made with mode 0700 when missing.
QString privateCacheFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString dir = QDir(cache).filePath(QStringLiteral("veltranosium"));
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) == 0)
        (void)::chmod(QFile::encodeName(dir).constData(), 0700);
    return dir;
}

}  // namespace

QString SingleInstance::lockFolder() const {
    // The session's runtime folder is private to the user; else a folder of our own.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && unfitFolder(runtime).isEmpty()) return runtime;
    return privateCacheFolder();
}

QString SingleInstance::lockPath() const {
    return QDir(lockFolder()).filePath(QStringLiteral("%1-%2.lock").arg(name_).arg(geteuid()));
}

QString SingleInstance::serverName() const {
    // A full path: the socket lives in the same private folder as the lock.
    return QDir(lockFolder()).filePath(QStringLiteral("%1-%2.sock").arg(name_).arg(geteuid()));
}

SingleInstance::Result SingleInstance::check() {
    failure_.clear();
    const QString folder = lockFolder();
    const QString unfit = unfitFolder(folder);
    if (!unfit.isEmpty()) {
        failure_ = QStringLiteral("Trava de instância única recusada: ") + unfit;
        return Result::Failed;
    }
    const QString lock = lockPath();
    const QByteArray path = QFile::encodeName(lock);
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        failure_ = QStringLiteral("Trava de instância única %1 não pôde ser aberta: %2")
                       .arg(lock, QString::fromLocal8Bit(std::strerror(errno)));
        return Result::Failed;
    }
    // A lock file somebody else put there is not ours to honour.
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd_);
        fd_ = -1;
        failure_ = QStringLiteral("Trava de instância única recusada: o arquivo %1 pertence a outro usuário")
                       .arg(lock);
        return Result::Failed;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        // This is the first copy: write our process id and listen for later ones.
        if (::ftruncate(fd_, 0) == 0) {
            QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            if (::write(fd_, pid.constData(), size_t(pid.size())) < 0) {
                // The process id is only informative.
            }
        }
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(serverName());
        server_->listen(serverName());
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    if (s->readAll().contains("RAISE")) emit activationRequested();
                    s->write("OK\n");
                    s->flush();
                    s->disconnectFromServer();
                });
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return Result::First;
    }
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err != EWOULDBLOCK) {
        failure_ = QStringLiteral("Trava de instância única %1 não pôde ser obtida: %2")
                       .arg(lock, QString::fromLocal8Bit(std::strerror(err)));
        return Result::Failed;
    }

    // Another copy runs. It may still be starting, so try for a few seconds.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(500)) {
            socket.write(kRaise);
            socket.waitForBytesWritten(1000);
            socket.waitForReadyRead(1000);
            socket.disconnectFromServer();
            break;
        }
        QThread::msleep(100);
    }
    return Result::AnotherRunning;
}

}  // namespace core
