#pragma once
// Lets one copy of the program run per desktop log-on (per operating-system
// user). The first copy holds an exclusive lock for its whole life and
// listens on a local socket; a later copy finds the lock taken, asks the first
// copy through the socket to restore and raise its window, and ends.
// Taking the lock is one atomic step, so two copies started at the same
// instant cannot both run.

#include <QObject>
#include <QString>

class QLocalServer;

namespace core {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Result { First, AnotherRunning, Failed };

    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    Result check();
    // Why check() failed, for the trace log.
    QString failureReason() const { return failure_; }
    // The lock lives in a folder only this user owns and can write: the
    // session's runtime folder, else "veltranosium" under the user's cache
    // folder (made with mode 0700). A folder or lock file that belongs to
    // somebody else is refused.
    QString lockFolder() const;
    QString lockPath() const;
    QString serverName() const;

signals:
    // Another copy asked this one to come to the front.
    void activationRequested();

private:
    QString name_;
    QString failure_;
    int fd_ = -1;
    QLocalServer* server_ = nullptr;
};

}  // namespace core
