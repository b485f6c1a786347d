// Backup and restore of the administration program against the gbak
// command-line tool on the same database in the same run: a database of
// 10,000 work-plan items, each with two formatted texts of about 2 KB.
// Both sides write the engine's backup format with verbose output on the
// embedded engine (gbak without -se); each restore makes a new database.
// Goal: ours within 1.2 times gbak, for the backup and for the restore.
//
//   build/bin/bench_backup [runs=3] [items=10000]
//
// Median of the runs with the lowest and highest of each side. Exit code 0
// when both goals are met, 1 when not, 2 on a failure.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchTiming.h"
#include "RtfSample.h"
#include "admin/AdminCommands.h"
#include "core/DbSetup.h"
#include "platform/db/FbDatabase.h"

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

void fill(const QString& db, int items) {
    platform::db::Connection c;
    c.setDatabaseName(db);
    c.setUser(kUser);
    c.setPassword(kPassword);
    c.open();
    platform::db::Transaction t(c, platform::db::Isolation::ReadCommitted, QStringLiteral("carga"));
    platform::db::Query q(t);
    q.setSql(
        QStringLiteral("INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, TITULO, PROVIDENCIA2, OBSERVACAO, "
                       "DATA_INICIO, USUARIO) VALUES (?, 1, ?, ?, ?, ?, 'ADMIN')"));
    for (int id = 1; id <= items; ++id) {
        q.setParams({id, QStringLiteral("Item %1 do plano de trabalho").arg(id),
                     QString::fromLatin1(bench::sampleRtf(2048, unsigned(id))),
                     QString::fromLatin1(bench::sampleRtf(2048, unsigned(id) + 777777u)),
                     QDate(2024, 1 + id % 12, 1 + id % 28)});
        q.exec();
    }
    t.commit();
    c.close();
}

// Runs one command of ours; false (with its messages) when it failed.
bool ours(const QStringList& args) {
    QString in = kPassword + QLatin1Char('\n'), out, err;
    QTextStream sin(&in), sout(&out), serr(&err);
    const int rc =
        admin::run(args + QStringList{QStringLiteral("--user"), kUser, QStringLiteral("--password-stdin")},
                   sin, sout, serr);
    serr.flush();
    if (rc != 0) std::fprintf(stderr, "%s\n", qPrintable(err));
    return rc == 0;
}

bool gbak(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/gbak"),
            args + QStringList{QStringLiteral("-user"), kUser, QStringLiteral("-password"), kPassword});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "gbak failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    p.readAllStandardOutput();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int items = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    int rc = 2;
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("plano.fdb"));
        try {
            core::createDatabase(db, kUser, kPassword);
            fill(db, items);
        } catch (const platform::db::Error& e) {
            std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
            return 2;
        }
        std::vector<double> oursBackup, gbakBackup, oursRestore, gbakRestore;
        bool ok = true;
        for (int i = 0; i < runs && ok; ++i) {
            const QString mine = dir.filePath(QStringLiteral("ours.fbk"));
            const QString theirs = dir.filePath(QStringLiteral("gbak.fbk"));
            const QString mineDb = dir.filePath(QStringLiteral("ours.fdb"));
            const QString theirsDb = dir.filePath(QStringLiteral("gbak.fdb"));
            for (const QString& f : {mine, theirs, mineDb, theirsDb}) QFile::remove(f);
            oursBackup.push_back(bench::bestOf(1, [&] {
                ok = ok && ours({QStringLiteral("backup"), db, mine});
            }));
            gbakBackup.push_back(bench::bestOf(1, [&] {
                ok = ok && gbak({QStringLiteral("-b"), QStringLiteral("-v"), db, theirs});
            }));
            oursRestore.push_back(bench::bestOf(1, [&] {
                ok = ok && ours({QStringLiteral("restore"), mine, mineDb});
            }));
            gbakRestore.push_back(bench::bestOf(1, [&] {
                ok = ok && gbak({QStringLiteral("-c"), QStringLiteral("-v"), theirs, theirsDb});
            }));
            if (i == 0 && ok)
                std::printf("backup files: ours %lld bytes, gbak %lld bytes\n", QFileInfo(mine).size(),
                            QFileInfo(theirs).size());
        }
        if (ok) {
            const bench::Spread ob = bench::spreadOf(oursBackup), gb = bench::spreadOf(gbakBackup);
            const bench::Spread orr = bench::spreadOf(oursRestore), gr = bench::spreadOf(gbakRestore);
            const double backupRatio = ob.median / gb.median, restoreRatio = orr.median / gr.median;
            std::printf(
                "backup and restore of %d work-plan items (embedded database), %d runs each: "
                "median, lowest, highest (ms)\n",
                items, runs);
            std::printf("\n%-52s %10s %10s %10s\n", "measure", "median", "low", "high");
            bench::printRow("  veltra-admin backup", ob);
            bench::printRow("  gbak -b -v", gb);
            std::printf("%-52s %10.2f   (goal: at most 1.20)\n", "  ratio ours/gbak", backupRatio);
            bench::printRow("  veltra-admin restore", orr);
            bench::printRow("  gbak -c -v", gr);
            std::printf("%-52s %10.2f   (goal: at most 1.20)\n", "  ratio ours/gbak", restoreRatio);
            rc = backupRatio <= 1.2 && restoreRatio <= 1.2 ? 0 : 1;
        }
    }
    platform::db::shutdown();
    return rc;
}
