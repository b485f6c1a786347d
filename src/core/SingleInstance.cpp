#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>

namespace core {

namespace {
const QByteArray kRaise = QByteArrayLiteral("RAISE\n");
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    if (fd_ >= 0) ::close(fd_);  // releases the lock
}

QString SingleInstance::lockPath() const {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("%1-%2.lock").arg(name_).arg(geteuid()));
}

QString SingleInstance::serverName() const {
    return QStringLiteral("%1-%2").arg(name_).arg(geteuid());
}

SingleInstance::Result SingleInstance::check() {
    const QByteArray path = QFile::encodeName(lockPath());
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return Result::Failed;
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
    if (err != EWOULDBLOCK) return Result::Failed;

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
