#pragma once
// HTTP downloads of the update (libcurl).

#include <QByteArray>
#include <QString>
#include <functional>

namespace updater {

inline constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0";

// received so far, expected total (0 when the server announced none).
using Progress = std::function<void(qint64 received, qint64 total)>;

struct DownloadLimits {
    long connectTimeoutSeconds = 15;
    // A transfer slower than 1 byte per second for this long is given up.
    long stallSeconds = 30;
};

// GETs url into the file path (created or replaced). False with the reason in
// error when the server cannot be reached, answers with an error status or
// the file cannot be written; the file may then hold part of the body.
bool downloadToFile(const QString& url, const QString& path, const Progress& progress, QString* error,
                    const DownloadLimits& limits = {});

// GETs a small body (at most maxBytes) into memory.
bool downloadToMemory(const QString& url, qint64 maxBytes, QByteArray* body, QString* error,
                      const DownloadLimits& limits = {});

}  // namespace updater
