#include "platform/mail/Smtp.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform::mail {

namespace {

bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// A name, as one encoded word when it is not plain ASCII.
QByteArray headerText(const QString& s) {
    if (isAscii(s)) return s.toLatin1();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

// A subject or display name outside ASCII as encoded words (UTF-8, base64),
// each within the 75 characters the standard allows, folded onto lines of
// their own. Characters are never split between two words.
QByteArray encodedWords(const QString& s) {
    if (isAscii(s)) return s.toLatin1();
    constexpr qsizetype kMaxBytes = 45;  // 60 base64 characters, 72 with the markers
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < s.size(); ++i) {
        qsizetype n = (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        const QByteArray bytes = s.mid(i, n).toUtf8();
        i += n - 1;
        if (chunk.size() + bytes.size() > kMaxBytes) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty()) words << chunk;
    QByteArray out;
    for (const QByteArray& w : words) {
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

struct MailAddress {
    QString name;
    QString address;
};

// "Name <x@y>", "\"Name\" <x@y>" or a bare "x@y".
MailAddress parseAddress(const QString& text) {
    const QString t = text.trimmed();
    MailAddress a;
    const qsizetype open = t.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && t.endsWith(QLatin1Char('>'))) {
        a.address = t.mid(open + 1, t.size() - open - 2).trimmed();
        QString name = t.left(open).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
            name = name.mid(1, name.size() - 2);
            name.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            name.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        }
        a.name = name;
    } else {
        a.address = t;
    }
    return a;
}

// An address as it travels: ASCII, the domain in its ASCII form. nullopt
// when it cannot travel (error set).
std::optional<QByteArray> addressBytes(const QString& address, QString* error) {
    const QString a = address.trimmed();
    auto refuse = [&]() -> std::optional<QByteArray> {
        if (error) *error = QStringLiteral("Endereço de e-mail inválido: %1").arg(a);
        return std::nullopt;
    };
    for (QChar c : a)
        if (c.isSpace() || c.unicode() < 0x20 || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return refuse();
    const qsizetype at = a.lastIndexOf(QLatin1Char('@'));
    const QString local = at >= 0 ? a.left(at) : a;
    const QString domain = at >= 0 ? a.mid(at + 1) : QString();
    if (!isAscii(local)) return refuse();
    QByteArray d = domain.toLatin1();
    if (!isAscii(domain)) {
        d = QUrl::toAce(domain);
        if (d.isEmpty()) return refuse();
    }
    return at >= 0 ? local.toLatin1() + "@" + d : local.toLatin1();
}

std::optional<QByteArray> mailbox(const QString& name, const QString& address, QString* error) {
    const std::optional<QByteArray> addr = addressBytes(address, error);
    if (!addr) return std::nullopt;
    if (name.isEmpty()) return *addr;
    // A name outside ASCII as one encoded word: readers join the words of a
    // name with blanks, so it is never split.
    QByteArray n = headerText(name);
    if (isAscii(name)) n = "\"" + QByteArray(n).replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
    return n + " <" + *addr + ">";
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

QByteArray domainOf(const QByteArray& address) {
    const qsizetype at = address.indexOf('@');
    QByteArray d = at >= 0 ? address.mid(at + 1) : QUrl::toAce(QSysInfo::machineHostName());
    if (d.isEmpty()) d = "localhost";
    return d;
}

void ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
    const Progress* progress = nullptr;
};

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(up->data->size() - up->pos);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, up->data->constData() + up->pos, n);
    up->pos += qsizetype(n);
    if (up->progress && *up->progress) (*up->progress)(up->pos, up->data->size());
    return n;
}

}  // namespace

QStringList splitAddresses(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts))
        out << part.trimmed();
    return out;
}

