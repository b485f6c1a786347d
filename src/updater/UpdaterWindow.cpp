/*
 * Runs the whole update on the GUI thread from a single-shot timer that the first show starts, so
 * the window can paint before the run blocks. runOnce removes leftover files, runs runSteps,
 * removes them again, starts the main program and closes, then emits finished. runSteps is a chain
 * of early returns: close the running program, compare the local and published version numbers,
 * ask the user, download the archive, fetch its signature, verify, then unpack. Because the run
 * blocks the event loop, showStatus pumps events itself. It lets user input through only while the
 * cancel button is visible, and that is how a Cancel click reaches showProgress's return value.
 */
#include "updater/UpdaterWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Widgets.h"
#include "updater/ArchiveInstaller.h"
#include "updater/Download.h"
#include "updater/ProcessCloser.h"
#include "updater/UpdaterSettings.h"
#include "updater/UpdaterTrace.h"
#include "updater/VersionCheck.h"

namespace updater {

namespace {

// Downloaded into the program folder; cleanUp removes it before and after every run.
const QString kArchive = QStringLiteral("Veltrapak.zip");
// Only ever removed: cleanUp deletes it whenever it exists.
const QString kOldSettings = QStringLiteral("VeltraverFTP.ini");
// Appended to the update server; with ".sig" added it also names the signature download.
const QString kArchivePath = QStringLiteral("/oplem/Veltrapak.zip");
// The executavel value whose published version is compared with the local one.
const QString kPublishedName = QStringLiteral("VELTRANOSIUM");

// Bold label with a pixel-sized font and a transparent background, so the gradient drawn by
// paintEvent shows through behind the text.
QLabel* label(QWidget* parent, const char* name, const QString& text, const char* colour, int pixels,
              Qt::Alignment alignment) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(pixels);
    l->setFont(f);
    l->setAlignment(alignment);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(colour)));
    return l;
}

}  // namespace

// Uses the system locale, so a comma-decimal locale with 1,572,864 of 3,145,728 bytes gives
// "Baixando ... 1,500 MBs Download em ... 50%".
QString downloadStatus(qint64 received, qint64 total) {
    // The figure is in megabytes (bytes divided by 1024 twice), and so says its label.
    QString text = QStringLiteral("Baixando ... ") +
                   QLocale::system().toString(double(received) / (1024.0 * 1024.0), 'f', 3) +
                   QStringLiteral(" MBs");
    // A zero or negative total (size unknown) skips the percentage, which also avoids dividing by
    // zero.
    if (total > 0)
        text += QStringLiteral(" Download em ... ") + QString::number(received * 100 / total) + '%';
    return text;
}

// Only builds the widgets and arms the timer; nothing runs until showEvent starts it.
UpdaterWindow::UpdaterWindow(const UpdaterOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), options_(options) {
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("VeltraRenovax"));
    setFixedSize(501, 319);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(24, 40, 24, 12);
    top->setSpacing(4);
    top->addWidget(label(this, "Label1", QStringLiteral("QUENTARO"), "white", 27, Qt::AlignLeft));
    top->addWidget(label(this, "sistema", QStringLiteral("VELTRANOSIUM"), "white", 27, Qt::AlignRight));
    top->addWidget(label(this, "descr_sistema", QStringLiteral("Mardevolo"), "silver", 13, Qt::AlignRight));
    top->addStretch(1);
    status_ = label(this, "LBLStatus", QString(), "silver", 13, Qt::AlignHCenter | Qt::AlignVCenter);
    top->addWidget(status_);
    cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel_->setObjectName(QStringLiteral("btnCancelar"));
    cancel_->setToolTip(QStringLiteral("Cancela o download (Esc)"));
    cancel_->setShortcut(Qt::Key_Escape);
    cancel_->setCursor(Qt::PointingHandCursor);
    cancel_->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: 1px solid silver; padding: 3px 18px; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 40); }"));
    // Hidden until the download starts; its visibility also decides whether showStatus lets user
    // input through.
    cancel_->hide();
    // The click only sets the flag; the running download learns of it at its next progress
    // callback through showProgress.
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    top->addWidget(cancel_, 0, Qt::AlignHCenter);
    layout->addLayout(top, 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    // As wide as the window, so the bar spans the whole bottom edge.
    progress_->setFixedSize(501, 17);
    progress_->setTextVisible(false);
    // A placeholder range; showProgress replaces it with one counted in kilobytes.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setStyleSheet(QStringLiteral(
        "QProgressBar { background: #1F1225; border: none; } QProgressBar::chunk { background: #FFA766; }"));
    layout->addWidget(progress_);

    timer_.setSingleShot(true);
    timer_.setInterval(options_.startDelayMs);
    connect(&timer_, &QTimer::timeout, this, &UpdaterWindow::runOnce);
}

