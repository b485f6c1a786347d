#include "platform/mail/Smtp.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <cctype>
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

// Printable ASCII that a reader takes as it stands: no control character,
// nothing that looks like the start of an encoded word.
bool isPlainText(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) return false;
    return !s.contains(QLatin1String("=?"));
}

// A word that may stand unquoted in a display name (an RFC 5322 atom).
bool isAtom(const QString& s) {
    static const QLatin1String specials("!#$%&'*+-/=?^_`{|}~");
    if (s.isEmpty() || !isPlainText(s)) return false;
    for (QChar c : s)
        if (!c.isLetterOrNumber() && !specials.contains(c)) return false;
    return true;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// The text's characters (a surrogate pair is one), each as UTF-8.
QList<QByteArray> utf8Characters(const QString& s) {
    QList<QByteArray> out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype n = (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        out << s.mid(i, n).toUtf8();
        i += n - 1;
    }
    return out;
}

constexpr qsizetype kLineLimit = 78;     // the line length the standard recommends
constexpr qsizetype kMaxWord = 75;       // the longest encoded word the standard allows
constexpr qsizetype kMaxWordBytes = 45;  // 60 base64 characters, 72 with the markers
constexpr qsizetype kWordMarkers = 12;   // "=?UTF-8?B?" and "?="

// One header as it travels: its words folded onto continuation lines so that
// lines stay within 78 columns where the words allow, never inside a word.
class Header {
public:
    explicit Header(const QByteArray& name) : text_(name + ":"), column_(name.size() + 1) {}

    // A word after a blank, or at the start of a new line when this one is full.
    void word(const QByteArray& w) {
        if (wordsOnLine_ > 0 && column_ + 1 + w.size() > kLineLimit)
            newLine();
        else
            blank();
        put(w);
    }
    // A word at the start of a line of its own.
    void wordOnNewLine(const QByteArray& w) {
        if (wordsOnLine_ > 0) newLine();
        put(w);
    }
    // Text joined to the word before it.
    void glue(const QByteArray& s) { put(s); }

    // Text as encoded words (UTF-8, base64), each within 75 characters and
    // sized to the room left on its line, keeping `reserve` columns free at
    // the end of each line. A character is never split between two words.
    // The first word follows a blank unless glueFirst.
    void encodedWords(const QString& s, bool glueFirst = false, qsizetype reserve = 0) {
        const QList<QByteArray> chars = utf8Characters(s);
        bool glued = glueFirst;
        for (qsizetype i = 0; i < chars.size();) {
            qsizetype room = kLineLimit - reserve - column_ - (glued ? 0 : 1);
            qsizetype rest = 0;
            for (qsizetype k = i; k < chars.size() && rest <= kMaxWordBytes; ++k) rest += chars[k].size();
            // What is left goes to a new line when it would fit in one word there but not here.
            const bool fitsWhole = rest <= kMaxWordBytes;
            const bool fitsHere = (std::min(room, kMaxWord) - kWordMarkers) / 4 * 3 >= rest;
            if (!glued && wordsOnLine_ > 0 && (room < kWordMarkers + 8 || (fitsWhole && !fitsHere))) {
                newLine();
                glued = true;
                room = kLineLimit - reserve - column_;
            }
            const qsizetype maxBytes =
                std::clamp((std::min(room, kMaxWord) - kWordMarkers) / 4 * 3, qsizetype(6), kMaxWordBytes);
            QByteArray bytes;
            while (i < chars.size() && (bytes.isEmpty() || bytes.size() + chars[i].size() <= maxBytes))
                bytes += chars[i++];
            if (!glued) blank();
            put("=?UTF-8?B?" + bytes.toBase64() + "?=");
            glued = false;
        }
    }

    // Unstructured text (a subject): plain ASCII as it stands, folded at its
    // own blanks; anything else as encoded words.
    void text(const QString& s) {
        if (!isPlainText(s)) {
            encodedWords(s);
            return;
        }
        // Folding puts a line break before a blank; unfolding takes it away again.
        for (const QString& w : s.split(QLatin1Char(' '))) word(w.toLatin1());
    }

    // A display name: plain ASCII in quotes; otherwise its plain words as
    // they stand and each run of other words as encoded words. Readers keep
    // the blank between a plain word and an encoded word, and some also keep
    // the one between two encoded words: a run splits into several words
    // only when it does not fit in one.
    void displayName(const QString& name) {
        if (isPlainText(name)) {
            QByteArray q = name.toLatin1();
            word("\"" + q.replace("\\", "\\\\").replace("\"", "\\\"") + "\"");
            return;
        }
        const QStringList words = name.split(QLatin1Char(' '));
        for (qsizetype i = 0; i < words.size();) {
            if (isAtom(words[i])) {
                word(words[i++].toLatin1());
                continue;
            }
            QString run = words[i++];
            while (i < words.size() && !isAtom(words[i])) run += QLatin1Char(' ') + words[i++];
            encodedWords(run);
        }
    }

    QByteArray line() const { return text_ + "\r\n"; }

private:
    void newLine() {
        text_ += "\r\n ";
        column_ = 1;
        wordsOnLine_ = 0;
    }
    void blank() {
        text_ += ' ';
        ++column_;
    }
    void put(const QByteArray& s) {
        text_ += s;
        column_ += s.size();
        ++wordsOnLine_;
    }

    QByteArray text_;
    qsizetype column_ = 0;
    int wordsOnLine_ = 0;
};

// An attachment's name as a MIME parameter: plain ASCII quoted; otherwise
// encoded words inside the quotes, as older readers expect (Content-Type's
// name).
void nameParameter(Header& h, const QByteArray& parameter, const QString& name) {
    if (isPlainText(name)) {
        QByteArray q = name.toLatin1();
        h.word(parameter + "=\"" + q.replace("\\", "\\\\").replace("\"", "\\\"") + "\"");
        return;
    }
    h.wordOnNewLine(parameter + "=\"");
    h.encodedWords(name, true, 1);
    h.glue("\"");
}

// An attachment's name outside plain ASCII as RFC 2231 writes it
// (filename*=UTF-8''%C3%A7...), in numbered sections (filename*0*=,
// filename*1*=, ...) one to a line when it is long. A character is never
// split between two sections.
void extendedParameter(Header& h, const QByteArray& parameter, const QString& name) {
    static const QByteArray unsafe("*'%()<>@,;:\\\"/[]?=");
    QList<QByteArray> pieces;
    for (const QByteArray& c : utf8Characters(name)) {
        QByteArray piece;
        for (char b : c) {
            const uchar u = uchar(b);
            if (u > 0x20 && u < 0x7f && !unsafe.contains(b))
                piece += b;
            else
                piece += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        }
        pieces << piece;
    }
    const QByteArray whole = parameter + "*=UTF-8''" + pieces.join();
    if (whole.size() <= kLineLimit - 1) {
        h.word(whole);
        return;
    }
    QList<QByteArray> sections;
    QByteArray section;
    auto head = [&](qsizetype n) {
        return parameter + "*" + QByteArray::number(n) + "*=" + (n == 0 ? "UTF-8''" : "");
    };
    for (const QByteArray& piece : pieces) {
        // Each section on a line of its own: a blank before it, a semicolon after it.
        if (!section.isEmpty() &&
            head(sections.size()).size() + section.size() + piece.size() > kLineLimit - 2) {
            sections << section;
            section.clear();
        }
        section += piece;
    }
    sections << section;
    for (qsizetype n = 0; n < sections.size(); ++n)
        h.word(head(n) + sections[n] + (n + 1 < sections.size() ? ";" : ""));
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
    const QByteArray* data = nullptr;
    qsizetype pos = 0;
    const Progress* progress = nullptr;
    qint64 stallMs = 0;
    curl_off_t moved = -1;  // bytes sent and received when last looked at
    QElapsedTimer still;    // since they last changed
    bool stalled = false;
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

// Ends the transfer once the message has stood still for stallMs: nothing
// sent or received since (the server stopped reading, or does not answer
// it). Its clock starts with the message itself; until then the connect
// time-out and the wait for each answer apply. libcurl calls this about once
// a second while nothing moves.
int watchStall(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* up = static_cast<Upload*>(user);
    if (up->stallMs <= 0 || up->pos == 0) return 0;
    if (sent + received != up->moved || !up->still.isValid()) {
        up->moved = sent + received;
        up->still.start();
        return 0;
    }
    if (up->still.elapsed() < up->stallMs) return 0;
    up->stalled = true;
    return 1;
}

// The connection's send buffer kept small (Linux doubles this): what the
// progress reports as sent is then close to what has left, and the server's
// answer after the message comes soon after the last byte was handed over
// even on a slow line, so that the time-outs need not allow for megabytes
// still waiting in the buffer.
int smallSendBuffer(void*, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
        const int bytes = 256 * 1024;
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    }
    return CURL_SOCKOPT_OK;
}

// The SMTP dialogue as libcurl reports it (its debug callback): which
// command was sent last, the server's last complete answer, and what the
// greeting and EHLO said. Credentials never enter it: of a command only the
// verb is kept (and a recipient's address); the lines that carry a login
// after AUTH are not commands and leave nothing.
struct Dialogue {
    QByteArray command;    // "EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"; empty before any
    QByteArray recipient;  // the address of the last RCPT
    QList<QByteArray> pending;  // lines of an answer not yet complete
    QByteArray reply;           // the last complete answer, its lines joined with " / "
    int code = 0;               // its code
    int replies = 0;            // complete answers received
    bool inMessage = false;     // DATA was answered 354: the next answer is the message's
    bool messageAnswered = false;
    qint64 sizeLimit = 0;   // EHLO SIZE
    bool ehlo = false;      // the answer being read is EHLO's
    QByteArray foreign;     // the first line that was no SMTP answer
    bool quitting = false;  // QUIT sent: nothing more is noted
};

void dialogueCommand(Dialogue* d, const QByteArray& line) {
    const QByteArray verb = line.trimmed().split(' ').value(0).toUpper();
    static const QList<QByteArray> verbs{"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT",
                                         "DATA", "QUIT", "RSET",     "NOOP", "VRFY"};
    if (!verbs.contains(verb)) return;  // a line of a login
    // The farewell after a failure says nothing of it: what was refused stays.
    if (verb == "QUIT") d->quitting = true;
    if (d->quitting) return;
    d->command = verb;
    d->ehlo = verb == "EHLO";
    if (verb == "RCPT") {
        const qsizetype open = line.indexOf('<');
        const qsizetype close = line.indexOf('>', open + 1);
        d->recipient = open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : QByteArray();
    }
}

void dialogueAnswer(Dialogue* d, const QByteArray& text) {
    if (d->quitting) return;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const bool smtp = line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) &&
                          std::isdigit(uchar(line[2])) &&
                          (line.size() == 3 || line[3] == ' ' || line[3] == '-');
        if (!smtp) {
            // Not an SMTP answer: another service on that port.
            if (d->foreign.isEmpty()) d->foreign = line.left(120);
            continue;
        }
        d->pending << line;
        if (d->ehlo) {
            // "250-SIZE 33554432" or "250 SIZE 33554432"
            const QByteArray rest = line.mid(4).trimmed().toUpper();
            if (rest.startsWith("SIZE ")) d->sizeLimit = rest.mid(5).trimmed().toLongLong();
        }
        const bool complete = line.size() < 4 || line.at(3) != '-';
        if (!complete) continue;
        d->reply = d->pending.join(" / ");
        d->pending.clear();
        d->code = line.left(3).toInt();
        ++d->replies;
        if (d->inMessage) {
            d->inMessage = false;
            d->messageAnswered = true;
        } else if (d->command == "DATA" && d->code == 354) {
            d->inMessage = true;
        }
    }
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* d = static_cast<Dialogue*>(user);
    if (type == CURLINFO_HEADER_OUT)
        for (const QByteArray& line : QByteArray(data, qsizetype(size)).split('\n'))
            if (!line.trimmed().isEmpty()) dialogueCommand(d, line);
    if (type == CURLINFO_HEADER_IN) dialogueAnswer(d, QByteArray(data, qsizetype(size)));
    return 0;
}