QByteArray buildMime(const Message& m, QString* error, const QDateTime& date) {
    // A line break in a header value would start a header of its own.
    QStringList values{m.fromAddress, m.fromName, m.replyTo, m.subject};
    values += m.to;
    values += m.cc;
    values += m.bcc;
    for (const Attachment& a : m.attachments) values << a.name;
    for (const QString& v : values) {
        if (hasLineBreak(v)) {
            if (error)
                *error = QStringLiteral("Valor de cabeçalho do e-mail com quebra de linha recusado: %1")
                             .arg(v.simplified());
            return QByteArray();
        }
    }
    QString why;
    auto list = [&why](const QStringList& addresses, QByteArray* out) {
        for (const QString& text : addresses) {
            if (text.trimmed().isEmpty()) continue;
            const MailAddress a = parseAddress(text);
            const std::optional<QByteArray> box = mailbox(a.name, a.address, &why);
            if (!box) return false;
            if (!out->isEmpty()) *out += ", ";
            *out += *box;
        }
        return true;
    };
    const std::optional<QByteArray> fromAddress = addressBytes(m.fromAddress, &why);
    const std::optional<QByteArray> from = mailbox(m.fromName, m.fromAddress, &why);
    QByteArray replyTo, to, cc, bcc;
    bool ok = fromAddress && from && list(m.to, &to) && list(m.cc, &cc) && list(m.bcc, &bcc) &&
              list({m.replyTo}, &replyTo);
    if (!ok) {
        if (error) *error = why;
        return QByteArray();
    }

    QByteArray out;
    out += "Date: " + rfc2822Date(date) + "\r\n";
    out += "From: " + *from + "\r\n";
    if (!replyTo.isEmpty()) out += "Reply-To: " + replyTo + "\r\n";
    if (!to.isEmpty()) out += "To: " + to + "\r\n";
    if (!cc.isEmpty()) out += "Cc: " + cc + "\r\n";
    out += "Subject: " + encodedWords(m.subject) + "\r\n";
    out += "Message-ID: <" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "." +
           QByteArray::number(QRandomGenerator::global()->generate(), 36) + "@" + domainOf(*fromAddress) +
           ">\r\n";
    if (m.readReceipt) out += "Disposition-Notification-To: " + *fromAddress + "\r\n";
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

Result send(const Server& server, const Message& message, const Progress& progress) {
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
            if (!a.trimmed().isEmpty())
                rcpt << addressBytes(parseAddress(a).address, nullptr).value_or(QByteArray());
    if (rcpt.isEmpty()) {
        result.error = QStringLiteral("Nenhum destinatário informado");
        return result;
    }
    if (server.host.trimmed().isEmpty()) {
        result.error = QStringLiteral("Servidor SMTP não informado");
        return result;
    }
    // A password travels only inside TLS unless plain authentication is allowed.
    const bool guardPassword = !server.password.isEmpty() && !server.allowPlainAuthentication;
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
        const QByteArray from = "<" + addressBytes(message.fromAddress, nullptr).value_or(QByteArray()) + ">";
        const QByteArray user = server.user.toUtf8();
        const QByteArray password = server.password.toUtf8();
        const QByteArray caFile = QFile::encodeName(server.caFile);
        curl_slist* recipients = nullptr;
        for (const QByteArray& r : rcpt)
            recipients = curl_slist_append(recipients, ("<" + r + ">").constData());
        Upload up{&mime, 0, &progress};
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
        if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        switch (server.security) {
            case Security::None:
                curl_easy_setopt(curl, CURLOPT_USE_SSL,
                                 long(guardPassword ? CURLUSESSL_ALL : CURLUSESSL_NONE));
                break;
            case Security::StartTlsIfOffered:
                curl_easy_setopt(curl, CURLOPT_USE_SSL,
                                 long(guardPassword ? CURLUSESSL_ALL : CURLUSESSL_TRY));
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
        if (rc == CURLE_USE_SSL_FAILED) {
            // Nothing was sent: the server was left before any authentication.
            result.error = QStringLiteral(
                "O servidor SMTP não oferece conexão segura (STARTTLS, ou TLS na porta 465); "
                "a senha não foi enviada");
            return result;
        }
        result.error = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
    }
    return result;
}

}  // namespace platform::mail
