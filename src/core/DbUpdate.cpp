#include "core/DbUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <exception>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/ErrorReport.h"
#include "core/TraceLog.h"
#include "platform/text/Codepage.h"

namespace core {

QString updateScriptPath(const QString& systemName, int version) {
    const QString name = QStringLiteral("%1_%2.QDX").arg(systemName).arg(version);
    const QDir dir(programPath(QStringLiteral("QDX")));
    if (!dir.exists()) return QString();
    if (QFile::exists(dir.filePath(name))) return dir.filePath(name);
    // Files copied from Windows may come in another letter case.
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return QString();
}

QStringList readScriptLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    QString text = platform::text::decodeUtf8OrAnsi(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end does not make one more (empty) line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString DatabaseVersionText() {
    // The version read last: what a read that fails (the connection busy
    // with a failed change, or gone) still knows.
    static QString known;
    const QString unknown = QStringLiteral("0 ");
    DataModule* dm = DataModule::instance();
    if (!dm) return unknown;
    const QString sql = QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1");
    WriteTrace(sql);
    try {
        // A read of its own: the work transaction and the shared queries, which
        // the failing screen may still hold, stay as they are.
        platform::db::Transaction t(dm->connection, platform::db::Isolation::ReadCommitted,
                                    QStringLiteral("IBTransactionVersao"));
        platform::db::ReadGuard look(t);
        platform::db::Query q(t);
        q.setSql(sql);
        q.open();
        if (q.atEnd()) return unknown;
        known = platform::db::valueToText(q.value(0), shortDateFormat(), longTimeFormat());
        return known;
    } catch (const platform::db::Error&) {
    }
    return known.isEmpty() ? unknown : known;
}

namespace {

int versionNumber(const QVariant& value) {
    const QString text = value.toString();
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw UpdateError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return v;
}

// The server's codes for a row held by another transaction.
bool isLockConflict(const platform::db::Error& e) {
    switch (e.gdsCode()) {
        case 335544345L:  // lock conflict on no wait transaction
        case 335544336L:  // deadlock
        case 335544878L:  // concurrent transaction
        case 335544451L:  // update conflicts with concurrent update
            return true;
        default:
            return false;
    }
}

// Keeps the window painted while the program waits for another workstation.
void pause(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(20);
    }
}

const QString kReadSql = QStringLiteral("SELECT VALOR FROM VERSAO_BANCO WHERE TIPO = 1 WITH LOCK");
const QString kRaiseSql = QStringLiteral("UPDATE VERSAO_BANCO SET VALOR = ? WHERE TIPO = 1");

// Reads and locks the version row. While another workstation holds it (it
// is running a script), says so once and tries again.
int lockedVersion(platform::db::Query& q, const WaitNotice& onWaiting) {
    bool waiting = false;
    WriteTrace(kReadSql);
    for (;;) {
        try {
            q.setSql(kReadSql);
            q.open();
            break;
        } catch (const platform::db::Error& e) {
            if (!isLockConflict(e)) throw;
            q.close();
            if (q.transaction().active()) q.transaction().rollback();
            if (!waiting) {
                waiting = true;
                WriteTrace(kWaitingText);
                if (onWaiting) onWaiting(kWaitingText);
            }
            pause(250);
        }
    }
    if (waiting && onWaiting) onWaiting(QString());
    if (q.atEnd()) throw UpdateError(QStringLiteral("'' não é um valor inteiro válido"));
    const int version = versionNumber(q.value(QStringLiteral("VALOR")));
    q.close();
    return version;
}

struct RejectedLine {
    QString line;
    QString message;
};

// Runs the pending scripts. The version row is locked from its read until the
// script's version step is committed, so two workstations never run the same
// script; rejected lines are collected, to be reported once the lock is gone.
void runPending(platform::db::Transaction& lock, const QString& systemName, const WaitNotice& onWaiting,
                QList<RejectedLine>& rejected) {
    platform::db::Query q(lock);
    for (;;) {
        const int version = lockedVersion(q, onWaiting);
        const QString path = updateScriptPath(systemName, version);
        if (path.isEmpty()) {
            lock.commit();
            return;
        }
        WriteTraceValue(QStringLiteral("Processando arquivo"),
                        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        for (const QString& line : readScriptLines(path)) {
            if (line.startsWith(QLatin1Char('#'))) continue;
            try {
                WorkTransaction tx;
                ExecStatement(line);
                tx.commit();
            } catch (const platform::db::Error& e) {
                // A connection that is gone stops the run: the lines after it
                // would only fail the same way, each with a report of its own.
                if (!lock.connection().alive()) throw;
                // The guard has rolled the line back; its report waits until the version row is released.
                rejected.append({line, e.message()});
            }
        }
        WriteTrace(kRaiseSql);
        q.setSql(kRaiseSql);
        q.setParams({QString::number(version + 1)});
        q.exec();
        q.setParams({});
        lock.commit();
    }
}

}  // namespace

const QString kWaitingText = QStringLiteral("Aguardando a atualização do banco de dados em outra estação...");

void AtualizaBanco(const QString& systemName, QWidget* reportOwner, const WaitNotice& onWaiting) {
    DataModule* dm = DataModule::instance();
    if (!dm) throw UpdateError(QStringLiteral("Módulo de dados não criado"));
    // No wait on the version row: a workstation that finds it held says so and
    // tries again, so that it never waits without a word.
    platform::db::Transaction lock(dm->connection, platform::db::Isolation::ReadCommitted,
                                   QStringLiteral("VersionLock"));
    lock.setDefaultAction(platform::db::EndAction::Rollback);
    QList<RejectedLine> rejected;
    std::exception_ptr stop;
    try {
        runPending(lock, systemName, onWaiting, rejected);
    } catch (const UpdateError&) {
        stop = std::current_exception();
    } catch (const platform::db::Error& e) {
        // The version row cannot be read or raised (no table, connection lost).
        stop = std::make_exception_ptr(UpdateError(e.message()));
    }
    try {
        if (lock.active()) lock.rollback();
    } catch (const platform::db::Error&) {
    }
    // The error reports wait for their user and mail support: never with the
    // version row locked, or every other workstation would wait on them.
    for (const RejectedLine& r : rejected)
        ReportError(reportOwner, QStringLiteral("OUT0001"), r.line, r.message);
    if (stop) std::rethrow_exception(stop);
}

}  // namespace core
