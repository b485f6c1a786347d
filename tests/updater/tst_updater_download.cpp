// The updater's download of the update, from a real HTTP server on loopback
// that can also misbehave (see http_server.py), with versions from the
// private MariaDB instance and the updater's real window. The main program
// is closed while the archive comes: a download always ends, within its
// bounds or when the user cancels it, and the program starts again.

#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "UpdaterFixture.h"
#include "platform/db/FbDatabase.h"
#include "updater/Download.h"

using namespace updater_test;

class TestUpdaterDownload : public Fixture {
    Q_OBJECT

    QString archiveUrl(const Install& in) const {
        return QStringLiteral("http://127.0.0.1:%1%2/oplem/Veltrapak.zip").arg(httpPort_).arg(in.webPrefix);
    }

    // How the server answers for the case's archive (see http_server.py).
    void serveAs(const Install& in, const QString& mode) {
        QVERIFY(writeFile(archivePath(in) + QStringLiteral(".mode"), mode.toUtf8()));
    }

    // The run ended on its own: the partial archive is gone, nothing else in
    // the folder changed, the reason is traced and the program restarted.
    void verifyGivenUp(const Install& in, const QStringList& before, const QString& reason) {
        QVERIFY(!QFile::exists(QDir(in.folder).filePath(QStringLiteral("Veltrapak.zip"))));
        QCOMPARE(snapshot(in.folder, untouched()), before);
        const QStringList trace = traceLines(in);
        QCOMPARE(trace.size(), 1);
        QCOMPARE(traceText(trace[0]), QStringLiteral("Atualização não aplicada: ") + reason);
        verifyRestarted(in);
    }

    static QStringList untouched() {
        return {QStringLiteral("LOGS"), traceFileName(), QStringLiteral("restarted.txt")};
    }

private slots:
    void initTestCase() { setUpFixture(); }
    void cleanupTestCase() { tearDownFixture(); }

    void boundedDownloads_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("settings");  // KEY=value
        QTest::addColumn<QString>("reason");
        QTest::newRow("2 bytes a second, below the minimum speed")
            << "trickle" << QStringList{"VELOCIDADE_MINIMA_KBS=1", "JANELA_VELOCIDADE_SEGUNDOS=2"}
            << "o download ficou abaixo de 1024 bytes/s por 2 s";
        QTest::newRow("headers, then nothing")
            << "silent" << QStringList{"VELOCIDADE_MINIMA_KBS=1", "JANELA_VELOCIDADE_SEGUNDOS=2"}
            << "o download ficou abaixo de 1024 bytes/s por 2 s";
        QTest::newRow("2 bytes a second, no minimum speed, past the deadline")
            << "trickle" << QStringList{"VELOCIDADE_MINIMA_KBS=0", "PRAZO_DOWNLOAD_SEGUNDOS=2"}
            << "o download passou do prazo de 2 s";
        QTest::newRow("endless body without a size") << "endless" << QStringList{"TAMANHO_MAXIMO_PACOTE_MB=1"}
                                                     << "o pacote passa do tamanho máximo de 1048576 bytes";
        QTest::newRow("announced size above the maximum")
            << "endless 5242880" << QStringList{"TAMANHO_MAXIMO_PACOTE_MB=1"}
            << "o pacote passa do tamanho máximo de 1048576 bytes";
    }

    // A slow, silent or endless server ends the download within the bounds
    // the settings give; the partial archive is deleted.
    void boundedDownloads() {
        QFETCH(QString, mode);
        QFETCH(QStringList, settings);
        QFETCH(QString, reason);
        if (!requireMaria()) return;
        setPublished(QStringLiteral("2.0.0"));
        QMap<QString, QString> overrides;
        for (const QString& s : settings) overrides[s.section(QLatin1Char('='), 0, 0)] = s.section('=', 1);
        const Install in = newInstall(QStringLiteral("1.0.0"), overrides);
        serveAs(in, mode);
        const QStringList before = snapshot(in.folder, untouched());

        const Run r = runUpdater(in, {platform::dialogs::Yes});
        QCOMPARE(r.messages.size(), 1);  // the question only
        QCOMPARE(requestsOf(in).size(), 1);
        verifyGivenUp(in, before, reason);
    }

    void cancel_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancelar button") << false;
        QTest::newRow("Esc key") << true;
    }

    // While the archive comes the window shows how to cancel; cancelling
    // ends the download and starts the program again.
    void cancel() {
        QFETCH(bool, escape);
        if (!requireMaria()) return;
        setPublished(QStringLiteral("2.0.0"));
        const Install in = newInstall(QStringLiteral("1.0.0"));
        serveAs(in, QStringLiteral("trickle"));
        const QStringList before = snapshot(in.folder, untouched());

        QStringList seen;  // what the cancel button showed, status by status
        bool asked = false;
        const Run r = runUpdater(in, {platform::dialogs::Yes}, 1500, [&](QWidget* w, const QString& status) {
            auto* button = w->findChild<QPushButton*>(QStringLiteral("btnCancelar"));
            seen.append(status.section(QLatin1Char(' '), 0, 0) + QLatin1Char(':') +
                        (button && button->isVisible() ? button->text() : QString()));
            if (!button || !status.startsWith(QLatin1String("Baixando")) || asked) return;
            asked = true;
            // As the user would, while the download runs.
            QTimer::singleShot(0, w, [w, button, escape] {
                if (escape)
                    QTest::keyClick(w, Qt::Key_Escape);
                else
                    QTest::mouseClick(button, Qt::LeftButton);
            });
        });
        QVERIFY(asked);
        QCOMPARE(seen.first(), QStringLiteral("Conectando:"));
        QVERIFY2(seen.contains(QStringLiteral("Baixando:Cancelar")), qPrintable(seen.join(' ')));
        QCOMPARE(r.messages.size(), 1);  // the question only
        verifyGivenUp(in, before, QStringLiteral("download cancelado pelo usuário"));
    }

    // An archive that cannot be written is given up with the system's reason.
    void archiveCannotBeWritten() {
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable()) QSKIP("/dev/full is not usable here");
        const Install in = newInstall(QString());
        QVERIFY(writeFile(archivePath(in), QByteArray(256 * 1024, 'x')));
        QString why;
        QVERIFY(!updater::downloadToFile(archiveUrl(in), QStringLiteral("/dev/full"), {}, &why));
        QVERIFY2(why.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(why));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rc = 0;
    {
        TestUpdaterDownload t;
        rc = QTest::qExec(&t, argc, argv);
    }
    platform::db::shutdown();
    return rc;
}

#include "tst_updater_download.moc"
