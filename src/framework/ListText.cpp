#include "framework/ListText.h"

#include "platform/db/FbDatabase.h"
#include "platform/richtext/RichText.h"

namespace framework {

namespace {

// Bytes of stored text read first: the kept characters of nearly every text
// come out of them; a text whose head gives fewer (a picture, a long font
// table first) is read whole.
constexpr qsizetype kHeadBytes = 16 * 1024;

}  // namespace

ListText::ListText(const QString& line, bool cut) : utf8_(line.toUtf8()), cut_(cut) {
    // The conversion leaves room for three bytes a character: a list keeps many.
    utf8_.squeeze();
}

ListText ListText::fromStored(const QString& stored) {
    bool cut = false;
    const QString line = platform::richtext::storedToPlainLine(stored, kListTextLength, &cut);
    return ListText(line, cut);
}

ListText ListText::fromField(const platform::db::Query& q, int column) {
    bool whole = true;
    QByteArray head = q.rawBytes(column, kHeadBytes, &whole);
    bool cut = false;
    QString line = platform::richtext::storedBytesToPlainLine(head, kListTextLength, &cut);
    if (!cut && !whole) {
        head = q.rawBytes(column);
        line = platform::richtext::storedBytesToPlainLine(head, kListTextLength, &cut);
    }
    return ListText(line, cut);
}

ListText ListText::fromField(core::SharedQuery q, const QString& column) {
    const platform::db::Query& query = core::DataModule::instance()->query(q);
    const int i = query.columnIndex(column);
    if (i < 0) throw platform::db::Error(QStringLiteral("Campo '%1' não encontrado").arg(column));
    return fromField(query, i);
}

QString ListText::shown() const {
    return cut_ ? text() + QChar(0x2026) : text();
}

}  // namespace framework
