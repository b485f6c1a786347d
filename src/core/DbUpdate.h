#pragma once
// Database update scripts: files "VELTRANOSIUM_n.QDX" in the QDX folder
// beside the program raise the database from version n to n + 1. Every
// workstation runs the pending ones at start; the version row stays locked
// while a script runs, so two workstations starting together run each
// script once, and the one that finds it locked says that it waits.

#include <QString>
#include <QWidget>
#include <functional>
#include <stdexcept>

namespace core {

// A start-up failure of the update (a version that is not a number, an
// unreadable script): shown to the user, and the program ends.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// Told the text to show while this workstation waits for another one that is
// running a script, and an empty text when the wait is over.
using WaitNotice = std::function<void(const QString&)>;
extern const QString kWaitingText;

// Runs the pending scripts in version order. A rejected statement gives the
// error report (owned by reportOwner, frame "OUT0001") and the run goes on;
// the reports are shown when the run has released the version row. Throws
// UpdateError, also when the version row cannot be read or raised.
void AtualizaBanco(const QString& systemName, QWidget* reportOwner = nullptr,
                   const WaitNotice& onWaiting = {});

// The script that raises the given version, or an empty path.
QString updateScriptPath(const QString& systemName, int version);

// The database version (the kind-1 row of VERSAO_BANCO) as the screens show
// it, read (and traced) in a transaction of its own; when it cannot be read,
// the version read last, or "0 " when none was ("0 " too without the row).
QString DatabaseVersionText();

// The lines of a script (UTF-8, or Windows-1252 when not valid UTF-8).
QStringList readScriptLines(const QString& path);

}  // namespace core