QString megabytes(qint64 bytes) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(bytes) / 1e6, 'f', 1) +
           QStringLiteral(" MB");
}

// The server's own answer, quoted for the user.
QString quoted(const Dialogue& d) {
    return d.reply.isEmpty()
               ? QString()
               : QStringLiteral(" O servidor respondeu: \"%1\".").arg(QString::fromUtf8(d.reply));
}

// What a failed attempt means for the user, from libcurl's code and the
// SMTP dialogue: the failure, its reason in plain words, and whether another
// attempt could end otherwise.
struct Verdict {
    Failure failure = Failure::Other;
    QString reason;
    bool permanent = false;
};

Verdict judge(CURLcode rc, const Dialogue& d, const Server& server, const Upload& up, qint64 messageBytes) {
    const QString host = server.host.trimmed();
    const QString where = QStringLiteral("%1 (porta %2)").arg(host).arg(server.port);
    const QString settings = QStringLiteral(" em Menu / Configurações");
    Verdict v;
    auto set = [&v](Failure f, const QString& reason, bool permanent) {
        v.failure = f;
        v.reason = reason;
        v.permanent = permanent;
    };
    const int code = d.code;
    const bool refused = code >= 400 && code < 600;
    const bool permanentCode = code >= 500;

    // First what libcurl knows alone: the connection, TLS, the certificate.
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
            set(Failure::HostNotFound,
                QStringLiteral("O servidor de e-mail \"%1\" não foi encontrado. Verifique o nome do servidor "
                               "SMTP%2 e a conexão com a rede.")
                    .arg(host, settings),
                false);
            return v;
        case CURLE_COULDNT_CONNECT:
            set(Failure::Unreachable,
                QStringLiteral(
                    "Não foi possível conectar ao servidor de e-mail %1. Verifique a conexão com a "
                    "rede e o servidor e a porta SMTP%2.")
                    .arg(where, settings),
                false);
            return v;
        case CURLE_USE_SSL_FAILED:
            // Nothing was sent: the server was left before any authentication.
            set(Failure::SecureUnavailable,
                QStringLiteral("O servidor SMTP não oferece conexão segura (STARTTLS, ou TLS na porta 465); "
                               "a senha não foi enviada"),
                true);
            return v;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            set(Failure::Certificate,
                QStringLiteral(
                    "O certificado do servidor de e-mail %1 foi recusado: não é de uma autoridade "
                    "confiável ou não corresponde ao nome do servidor. Verifique o nome do servidor "
                    "SMTP%2; se o nome estiver certo, procure o suporte.")
                    .arg(host, settings),
                true);
            return v;
        case CURLE_SSL_CONNECT_ERROR:
            set(Failure::SecureFailed,
                QStringLiteral("Não foi possível estabelecer a conexão segura com o servidor de e-mail %1. "
                               "Verifique a porta SMTP%2 (587 com STARTTLS, 465 com TLS).")
                    .arg(where, settings),
                true);
            return v;
        case CURLE_ABORTED_BY_CALLBACK:
            if (up.stalled) {
                set(Failure::NoAnswer,
                    QStringLiteral(
                        "O servidor de e-mail %1 parou de receber a mensagem (nada andou em %2 s). "
                        "Verifique a conexão com a rede e envie de novo.")
                        .arg(host)
                        .arg(double(server.stallTimeoutMs) / 1000.0),
                    false);
                return v;
            }
            break;
        default:
            break;
    }

    // Something answered, but not as a mail server does.
    if (d.replies == 0 && !d.foreign.isEmpty()) {
        set(Failure::NotMailServer,
            QStringLiteral(
                "O que respondeu em %1 não é um servidor de e-mail (respondeu: \"%2\"). Verifique o "
                "servidor e a porta SMTP%3.")
                .arg(where, QString::fromUtf8(d.foreign), settings),
            true);
        return v;
    }
    // Nothing came back at all: the connection was made but nobody answered.
    if (d.replies == 0) {
        if (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR ||
            rc == CURLE_SEND_ERROR) {
            set(Failure::Unreachable,
                QStringLiteral("O servidor de e-mail %1 não respondeu. Verifique a conexão com a rede e o "
                               "servidor e a porta SMTP%2.")
                    .arg(where, settings),
                false);
            return v;
        }
        if (rc == CURLE_WEIRD_SERVER_REPLY) {
            set(Failure::NotMailServer,
                QStringLiteral("O que respondeu em %1 não é um servidor de e-mail. Verifique o servidor e a "
                               "porta SMTP%2.")
                    .arg(where, settings),
                true);
            return v;
        }
    }

    // Then the server's own answer to the command it refused.
    if (refused) {
        const QByteArray& c = d.command;
        if (d.messageAnswered || d.inMessage) {
            if (code == 552 || (code == 554 && d.reply.toLower().contains("size"))) {
                set(Failure::TooLarge, QString(), true);
            } else if (permanentCode) {
                set(Failure::MessageRefused,
                    QStringLiteral("O servidor de e-mail recusou a mensagem.") + quoted(d), true);
            } else {
                set(Failure::TryLater,
                    QStringLiteral("O servidor de e-mail não pôde receber a mensagem agora.") + quoted(d) +
                        QStringLiteral(" Tente de novo mais tarde."),
                    false);
            }
        } else if (c == "AUTH") {
            set(Failure::LoginRefused,
                QStringLiteral(
                    "O servidor de e-mail recusou o login do usuário \"%1\". Verifique o usuário e "
                    "a senha SMTP%2.")
                        .arg(server.user, settings) +
                    quoted(d),
                permanentCode);
        } else if (code == 530 || (code == 550 && d.reply.contains("5.7.0"))) {
            set(Failure::LoginRequired,
                QStringLiteral(
                    "O servidor de e-mail só aceita mensagens depois do login. Informe o usuário e a "
                    "senha SMTP%1.")
                        .arg(settings) +
                    quoted(d),
                true);
        } else if (c == "MAIL" && (code == 552 || d.reply.contains("5.3.4"))) {
            set(Failure::TooLarge, QString(), true);
        } else if (c == "MAIL") {
            set(Failure::SenderRefused,
                permanentCode
                    ? QStringLiteral("O servidor de e-mail recusou o remetente \"%1\" (o usuário SMTP%2).")
                              .arg(server.user, settings) +
                          quoted(d)
                    : QStringLiteral("O servidor de e-mail não pôde receber a mensagem agora.") + quoted(d) +
                          QStringLiteral(" Tente de novo mais tarde."),
                permanentCode);
            if (!permanentCode) v.failure = Failure::TryLater;
        } else if (c == "RCPT") {
            set(Failure::RecipientRefused,
                QStringLiteral("O servidor de e-mail recusou o destinatário %1.")
                        .arg(QString::fromUtf8(d.recipient)) +
                    quoted(d) +
                    (permanentCode ? QStringLiteral(" Corrija o endereço e envie de novo.")
                                   : QStringLiteral(" Tente de novo mais tarde.")),
                permanentCode);
            if (!permanentCode) v.failure = Failure::TryLater;
        } else if (c.isEmpty() || c == "EHLO" || c == "HELO") {
            set(permanentCode ? Failure::NotMailServer : Failure::TryLater,
                QStringLiteral("O servidor de e-mail %1 não aceitou a conexão.").arg(where) + quoted(d) +
                    (permanentCode ? QStringLiteral(" Verifique o servidor e a porta SMTP%1.").arg(settings)
                                   : QStringLiteral(" Tente de novo mais tarde.")),
                permanentCode);
        } else {
            set(permanentCode ? Failure::Other : Failure::TryLater,
                QStringLiteral("O servidor de e-mail recusou o envio.") + quoted(d) +
                    (permanentCode ? QString() : QStringLiteral(" Tente de novo mais tarde.")),
                permanentCode);
        }
        if (v.failure == Failure::TooLarge) {
            const qint64 limit = d.sizeLimit;
            v.reason = limit > 0 ? QStringLiteral(
                                       "A mensagem, com os anexos, tem %1 e o servidor de e-mail "
                                       "aceita no máximo %2. Desmarque anexos e envie de novo.")
                                       .arg(megabytes(messageBytes), megabytes(limit))
                                 : QStringLiteral(
                                       "A mensagem, com os anexos, tem %1: mais do que o servidor de "
                                       "e-mail aceita. Desmarque anexos e envie de novo.")
                                       .arg(megabytes(messageBytes));
            v.reason += quoted(d);
        }
        return v;
    }

    // Connected and answered, then the exchange broke off.
    if (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR ||
        rc == CURLE_SEND_ERROR || rc == CURLE_PARTIAL_FILE) {
        set(Failure::NoAnswer,
            QStringLiteral(
                "O servidor de e-mail %1 parou de responder durante o envio. Verifique a conexão com a "
                "rede e envie de novo.")
                .arg(host),
            false);
        return v;
    }
    if (rc == CURLE_WEIRD_SERVER_REPLY) {
        set(Failure::NotMailServer,
            QStringLiteral("O servidor de e-mail %1 respondeu de um modo inesperado.").arg(where) +
                quoted(d) + QStringLiteral(" Verifique o servidor e a porta SMTP%1.").arg(settings),
            false);
        return v;
    }
    if (rc == CURLE_LOGIN_DENIED || rc == CURLE_AUTH_ERROR) {
        set(Failure::LoginRefused,
            QStringLiteral(
                "O servidor de e-mail não aceitou o login do usuário \"%1\" (nenhum modo de login em "
                "comum, ou usuário e senha recusados). Verifique o usuário e a senha SMTP%2.")
                .arg(server.user, settings),
            true);
        return v;
    }
    set(Failure::Other,
        QStringLiteral("Não foi possível enviar o e-mail pelo servidor %1.").arg(where) + quoted(d), false);
    return v;
}

}  // namespace