// shownOnce_ keeps a second show from starting a second run; centring waits for the fixed size to
// be set.
void UpdaterWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    platform::dialogs::centreOnScreen(this);
    timer_.start();
}

// Six translucent circles around a point below the bottom-right corner, radii 260 down to 80 and
// alpha 18 up to 48, drawn largest first so the smaller, more opaque ones layer on top.
void UpdaterWindow::paintEvent(QPaintEvent*) {
    // The background picture, drawn to the window's size.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0.0, QColor(0x12, 0x1B, 0x3A));
    sky.setColorAt(0.6, QColor(0x25, 0x12, 0x4F));
    sky.setColorAt(1.0, QColor(0x1F, 0x12, 0x25));
    p.fillRect(rect(), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        QColor c(0x66, 0xA7, 0xFF, 18 + 6 * i);
        p.setBrush(c);
        const int r = 260 - 36 * i;
        p.drawEllipse(QPoint(width() - 40, height() + 20), r, r);
    }
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // The separator line under the title labels.
    p.drawLine(24, 112, width() - 24, 112);
}

void UpdaterWindow::showStatus(const QString& text) {
    status_->setText(text);
    emit statusShown(text);
    // The window goes on painting while the run blocks the timer event; while
    // the archive downloads it also takes the user's cancel.
    QCoreApplication::processEvents(cancel_->isVisibleTo(this) ? QEventLoop::AllEvents
                                                               : QEventLoop::ExcludeUserInputEvents);
}

// A total of 10,485,760 bytes gives a range of 0 to 10240, and 5,242,880 received gives 5120. A
// total under 1024 or unknown gives 0 to 0. qMin keeps received from passing the maximum.
bool UpdaterWindow::showProgress(qint64 received, qint64 total) {
    // The bar counts kilobytes, so that any archive size fits its range.
    const int max = int(qMin<qint64>(total / 1024, std::numeric_limits<int>::max()));
    if (progress_->maximum() != max) progress_->setRange(0, max);
    progress_->setValue(int(qMin<qint64>(received / 1024, max)));
    showStatus(downloadStatus(received, total));
    return !cancelled_;
}

QString UpdaterWindow::programFile(const QString& name) const {
    return QDir(options_.programFolder).filePath(name);
}

// WriteTrace's result is ignored; the run goes on whether or not the line was written.
void UpdaterWindow::trace(const QString& text) {
    WriteTrace(options_.programFolder, text);
}

// Removal failures are ignored; the same names are removed again at the next run's start.
void UpdaterWindow::cleanUp() {
    for (const QString& name : {kArchive, kOldSettings})
        if (QFile::exists(programFile(name))) QFile::remove(programFile(name));
}

// runSteps' result is ignored, so the main program is started whether the update succeeded, was
// declined or failed.
void UpdaterWindow::runOnce() {
    timer_.stop();
    // Clears a leftover archive from an earlier run before a new one can be written.
    cleanUp();
    showStatus(QStringLiteral("Conectando ao servidor..."));
    runSteps();
    cleanUp();
    startMainProgram();
    close();
    // main quits the application on this signal through a queued connection, so quitting happens
    // after this slot returns.
    emit finished();
}

