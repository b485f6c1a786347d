#pragma once
// What a list of many rows keeps of a formatted text: its plain text on one
// line (paragraph ends and runs of blanks as one blank), the first
// kListTextLength characters of it, held as UTF-8. A list keeps this short
// copy, never the stored RTF; the reports, letters, e-mails and sheets read
// the full texts where they need them.
//
// Read from a query's current row, only the head of a long text is fetched:
// as much as gives the kept characters.

#include <QByteArray>
#include <QString>

#include "core/DataModule.h"

namespace framework {

// Characters of a formatted text that a list keeps: more than the widest
// column shows.
constexpr qsizetype kListTextLength = 240;

class ListText {
public:
    ListText() = default;
    // The copy of a stored value (RTF or plain text).
    static ListText fromStored(const QString& stored);
    // The copy of a text column of a shared query's current row.
    static ListText fromField(core::SharedQuery q, const QString& column);
    // The copy of column i of a query's current row.
    static ListText fromField(const platform::db::Query& q, int column);

    // The kept characters.
    QString text() const { return QString::fromUtf8(utf8_); }
    // Whether the text goes on beyond them.
    bool cut() const { return cut_; }
    // As the list shows it: the kept characters, and "…" when the text goes on.
    QString shown() const;
    bool isEmpty() const { return utf8_.isEmpty(); }

private:
    ListText(const QString& line, bool cut);
    QByteArray utf8_;
    bool cut_ = false;
};

}  // namespace framework
