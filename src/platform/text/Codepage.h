#pragma once
// Single-byte Windows code pages used by files and texts written on Windows
// workstations (configuration files, update scripts, RTF escapes).

#include <QByteArray>
#include <QString>

namespace platform::text {

// Decodes bytes of the given Windows code page (1252 when the page is unknown).
QString decode(const QByteArray& bytes, int codepage = 1252);
// One byte of a code page as a character.
QChar decodeByte(unsigned char byte, int codepage = 1252);
// Encodes text into the code page; characters it cannot hold become '?'.
QByteArray encode(const QString& text, int codepage = 1252);
// The byte of a character in the code page, or -1 when it has none.
int encodeChar(QChar ch, int codepage = 1252);

// Bytes that are valid UTF-8 decode as UTF-8, anything else as Windows-1252.
QString decodeUtf8OrAnsi(const QByteArray& bytes);

}  // namespace platform::text