// Closes the main program first, before the version is read and before the folder is unpacked
// into.
bool UpdaterWindow::runSteps() {
    closeProcesses(programFile(options_.mainProgram), options_.closeGraceMs);

    // A missing program file reads as "0", so any positive published version offers an update.
    const qint64 local = versionNumber(localVersion(programFile(options_.mainProgram)));
    const Settings settings = loadSettings(options_.programFolder);
    const PublishedVersion published = readPublishedVersion(settings, kPublishedName);
    // A failed connection traces two lines: the reason, then host, database, client library,
    // protocol, user and port. The password is not included.
    if (!published.connected) {
        trace(QStringLiteral("Erro ao tentar conectar no banco de dados! ") + published.error);
        trace(QStringList{settings.host, settings.database, published.clientLibrary, settings.protocol,
                          settings.user, QString::number(settings.port)}
                  .join(QLatin1Char(' ')));
        return false;
    }
    // Connected, but the query failed.
    if (!published.error.isEmpty()) {
        trace(QStringLiteral("Erro ao ler a versão publicada: ") + published.error);
        return false;
    }
    // Compares the numbers with dots removed: local "1.2.3" gives 123 and published "1.2.10" gives
    // 1210, so the update is offered. A published "0" (no row) never is unless the local number is
    // negative.
    if (local >= versionNumber(published.version)) return true;

    // Any answer but Yes counts as success, and the main program starts unchanged.
    if (platform::dialogs::message(QStringLiteral("Existe uma nova versão. Deseja atualizar ?"),
                                   QStringLiteral("VeltraRenovax"), platform::dialogs::Icon::Question,
                                   platform::dialogs::Yes | platform::dialogs::No, platform::dialogs::Yes,
                                   this) != platform::dialogs::Yes)
        return true;

    const QString archive = programFile(kArchive);
    // Every failure after the user's Yes goes through here: the partial archive is removed, the
    // bar is reset and the reason is traced.
    auto failed = [&](const QString& why) {
        QFile::remove(archive);
        progress_->setValue(0);
        trace(QStringLiteral("Atualização não aplicada: ") + why);
        return false;
    };
    // Trailing slashes are stripped so joining with kArchivePath gives one slash; a server of only
    // slashes becomes empty and fails.
    QString server = settings.updateServer;
    while (server.endsWith(QLatin1Char('/'))) server.chop(1);
    if (server.isEmpty()) return failed(QStringLiteral("servidor de atualização não configurado"));

    QString why;
    // Reset before each download. Showing the button makes showStatus let the click and Esc
    // through.
    cancelled_ = false;
    cancel_->show();
    showStatus(downloadStatus(0, 0));
    const bool downloaded = downloadToFile(
        server + kArchivePath, archive,
        [this](qint64 received, qint64 total) { return showProgress(received, total); }, &why,
        settings.download);
    // Hidden again before any failure return, so later status updates exclude user input.
    cancel_->hide();
    progress_->setValue(0);
    if (!downloaded) return failed(why);
    showStatus(QStringLiteral("Download Finalizado ..."));

    QByteArray signature;
    // The signature is fetched and checked before extraction, so an archive that fails
    // verification is removed by failed and never unpacked.
    if (!downloadToMemory(server + kArchivePath + QStringLiteral(".sig"), 1024, &signature, &why,
                          settings.download))
        return failed(QStringLiteral("assinatura: ") + why);
    if (!verifySignature(archive, signature, settings.publicKey, &why)) return failed(why);
    if (!extractArchive(archive, options_.programFolder, &why, settings.unpack)) return failed(why);

    platform::dialogs::information(QStringLiteral("Sistema Atualizado! !"), QString(), this);
    return true;
}

// Detached, so the main program outlives the updater. It gets the folder (native separators) as
// its argument and as its working directory. A missing file is skipped without a message.
void UpdaterWindow::startMainProgram() {
    const QString program = programFile(options_.mainProgram);
    if (!QFile::exists(program)) return;
    QProcess::startDetached(program, {QDir::toNativeSeparators(options_.programFolder)},
                            options_.programFolder);
}

}  // namespace updater