QStringList splitAddresses(const QString& text) {
    // Commas and semicolons separate the addresses; blanks too, except
    // inside a named one ("Diretoria <diretoria@x.org>").
    QStringList out;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p.isEmpty()) continue;
        if (p.contains(QLatin1Char('<')) && p.endsWith(QLatin1Char('>'))) {
            out << p;
            continue;
        }
        for (const QString& word : p.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            out << word;
    }
    return out;
}

bool isMailAddress(const QString& text) {
    const MailAddress a = parseAddress(text);
    const std::optional<QByteArray> bytes = addressBytes(a.address, nullptr);
    if (!bytes) return false;
    const qsizetype at = bytes->lastIndexOf('@');
    if (at <= 0 || at == bytes->size() - 1) return false;
    // A domain of labels between dots, none empty.
    for (const QByteArray& label : bytes->mid(at + 1).split('.'))
        if (label.isEmpty()) return false;
    return !bytes->left(at).contains('@');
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
    struct Mailbox {
        QString name;
        QByteArray address;
    };
    // The addresses as they travel; false (why set) when one cannot travel.
    auto list = [&why](const QStringList& addresses, QList<Mailbox>* out) {
        for (const QString& text : addresses) {
            if (text.trimmed().isEmpty()) continue;
            const MailAddress a = parseAddress(text);
            const std::optional<QByteArray> address = addressBytes(a.address, &why);
            if (!address) return false;
            *out << Mailbox{a.name, *address};
        }
        return true;
    };
    const std::optional<QByteArray> fromAddress = addressBytes(m.fromAddress, &why);
    QList<Mailbox> replyTo, to, cc, bcc;
    bool ok =
        fromAddress && list(m.to, &to) && list(m.cc, &cc) && list(m.bcc, &bcc) && list({m.replyTo}, &replyTo);
    if (!ok) {
        if (error) *error = why;
        return QByteArray();
    }
    // "Name <x@y>" or a bare "x@y", one after the other with commas.
    auto addressHeader = [](const QByteArray& name, const QList<Mailbox>& boxes) {
        Header h(name);
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            if (i > 0) h.glue(",");
            if (boxes[i].name.isEmpty()) {
                h.word(boxes[i].address);
            } else {
                h.displayName(boxes[i].name);
                h.word("<" + boxes[i].address + ">");
            }
        }
        return h.line();
    };

    QByteArray out;
    out += "Date: " + rfc2822Date(date) + "\r\n";
    out += addressHeader("From", {Mailbox{m.fromName, *fromAddress}});
    if (!replyTo.isEmpty()) out += addressHeader("Reply-To", replyTo);
    if (!to.isEmpty()) out += addressHeader("To", to);
    if (!cc.isEmpty()) out += addressHeader("Cc", cc);
    Header subject("Subject");
    subject.text(m.subject);
    out += subject.line();
    out += "Message-ID: <" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "." +
           QByteArray::number(QRandomGenerator::global()->generate(), 36) + "@" + domainOf(*fromAddress) +
           ">\r\n";
    if (m.readReceipt) out += "Disposition-Notification-To: " + *fromAddress + "\r\n";
    out += "MIME-Version: 1.0\r\n";

    auto textPart = [](const char* type, const QString& body) {
        return QByteArray("Content-Type: ") + type +
               "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(body.toUtf8());
    };
    const QByteArray method = m.calendarMethod.toLatin1().toUpper();
    const QByteArray calendarType = "text/calendar; method=" + method;
    QByteArray bodyPart;
    if ((!m.htmlBody.isEmpty() && !m.textBody.isEmpty()) || !m.calendar.isEmpty()) {
        const QByteArray alt = boundary("alt");
        bodyPart = "Content-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n";
        if (!m.textBody.isEmpty() || m.htmlBody.isEmpty())
            bodyPart += "--" + alt + "\r\n" + textPart("text/plain", m.textBody);
        if (!m.htmlBody.isEmpty()) bodyPart += "--" + alt + "\r\n" + textPart("text/html", m.htmlBody);
        if (!m.calendar.isEmpty())
            bodyPart += "--" + alt + "\r\nContent-Type: " + calendarType +
                        "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                        base64Lines(m.calendar);
        bodyPart += "--" + alt + "--\r\n";
    } else if (!m.htmlBody.isEmpty()) {
        bodyPart = textPart("text/html", m.htmlBody);
    } else {
        bodyPart = textPart("text/plain", m.textBody);
    }

    if (m.attachments.isEmpty() && m.calendar.isEmpty()) return out + bodyPart;

    const QByteArray mixed = boundary("mix");
    out += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    out += "--" + mixed + "\r\n" + bodyPart;
    if (!m.calendar.isEmpty()) {
        // The same object as a file, for the readers that leave the alternative aside.
        out += "--" + mixed + "\r\n";
        Header type("Content-Type");
        type.word("application/ics;");
        nameParameter(type, "name", m.calendarName);
        out += type.line();
        Header disposition("Content-Disposition");
        disposition.word("attachment;");
        nameParameter(disposition, "filename", m.calendarName);
        out += disposition.line();
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(m.calendar);
    }
    QMimeDatabase types;
    for (const Attachment& a : m.attachments) {
        QFile f(a.path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Não foi possível ler o anexo %1: %2").arg(a.path, f.errorString());
            return QByteArray();
        }
        const QString name = a.name.isEmpty() ? QFileInfo(a.path).fileName() : a.name;
        out += "--" + mixed + "\r\n";
        // The name in Content-Disposition as the standard has it (RFC 2231
        // outside plain ASCII), and in Content-Type for older readers.
        Header type("Content-Type");
        type.word(types.mimeTypeForFile(a.path).name().toLatin1() + ";");
        nameParameter(type, "name", name);
        out += type.line();
        Header disposition("Content-Disposition");
        disposition.word("attachment;");
        if (isPlainText(name))
            nameParameter(disposition, "filename", name);
        else
            extendedParameter(disposition, "filename", name);
        out += disposition.line();
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(f.readAll());
    }
    out += "--" + mixed + "--\r\n";
    return out;
}

