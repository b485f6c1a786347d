#pragma once
// What is left running on a data module's connection: its named transactions
// as our layer sees them, and its transactions as the server sees them in
// the monitoring tables (asked over a connection of its own).

#include <QDeadlineTimer>
#include <QStringList>

#include "core/DataModule.h"
#include "support/TestSupport.h"

namespace testing {

inline QStringList activeTransactions(core::DataModule& dm) {
    QStringList out;
    for (platform::db::Transaction* t : {&dm.workTransaction, &dm.sideTransaction, &dm.snapshotTransaction,
                                         &dm.eventLogTransaction, &dm.generatorTransaction})
        if (t->active()) out << t->name();
    return out;
}

// The server's id of the data module's attachment (read in a transaction
// that ends at once).
inline qlonglong attachmentId(core::DataModule& dm) {
    platform::db::Transaction t(dm.connection, platform::db::Isolation::ReadCommitted,
                                QStringLiteral("probe"));
    platform::db::ReadGuard look(t);
    platform::db::Query q(t);
    q.setSql(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    q.open();
    return q.value(0).toLongLong();
}

// Transactions of an attachment that the server counts as running.
inline int serverTransactions(const TestDatabase& db, qlonglong attachment) {
    platform::db::Connection mon;
    mon.setDatabaseName(db.name());
    mon.setUser(db.user());
    mon.setPassword(db.password());
    mon.open();
    int n = -1;
    {
        platform::db::Transaction t(mon, platform::db::Isolation::ReadCommitted, QStringLiteral("monitor"));
        platform::db::ReadGuard look(t);
        platform::db::Query q(t);
        q.setSql(QStringLiteral(
            "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = ? AND MON$STATE = 1 "
            "AND MON$TRANSACTION_ID <> CURRENT_TRANSACTION"));
        q.setParams({attachment});
        q.open();
        n = q.value(0).toInt();
    }
    mon.close();
    return n;
}

// Waits until the server shows a statement of an attachment running whose
// text starts with `start` (asked again and again over a connection of its
// own, each time in a new transaction, which sees the server as it is then);
// false when none ran within `ms` milliseconds.
inline bool waitForRunningStatement(const TestDatabase& db, qlonglong attachment, const QString& start,
                                    int ms) {
    platform::db::Connection mon;
    mon.setDatabaseName(db.name());
    mon.setUser(db.user());
    mon.setPassword(db.password());
    mon.open();
    QDeadlineTimer deadline(ms);
    bool running = false;
    while (!running && !deadline.hasExpired()) {
        platform::db::Transaction t(mon, platform::db::Isolation::ReadCommitted, QStringLiteral("monitor"));
        platform::db::ReadGuard look(t);
        platform::db::Query q(t);
        q.setSql(
            QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = ? AND "
                           "MON$STATE = 1 AND MON$SQL_TEXT STARTING WITH ?"));
        q.setParams({attachment, start});
        q.open();
        running = q.value(0).toInt() > 0;
    }
    mon.close();
    return running;
}

// Cuts an attachment off, as a lost network or a server shutdown would.
inline void dropAttachment(const TestDatabase& db, qlonglong attachment) {
    platform::db::Connection mon;
    mon.setDatabaseName(db.name());
    mon.setUser(db.user());
    mon.setPassword(db.password());
    mon.open();
    {
        platform::db::Transaction t(mon, platform::db::Isolation::ReadCommitted, QStringLiteral("monitor"));
        platform::db::TransactionGuard tx(t);
        platform::db::Query q(t);
        q.setSql(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?"));
        q.setParams({attachment});
        q.exec();
        tx.commit();
    }
    mon.close();
}

}  // namespace testing
