/*
 * Converts between bytes of single-byte code pages and Qt strings. Pages that codecName knows go
 * through QStringDecoder and QStringEncoder. Code page 1252, code page 28591 and any unnamed page
 * use the built-in table for 0x80..0x9F instead, and every other byte maps to the Unicode
 * character of the same number. decodeUtf8OrAnsi tries strict UTF-8 first and falls back to the
 * 1252 path.
 */
#include "platform/text/Codepage.h"

#include <QStringDecoder>
#include <array>

namespace platform::text {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks an unassigned byte.
constexpr std::array<char16_t, 32> k1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Other single-byte pages are decoded through the toolkit's converters.
const char* codecName(int codepage) {
    switch (codepage) {
        case 1250:
            return "windows-1250";
        case 1251:
            return "windows-1251";
        case 1253:
            return "windows-1253";
        case 1254:
            return "windows-1254";
        case 1255:
            return "windows-1255";
        case 1256:
            return "windows-1256";
        case 1257:
            return "windows-1257";
        case 1258:
            return "windows-1258";
        case 874:
            return "windows-874";
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 10000:
            return "macintosh";
        default:
            return nullptr;
    }
}

}  // namespace

// Builds a new decoder on each call. When the converter is missing, invalid or gives anything but
// exactly one character, the byte falls through to the table. Page 1252 has no converter name, so
// it always ends up there.
QChar decodeByte(unsigned char b, int codepage) {
    if (b < 0x80) return QChar(b);
    if (const char* name = codecName(codepage)) {
        QStringDecoder dec(name);
        if (dec.isValid()) {
            QString s = dec.decode(QByteArray(1, char(b)));
            if (s.size() == 1) return s.at(0);
        }
    }
    if (b >= 0x80 && b <= 0x9F) {
        char16_t c = k1252High[b - 0x80];
        return c ? QChar(c) : QChar(b);
    }
    return QChar(b);
}

QString decode(const QByteArray& bytes, int codepage) {
    // 1252 and 28591 never use a converter; the loop below handles them directly.
    if (codepage != 1252 && codepage != 28591) {
        if (const char* name = codecName(codepage)) {
            QStringDecoder dec(name);
            if (dec.isValid()) return dec.decode(bytes);
        }
    }
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // Only 1252 and unnamed pages use the table. For 28591 every byte becomes the code point
        // of the same number.
        if (b >= 0x80 && b <= 0x9F && codepage != 28591) {
            char16_t u = k1252High[b - 0x80];
            out.append(u ? QChar(u) : QChar(b));
        } else {
            out.append(QChar(b));
        }
    }
    return out;
}

int encodeChar(QChar ch, int codepage) {
    char16_t u = ch.unicode();
    if (u < 0x80) return u;
    // 0xA0..0xFF map to themselves. Bytes 0x80..0x9F are reachable only by a reverse search of the
    // table, so a C1 control character such as U+0085 finds no entry and gives -1.
    if (codepage == 1252 || !codecName(codepage)) {
        if (u >= 0xA0 && u <= 0xFF) return u;
        for (int i = 0; i < 32; ++i)
            if (k1252High[size_t(i)] == u) return 0x80 + i;
        return -1;
    }
    QStringEncoder enc(codecName(codepage));
    if (!enc.isValid()) return -1;
    QByteArray b = enc.encode(QString(ch));
    // A '?' byte can only mean the converter substituted it, since a real '?' is ASCII and already
    // returned above.
    if (enc.hasError() || b.size() != 1 || b.at(0) == '?') return -1;
    return static_cast<unsigned char>(b.at(0));
}

QByteArray encode(const QString& text, int codepage) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        int b = encodeChar(ch, codepage);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

QString decodeUtf8OrAnsi(const QByteArray& bytes) {
    // The stateless decoder flags any invalid sequence. The whole input is then decoded as 1252,
    // never part UTF-8 and part 1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s;
    return decode(bytes, 1252);
}

}  // namespace platform::text
