/*
 * Fetches an update over HTTP or HTTPS with libcurl into a file or a byte array. Each entry point
 * builds a Transfer with the limits and an optional Progress, wraps the destination in a sink and
 * passes both to perform, which runs one easy handle. libcurl calls the write function for each
 * piece of body and onProgress while the transfer runs. Either one stops the transfer by storing a
 * reason in the Transfer and refusing, and perform then reports that reason instead of libcurl's
 * own error.
 */
#include "updater/Download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <deque>

#include "updater/SystemReason.h"

namespace updater {

namespace {

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("o pacote passa do tamanho máximo de %1 bytes").arg(maxBytes);
}

// One transfer under watch: its bounds, the caller's progress and, once it
// was stopped here, why.
struct Transfer {
    const DownloadLimits& limits;
    const Progress* progress = nullptr;
    QElapsedTimer clock;
    // Bytes received at moments of the transfer (milliseconds from its start),
    // a tenth of a second apart at least, reaching one speed window back.
    std::deque<std::pair<qint64, qint64>> samples;
    QString reason;

    // False, with the reason, when a bound is passed or the caller cancels.
    bool check(qint64 received, qint64 total);
};

bool Transfer::check(qint64 received, qint64 total) {
    const qint64 at = clock.elapsed();
    if (at >= qint64(limits.deadlineSeconds) * 1000) {
        reason = QStringLiteral("o download passou do prazo de %1 s").arg(limits.deadlineSeconds);
        return false;
    }
    if (limits.minBytesPerSecond > 0) {
        const qint64 window = qint64(limits.speedWindowSeconds) * 1000;
        // Samples are added at most once per 100 ms, so a 60 s window keeps about 600 of them
        // whatever the callback rate.
        if (samples.empty() || at - samples.back().first >= 100) samples.emplace_back(at, received);
        // The newest sample at least a window old is where the window starts.
        while (samples.size() > 1 && samples[1].first <= at - window) samples.pop_front();
        const auto [since, then] = samples.front();
        // The speed is judged only once a full window has passed. With 1024 bytes/s over 60 s: at
        // 61000 ms, with front sample (1000, 0) and 50000 bytes received, 50000*1000 = 50,000,000
        // is below 1024*60000 = 61,440,000, so the transfer stops. Multiplying both sides avoids a
        // division.
        if (at - since >= window && (received - then) * 1000 < limits.minBytesPerSecond * (at - since)) {
            reason = QStringLiteral("o download ficou abaixo de %1 bytes/s por %2 s")
                         .arg(limits.minBytesPerSecond)
                         .arg(limits.speedWindowSeconds);
            return false;
        }
    }
    if (progress && *progress && !(*progress)(received, total)) {
        reason = QStringLiteral("download cancelado pelo usuário");
        return false;
    }
    return true;
}

// A non-zero return makes libcurl abort the transfer. Only the download counts are used; the
// upload ones are ignored.
int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->check(qint64(now), qint64(total)) ? 0 : 1;
}

struct FileSink {
    Transfer* transfer;
    int fd;
    qint64 written = 0;
};

// A piece that would pass maxBytes is refused before any of it is written, so the file never
// exceeds the maximum. Returning 0 makes libcurl fail with a write error, which perform replaces
// with the reason set here.
size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const qint64 n = qint64(size * count);
    const qint64 max = sink->transfer->limits.maxBytes;
    if (max > 0 && sink->written + n > max) {
        sink->transfer->reason = tooLarge(max);
        return 0;
    }
    // write may take only part of the piece, so the loop resumes where it stopped. An interrupted
    // call is retried, and a write of nothing is reported as a full disk.
    for (qint64 done = 0; done < n;) {
        const ssize_t w = ::write(sink->fd, data + done, size_t(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            sink->transfer->reason =
                QStringLiteral("não foi possível gravar o pacote: ") + systemReason(w < 0 ? errno : ENOSPC);
            return 0;
        }
        done += w;
    }
    sink->written += n;
    return size_t(n);
}

struct MemorySink {
    Transfer* transfer;
    QByteArray* body;
    qint64 max;
};

size_t writeToMemory(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<MemorySink*>(user);
    const qint64 n = qint64(size * count);
    if (sink->body->size() + n > sink->max) {
        sink->transfer->reason = QStringLiteral("a resposta passa de %1 bytes").arg(sink->max);
        return 0;
    }
    sink->body->append(data, n);
    return size_t(n);
}

struct Handle {
    CURL* curl = curl_easy_init();
    ~Handle() {
        if (curl) curl_easy_cleanup(curl);
    }
};

void setCommon(CURL* curl, const QByteArray& url, const DownloadLimits& limits, char* errorBuffer) {
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An HTTP status of 400 or above ends the transfer as an error instead of storing the error
    // page as the body.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    // The deadline is watched with the progress; this only backs it up.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(limits.deadlineSeconds) + 5L);
    // A larger size announced by the server is refused before the body arrives. A body whose size
    // is not announced is still bounded by writeToFile.
    if (limits.maxBytes > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

QString errorText(CURLcode code, const char* buffer) {
    return QString::fromUtf8(buffer[0] ? buffer : curl_easy_strerror(code));
}

// Runs one transfer into the sink under the transfer's watch. False, with
// the reason, when it fails or was stopped.
bool perform(const QString& url, curl_write_callback write, void* sink, Transfer& transfer, QString* error) {
    Handle h;
    if (!h.curl) {
        if (error) *error = QStringLiteral("libcurl indisponível");
        return false;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray u = url.toUtf8();
    setCommon(h.curl, u, transfer.limits, errorBuffer);
    curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, sink);
    curl_easy_setopt(h.curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h.curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h.curl, CURLOPT_XFERINFODATA, &transfer);
    transfer.clock.start();
    const CURLcode rc = curl_easy_perform(h.curl);
    if (rc == CURLE_OK) return true;
    if (error) {
        // A reason stored by a callback wins, since libcurl then reports only an abort or a write
        // error.
        if (!transfer.reason.isEmpty())
            *error = transfer.reason;
        else if (rc == CURLE_FILESIZE_EXCEEDED)
            *error = tooLarge(transfer.limits.maxBytes);
        else
            *error = errorText(rc, errorBuffer);
    }
    return false;
}

}  // namespace

bool downloadToFile(const QString& url, const QString& path, const Progress& progress, QString* error,
                    const DownloadLimits& limits) {
    // The file is created readable only by its owner, emptied if it exists, and not passed to
    // child processes. It is left in place on failure.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = QStringLiteral("não foi possível criar o pacote: ") + systemReason(errno);
        return false;
    }
    Transfer transfer{limits, &progress, {}, {}, {}};
    FileSink sink{&transfer, fd};
    bool ok = perform(url, writeToFile, &sink, transfer, error);
    // The file is closed in every case. A close failure replaces the result only when the transfer
    // succeeded, so an earlier reason is kept.
    if (::close(fd) != 0 && ok) {
        if (error) *error = QStringLiteral("não foi possível gravar o pacote: ") + systemReason(errno);
        ok = false;
    }
    return ok;
}

bool downloadToMemory(const QString& url, qint64 maxBytes, QByteArray* body, QString* error,
                      const DownloadLimits& limits) {
    // Cleared first, so on failure the body holds only what arrived before the stop.
    body->clear();
    Transfer transfer{limits, nullptr, {}, {}, {}};
    MemorySink sink{&transfer, body, maxBytes};
    return perform(url, writeToMemory, &sink, transfer, error);
}

}  // namespace updater