Result send(const Server& server, const Message& message, const Progress& progress) {
    Result result;
    // A refusal before any connection: its reason is the whole account.
    auto refuse = [&result](const QString& why) {
        result.failure = Failure::Message;
        result.reason = why;
        result.error = why;
        return result;
    };
    QString why;
    const QByteArray mime = buildMime(message, &why);
    if (mime.isEmpty()) return refuse(why);
    result.messageBytes = mime.size();
    QList<QByteArray> rcpt;
    for (const QStringList* list : {&message.to, &message.cc, &message.bcc})
        for (const QString& a : *list)
            if (!a.trimmed().isEmpty())
                rcpt << addressBytes(parseAddress(a).address, nullptr).value_or(QByteArray());
    if (rcpt.isEmpty()) return refuse(QStringLiteral("Nenhum destinatário informado"));
    if (server.host.trimmed().isEmpty())
        return refuse(
            QStringLiteral("Servidor SMTP não informado. Informe o servidor de e-mail em Menu / "
                           "Configurações."));
    // A password travels only inside TLS unless plain authentication is allowed.
    const bool guardPassword = !server.password.isEmpty() && !server.allowPlainAuthentication;
    ensureCurl();
    const int attempts = std::max(1, server.attempts);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        CURL* curl = curl_easy_init();
        if (!curl) return refuse(QStringLiteral("Não foi possível iniciar o cliente SMTP"));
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
        Upload up;
        up.data = &mime;
        up.progress = &progress;
        up.stallMs = server.stallTimeoutMs;
        Dialogue dialogue;
        // Every attempt starts again from zero.
        if (progress) progress(0, mime.size());
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(curl, CURLOPT_READDATA, &up);
        // The size goes with MAIL FROM where the server takes it (EHLO SIZE):
        // a message above its limit is refused before it travels.
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(mime.size()));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(server.connectTimeoutMs));
        // The dialogue, to tell a refusal in words (the debug callback needs verbose on;
        // nothing is printed while the callback is set).
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &dialogue);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        if (server.totalTimeoutMs > 0)
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(server.totalTimeoutMs));
        if (server.stallTimeoutMs > 0) {
            // The wait for each answer, in the whole seconds this libcurl takes.
            const long seconds = std::max(1L, long((qint64(server.stallTimeoutMs) + 999) / 1000));
            curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watchStall);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &up);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        }
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, smallSendBuffer);
        // No password, no authentication: the user name is then the sender alone.
        if (!server.user.isEmpty() && !server.password.isEmpty()) {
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
            result = Result();
            result.ok = true;
            result.messageBytes = mime.size();
            result.sizeLimit = dialogue.sizeLimit;
            return result;
        }
        const Verdict verdict = judge(rc, dialogue, server, up, mime.size());
        result.failure = verdict.failure;
        result.reason = verdict.reason;
        result.sizeLimit = dialogue.sizeLimit;
        // libcurl's own words, then the server's last answer when it adds to them.
        result.detail = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
        if (!dialogue.reply.isEmpty())
            result.detail += QStringLiteral(" [%1; resposta do servidor: %2]")
                                 .arg(QString::fromLatin1(dialogue.command.isEmpty() ? QByteArray("conexão")
                                                                                     : dialogue.command),
                                      QString::fromUtf8(dialogue.reply));
        if (attempts > 1)
            result.detail += QStringLiteral(" (tentativa %1 de %2)").arg(attempt + 1).arg(attempts);
        result.error = result.reason + QStringLiteral(" — ") + result.detail;
        if (verdict.permanent) break;
    }
    return result;
}

}  // namespace platform::mail
