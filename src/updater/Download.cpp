#include "updater/Download.h"

#include <curl/curl.h>
#include <QFile>

namespace updater {

namespace {

struct FileSink {
    QFile* file;
    bool failed = false;
};

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const qint64 n = qint64(size * count);
    if (sink->file->write(data, n) != n) {
        sink->failed = true;
        return 0;
    }
    return size_t(n);
}

struct MemorySink {
    QByteArray* body;
    qint64 max;
};

size_t writeToMemory(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<MemorySink*>(user);
    const qint64 n = qint64(size * count);
    if (sink->body->size() + n > sink->max) return 0;
    sink->body->append(data, n);
    return size_t(n);
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    const auto* progress = static_cast<const Progress*>(user);
    if (*progress) (*progress)(qint64(now), qint64(total));
    return 0;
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
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

QString errorText(CURLcode code, const char* buffer) {
    return QString::fromUtf8(buffer[0] ? buffer : curl_easy_strerror(code));
}

// Runs one transfer into the sink, reporting progress when asked to. False,
// with libcurl's reason, when the transfer fails.
bool perform(const QString& url, curl_write_callback write, void* sink, const Progress* progress,
             const DownloadLimits& limits, QString* error) {
    Handle h;
    if (!h.curl) {
        if (error) *error = QStringLiteral("libcurl indisponível");
        return false;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray u = url.toUtf8();
    setCommon(h.curl, u, limits, errorBuffer);
    curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, sink);
    if (progress) {
        curl_easy_setopt(h.curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h.curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h.curl, CURLOPT_XFERINFODATA, progress);
    }
    const CURLcode rc = curl_easy_perform(h.curl);
    if (rc == CURLE_OK) return true;
    if (error) *error = errorText(rc, errorBuffer);
    return false;
}

}  // namespace

bool downloadToFile(const QString& url, const QString& path, const Progress& progress, QString* error,
                    const DownloadLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = file.errorString();
        return false;
    }
    FileSink sink{&file};
    const bool transferred = perform(url, writeToFile, &sink, &progress, limits, error);
    const bool flushed = file.flush();
    file.close();
    if (sink.failed || (transferred && !flushed)) {
        if (error) *error = file.errorString();
        return false;
    }
    return transferred;
}

bool downloadToMemory(const QString& url, qint64 maxBytes, QByteArray* body, QString* error,
                      const DownloadLimits& limits) {
    body->clear();
    MemorySink sink{body, maxBytes};
    return perform(url, writeToMemory, &sink, nullptr, limits, error);
}

}  // namespace updater
