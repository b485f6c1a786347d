#pragma once
// HTTP downloads of the update (libcurl).

#include <QByteArray>
#include <QString>
#include <functional>

namespace updater {

inline constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0";

// Received so far, expected total (0 when the server announced none). It is
// called while the transfer runs, also while nothing arrives (about once a
// second); returning false cancels the transfer.
using Progress = std::function<bool(qint64 received, qint64 total)>;

// Bounds of one transfer: it never runs longer than the deadline, gives up
// when the average speed over the last window stays below the minimum, and
// refuses a body larger than the maximum before writing past it.
struct DownloadLimits {
    long connectTimeoutSeconds = 15;
    qint64 maxBytes = qint64(1024) * 1024 * 1024;  // 0: no maximum
    qint64 minBytesPerSecond = 1024;               // 0: no minimum speed
    int speedWindowSeconds = 60;
    int deadlineSeconds = 1800;
};

// GETs url into the file path (created or replaced). False with the reason in
// error when the server cannot be reached, answers with an error status, a
// bound is passed, progress cancels or the file cannot be written; the file
// may then hold part of the body.
bool downloadToFile(const QString& url, const QString& path, const Progress& progress, QString* error,
                    const DownloadLimits& limits = {});

// GETs a small body (at most maxBytes) into memory.
bool downloadToMemory(const QString& url, qint64 maxBytes, QByteArray* body, QString* error,
                      const DownloadLimits& limits = {});

}  // namespace updater
