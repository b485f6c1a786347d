#include "Smtp.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstring>
#include <mutex>

namespace mail {

namespace {

bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// A header text, as an encoded word when it is not plain ASCII.
QByteArray headerText(const QString& s) {
    if (isAscii(s)) return s.toLatin1();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

QByteArray mailbox(const QString& name, const QString& address) {
    if (name.isEmpty()) return address.toLatin1();
    QByteArray n = headerText(name);
    if (isAscii(name)) n = "\"" + QByteArray(n).replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
    return n + " <" + address.toLatin1() + ">";
}

QByteArray base64Lines(const QByteArray& data) {
    const QByteArray b = data.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
    return out;
}

QByteArray boundary(const char* tag) {
    return QByteArray("=_veltra_") + tag + "_" +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

QByteArray rfc2822Date(const QDateTime& d) {
    const QLocale c = QLocale::c();
    const int offset = d.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(d, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray domainOf(const QString& address) {
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    QString d = at >= 0 ? address.mid(at + 1) : QSysInfo::machineHostName();
    if (d.isEmpty()) d = QStringLiteral("localhost");
    return d.toLatin1();
}

void ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
};

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(up->data->size() - up->pos);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, up->data->constData() + up->pos, n);
    up->pos += qsizetype(n);
    return n;
}

QByteArray bareAddress(const QString& a) {
    // "Name <x@y>" gives x@y.
    static const QRegularExpression angle(QStringLiteral("<([^>]*)>"));
    auto m = angle.match(a);
    return (m.hasMatch() ? m.captured(1) : a).trimmed().toLatin1();
}

}  // namespace

QStringList splitAddresses(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts))
        out << part.trimmed();
    return out;
}

QByteArray buildMime(const Message& m, QString* error, const QDateTime& date) {
    QByteArray out;
    out += "Date: " + rfc2822Date(date) + "\r\n";
    out += "From: " + mailbox(m.fromName, m.fromAddress) + "\r\n";
    if (!m.replyTo.isEmpty()) out += "Reply-To: " + m.replyTo.toLatin1() + "\r\n";
    if (!m.to.isEmpty()) out += "To: " + m.to.join(QStringLiteral(", ")).toLatin1() + "\r\n";
    if (!m.cc.isEmpty()) out += "Cc: " + m.cc.join(QStringLiteral(", ")).toLatin1() + "\r\n";
    out += "Subject: " + headerText(m.subject) + "\r\n";
    out += "Message-ID: <" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "." +
           QByteArray::number(QRandomGenerator::global()->generate(), 36) + "@" + domainOf(m.fromAddress) +
           ">\r\n";
    if (m.readReceipt) out += "Disposition-Notification-To: " + m.fromAddress.toLatin1() + "\r\n";
    out += "MIME-Version: 1.0\r\n";

    auto textPart = [](const char* type, const QString& body) {
        return QByteArray("Content-Type: ") + type +
               "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(body.toUtf8());
    };
    QByteArray bodyPart;
    if (!m.htmlBody.isEmpty() && !m.textBody.isEmpty()) {
        const QByteArray alt = boundary("alt");
        bodyPart = "Content-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n";
        bodyPart += "--" + alt + "\r\n" + textPart("text/plain", m.textBody);
        bodyPart += "--" + alt + "\r\n" + textPart("text/html", m.htmlBody);
        bodyPart += "--" + alt + "--\r\n";
    } else if (!m.htmlBody.isEmpty()) {
        bodyPart = textPart("text/html", m.htmlBody);
    } else {
        bodyPart = textPart("text/plain", m.textBody);
    }

    if (m.attachments.isEmpty()) return out + bodyPart;

    const QByteArray mixed = boundary("mix");
    out += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    out += "--" + mixed + "\r\n" + bodyPart;
    QMimeDatabase types;
    for (const Attachment& a : m.attachments) {
        QFile f(a.path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Não foi possível ler o anexo %1: %2").arg(a.path, f.errorString());
            return QByteArray();
        }
        const QString name = a.name.isEmpty() ? QFileInfo(a.path).fileName() : a.name;
        const QByteArray encodedName = headerText(name);
        out += "--" + mixed + "\r\n";
        out += "Content-Type: " + types.mimeTypeForFile(a.path).name().toLatin1() + "; name=\"" +
               encodedName + "\"\r\n";
        out += "Content-Disposition: attachment; filename=\"" + encodedName + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(f.readAll());
    }
    out += "--" + mixed + "--\r\n";
    return out;
}

Result send(const Server& server, const Message& message) {
    Result result;
    QString why;
    const QByteArray mime = buildMime(message, &why);
    if (mime.isEmpty()) {
        result.error = why;
        return result;
    }
    QList<QByteArray> rcpt;
    for (const QStringList* list : {&message.to, &message.cc, &message.bcc})
        for (const QString& a : *list)
            if (!a.trimmed().isEmpty()) rcpt << bareAddress(a);
    if (rcpt.isEmpty()) {
        result.error = QStringLiteral("Nenhum destinatário informado");
        return result;
    }
    if (server.host.trimmed().isEmpty()) {
        result.error = QStringLiteral("Servidor SMTP não informado");
        return result;
    }
    ensureCurl();
    const int attempts = std::max(1, server.attempts);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        CURL* curl = curl_easy_init();
        if (!curl) {
            result.error = QStringLiteral("Não foi possível iniciar o cliente SMTP");
            return result;
        }
        char errbuf[CURL_ERROR_SIZE] = {0};
        const QByteArray scheme = server.security == Security::Tls ? "smtps" : "smtp";
        const QByteArray url =
            scheme + "://" + server.host.trimmed().toUtf8() + ":" + QByteArray::number(server.port);
        const QByteArray from = "<" + bareAddress(message.fromAddress) + ">";
        const QByteArray user = server.user.toUtf8();
        const QByteArray password = server.password.toUtf8();
        curl_slist* recipients = nullptr;
        for (const QByteArray& r : rcpt)
            recipients = curl_slist_append(recipients, ("<" + r + ">").constData());
        Upload up{&mime, 0};
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(curl, CURLOPT_READDATA, &up);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(mime.size()));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(server.connectTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(server.totalTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        if (!server.user.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
            if (server.loginAuthentication) curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        }
        switch (server.security) {
            case Security::None:
                curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
                break;
            case Security::StartTlsIfOffered:
                curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
                break;
            case Security::StartTls:
            case Security::Tls:
                curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
                break;
        }
        const CURLcode rc = curl_easy_perform(curl);
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
        if (rc == CURLE_OK) {
            result.ok = true;
            result.error.clear();
            return result;
        }
        result.error = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
    }
    return result;
}

}  // namespace mail
