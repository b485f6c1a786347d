// Cost of the data-access helpers (statement traced to the day's log file,
// shared queries) against the same statements through the database layer
// alone. Prints both times and their ratio.
//
//   bench_dataaccess [N]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "core/AppInfo.h"
#include "core/DataAccess.h"
#include "core/DbSetup.h"
#include "platform/db/FbDatabase.h"

using namespace core;

namespace {

// Runs n inserts into TIPO_TRABALHO, each followed by a select that reads the same row back
// through Query1, all inside one work transaction opened by SetWorkTransaction and ended by
// CommitWork. The timer starts before the transaction is opened, so opening and committing are
// counted. It uses a different table from viaLayer, so both can insert IDs 1..n into the same
// database.
double viaHelpers(int n) {
    QElapsedTimer t;
    t.start();
    SetWorkTransaction(true);
    for (int i = 0; i < n; ++i) {
        ExecStatement(
            QStringLiteral("INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, USUARIO) VALUES (?, "
                           "?, ?, ?, ?)"),
            {i + 1, QStringLiteral("ENTIDADE %1").arg(i), QStringLiteral("S"), 1, QStringLiteral("BENCH")});
        OpenQuery(Query1, QStringLiteral("SELECT DESCRICAO FROM TIPO_TRABALHO WHERE ID = ?"), {i + 1});
        (void)FieldText(Query1, QStringLiteral("DESCRICAO"));
    }
    CommitWork();
    // nsecsElapsed is in nanoseconds, so dividing by 1e6 gives milliseconds: 250,000,000 ns
    // becomes 250.0 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

// The same statement pattern as viaHelpers, run on STATUS_TRABALHO through a Transaction and Query
// of the database layer. Only the statements and the commit fall inside the timer; the transaction
// and query are built before it starts.
double viaLayer(platform::db::Connection& c, int n) {
    platform::db::Transaction tr(c, platform::db::Isolation::ReadCommitted, QStringLiteral("bench"));
    // One query for both statements, as the helpers' Query1 does.
    platform::db::Query q(tr);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        q.setSql(
            QStringLiteral("INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, USUARIO) VALUES "
                           "(?, ?, ?, ?, ?)"));
        q.setParams(
            {i + 1, QStringLiteral("ENTIDADE %1").arg(i), QStringLiteral("S"), 1, QStringLiteral("BENCH")});
        q.exec();
        q.setSql(QStringLiteral("SELECT DESCRICAO FROM STATUS_TRABALHO WHERE ID = ?"));
        q.setParams({i + 1});
        q.open();
        (void)q.value(QStringLiteral("DESCRICAO")).toString();
    }
    tr.commit();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Without an argument the benchmark runs 2000 inserts and 2000 selects on each side.
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    const QString db = dir.filePath(QStringLiteral("bench.fdb"));
    createDatabase(db, QStringLiteral("SYSDBA"), QStringLiteral("x"));
    double helpers = 0, layer = 0;
    {
        DataModule dm;
        dm.connect(db, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        // Both sides run on the connection that dm opened, the layer first; dm is closed before
        // platform::db::shutdown is called below.
        layer = viaLayer(dm.connection, n);
        helpers = viaHelpers(n);
        dm.close();
    }
    std::printf("statements: %d inserts + %d selects\n", n, n);
    // Each side ran 2n statements, so the per-statement time is ms * 1000 / (2n): 400 ms with n =
    // 2000 gives 400000 / 4000 = 100.0 us.
    std::printf("database layer alone : %9.1f ms (%.1f us per statement)\n", layer, layer * 1000 / (2 * n));
    std::printf("helpers with tracing : %9.1f ms (%.1f us per statement)\n", helpers,
                helpers * 1000 / (2 * n));
    std::printf("ratio helpers/layer  : %9.2f\n", helpers / layer);
    platform::db::shutdown();
    return 0;
}
