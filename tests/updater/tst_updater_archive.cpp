// The updater's checks of the update archive, through its real window:
// archives made and signed here, served by a real HTTP server on loopback,
// versions from the private MariaDB instance. A refused or failed archive
// leaves the program folder as it was and the main program starts again.

#include <QTcpServer>
#include <QtTest>

#include "UpdaterFixture.h"
#include "platform/db/FbDatabase.h"

using namespace updater_test;

class TestUpdaterArchive : public Fixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpFixture(); }
    void cleanupTestCase() { tearDownFixture(); }

    void refusedArchives_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // part of the trace line
        QTest::newRow("tampered archive") << "tampered"
                                          << "assinatura não confere";
        QTest::newRow("signature of another key") << "wrong-key"
                                                  << "assinatura não confere";
        QTest::newRow("missing signature") << "no-signature"
                                           << "assinatura:";
        QTest::newRow("entry climbing out (../x)") << "dotdot"
                                                   << "entrada recusada: ../";
        QTest::newRow("absolute entry") << "absolute"
                                        << "entrada recusada: /";
        QTest::newRow("link pointing outside") << "link-out"
                                               << "link recusado: saida";
        // Archives need no links: one pointing inside is refused as well.
        QTest::newRow("link pointing inside") << "link-in"
                                              << "link recusado: atalho";
        QTest::newRow("chained links (l2 -> ., LOGS -> l2/../FORA)") << "chained-links"
                                                                     << "link recusado: l2";
        QTest::newRow("truncated archive") << "truncated"
                                           << "";
        QTest::newRow("damaged entry, signed as it is") << "damaged"
                                                        << "dados.bin";
        QTest::newRow("no archive on the server") << "absent"
                                                  << "";
        QTest::newRow("server unreachable") << "no-server"
                                            << "";
        // Part of the files already renamed when the next one cannot be:
        // they are all put back.
        // 2 MB of zeros, a few kilobytes packed, against a bound of 1 MB.
        QTest::newRow("unpacked size above the bound") << "too-big"
                                                       << "conteúdo extraído (2097186 bytes) acima do máximo "
                                                          "de 1048576 bytes";
        QTest::newRow("directory declaring less than the entry holds")
            << "lying"
            << "dados.bin: conteúdo maior que o tamanho declarado (1000 bytes)";
        QTest::newRow("file where the installation has a folder (QDX)")
            << "qdx-file"
            << "não foi possível substituir QDX: ";
    }

    // A refused or failed archive changes nothing, leaves no archive behind
    // and the main program starts all the same, without a message.
    void refusedArchives() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (!requireMaria()) return;
        setPublished(QStringLiteral("2.0.0"));
        QMap<QString, QString> overrides;
        if (kind == QLatin1String("too-big")) overrides[QStringLiteral("TAMANHO_MAXIMO_EXTRAIDO_MB")] = "1";
        if (kind == QLatin1String("no-server")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 port = probe.serverPort();
            probe.close();
            overrides[QStringLiteral("SERVIDOR_ATUALIZACAO")] =
                QStringLiteral("http://127.0.0.1:%1").arg(port);
        }
        const Install in = newInstall(QStringLiteral("1.0.0"), overrides);
        const QDir d(in.folder);
        QVERIFY(d.mkpath(QStringLiteral("QDX")) && d.mkpath(QStringLiteral("docs")));
        QVERIFY(writeFile(d.filePath(QStringLiteral("QDX/VELTRANOSIUM_1.sql")), "-- script\n"));
        QVERIFY(writeFile(d.filePath(QStringLiteral("docs/antigo.txt")), "antigo"));
        QVERIFY(QFile::setPermissions(d.filePath(QStringLiteral("docs/antigo.txt")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QString outside = work_.filePath(QStringLiteral("fora-%1.txt").arg(caseNo_));
        // Every archive adds a file and folders and replaces files, before what its case adds.
        QList<ZipEntry> entries{{"novo.txt", "novo", 0644},
                                {kMain.toUtf8(), "#!/bin/sh\nexit 0\n", 0755},
                                {"docs/antigo.txt", "trocado", 0644},
                                {"nova/pasta/dentro.txt", "dentro", 0644}};
        if (kind == QLatin1String("qdx-file")) entries.append({"QDX", "um arquivo no lugar da pasta", 0644});
        if (kind == QLatin1String("dotdot"))
            entries.append({QStringLiteral("../fora-%1.txt").arg(caseNo_).toUtf8(), "x", 0644});
        if (kind == QLatin1String("absolute")) entries.append({outside.toUtf8(), "x", 0644});
        if (kind == QLatin1String("link-out")) entries.append({"saida", "../../..", 0777, true});
        if (kind == QLatin1String("link-in")) entries.append({"atalho", "novo.txt", 0777, true});
        if (kind == QLatin1String("chained-links")) {
            entries.append({"l2", ".", 0777, true});
            entries.append({"LOGS", "l2/../FORA", 0777, true});
        }
        QByteArray noise(256 * 1024, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
        if (kind == QLatin1String("damaged")) entries.append({"dados.bin", noise, 0644});
        if (kind == QLatin1String("too-big"))
            entries.append({"zeros.bin", QByteArray(2 * 1024 * 1024, '\0'), 0644});
        if (kind == QLatin1String("lying")) entries.append({"dados.bin", QByteArray(64 * 1024, 'a'), 0644});
        if (kind != QLatin1String("absent")) QVERIFY(makeZip(archivePath(in), entries));
        if (kind == QLatin1String("truncated")) {
            QByteArray data = readFile(archivePath(in));
            data.chop(data.size() / 3);
            QVERIFY(writeFile(archivePath(in), data));
        }
        if (kind == QLatin1String("damaged")) {
            // The last entry's data damaged: its check sum fails after the others were read.
            QByteArray data = readFile(archivePath(in));
            const qsizetype central =
                data.lastIndexOf(QByteArray("PK\x01\x02", 4), data.lastIndexOf("dados.bin"));
            QVERIFY(central > 0);
            for (qsizetype i = central - 2000; i < central - 1000; ++i) data[i] = char(data[i] ^ 0x5A);
            QVERIFY(writeFile(archivePath(in), data));
        }
        if (kind == QLatin1String("lying")) {
            // The entry's size, in its local header and in the central
            // directory alike, says 1000 bytes: it holds 64 kB.
            QByteArray data = readFile(archivePath(in));
            const QByteArray size("\xE8\x03\x00\x00", 4);
            const qsizetype local = data.indexOf(QByteArray("PK\x03\x04", 4), data.indexOf("dados.bin") - 40);
            const qsizetype central =
                data.lastIndexOf(QByteArray("PK\x01\x02", 4), data.lastIndexOf("dados.bin"));
            QVERIFY(local > 0 && data.mid(local + 30, 9) == "dados.bin");
            QVERIFY(central > local && data.mid(central + 46, 9) == "dados.bin");
            data.replace(local + 22, 4, size);
            data.replace(central + 24, 4, size);
            QVERIFY(writeFile(archivePath(in), data));
        }
        if (kind == QLatin1String("wrong-key"))
            sign(in, otherKey_);
        else if (kind != QLatin1String("no-signature") && kind != QLatin1String("absent"))
            sign(in, key_);
        if (kind == QLatin1String("tampered")) {
            QByteArray data = readFile(archivePath(in));
            const qsizetype at = data.indexOf("novo");
            QVERIFY(at > 0);
            data[at] = 'N';
            QVERIFY(writeFile(archivePath(in), data));
        }
        const QByteArray oldMain = readFile(QDir(in.folder).filePath(kMain));
        // The run adds its trace file and the restarted program's record.
        const QStringList untouched{QStringLiteral("LOGS"), traceFileName(), QStringLiteral("restarted.txt")};
        const QStringList before = snapshot(in.folder, untouched);

        const Run r = runUpdater(in, {platform::dialogs::Yes});
        QCOMPARE(questions(r).size(), 1);
        QCOMPARE(r.messages.size(), 1);  // the question only
        QCOMPARE(readFile(QDir(in.folder).filePath(kMain)), oldMain);
        QVERIFY(!QFile::exists(QDir(in.folder).filePath(QStringLiteral("novo.txt"))));
        QVERIFY(!QFile::exists(outside));
        QVERIFY(!QFile::exists(QDir(in.folder).filePath(QStringLiteral("Veltrapak.zip"))));
        verifyRestarted(in);
        QCOMPARE(snapshot(in.folder, untouched), before);
        QVERIFY(!QFileInfo(QDir(in.folder).filePath(QStringLiteral("LOGS"))).isSymLink());
        const QStringList trace = traceLines(in);
        QCOMPARE(trace.size(), 1);
        QVERIFY2(traceText(trace[0]).startsWith(QStringLiteral("Atualização não aplicada: ") + reason),
                 qPrintable(trace[0]));
        QCOMPARE(r.progressAtEnd, 0);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rc = 0;
    {
        TestUpdaterArchive t;
        rc = QTest::qExec(&t, argc, argv);
    }
    platform::db::shutdown();
    return rc;
}

#include "tst_updater_archive.moc"
