#pragma once
// The updater's only window. One second after it is shown it runs the update
// once: closes the main program, compares the versions, on the user's Yes
// downloads, verifies and unpacks the update, then starts the main program
// again and closes. While the archive downloads, a "Cancelar" button (or the
// Esc key) gives the download up; the main program then starts as it was.

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace updater {

struct UpdaterOptions {
    QString programFolder;                                 // the updater's folder
    QString mainProgram = QStringLiteral("VELTRANOSIUM");  // file name of the main program there
    int closeGraceMs = 5000;                               // SIGTERM to SIGKILL
    int startDelayMs = 1000;
};

class UpdaterWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdaterWindow(const UpdaterOptions& options, QWidget* parent = nullptr);

    QLabel* statusLine() const { return status_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    // Every text shown in the status line, in order.
    void statusShown(const QString& text);
    // The run is over and the main program was started (when it exists).
    void finished();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void runOnce();
    bool runSteps();  // the steps that may fail; false ends them at once
    void showStatus(const QString& text);
    // False once the user cancelled the download.
    bool showProgress(qint64 received, qint64 total);
    void cleanUp();
    void startMainProgram();
    void trace(const QString& text);
    QString programFile(const QString& name) const;

    UpdaterOptions options_;
    QTimer timer_;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;  // shown while the archive downloads
    bool cancelled_ = false;
    bool shownOnce_ = false;
};

// The status line during a download: "Baixando ... 1,234 MBs Download em ... 45%"
// (no percentage when the size is unknown).
QString downloadStatus(qint64 received, qint64 total);

}  // namespace updater
