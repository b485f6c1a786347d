/*
 * Keeps an INI file as its list of text lines, so reading and writing leave every other line,
 * comment and blank as it stood. load decodes the file's bytes and hands the text to fromText,
 * which splits it into lines. findKey walks those lines, tracking which section it is in, and
 * value, contains and setValue all find keys through it. setValue rewrites a found line in place,
 * inserts into the first section of that name, or appends a new section; toText and save join the
 * lines with CR LF.
 */
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include "platform/text/Codepage.h"

namespace platform::ini {

namespace {

bool sectionHeader(const QString& line, QString* name) {
    QString t = line.trimmed();
    // A "[" with no "]" is no header; for "[a]x" the name is "a" and what follows the "]" is
    // dropped.
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.contains(QLatin1Char(']'))) return false;
    *name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
    return true;
}

bool keyLine(const QString& line, QString* key, QString* value) {
    QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) return false;
    int eq = t.indexOf(QLatin1Char('='));
    // No "=" at all, or "=" as the first character (an empty key), makes no key line.
    if (eq <= 0) return false;
    *key = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // A lone '"' is kept, since a value must have at least two characters to lose its quotes.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

}  // namespace

IniFile IniFile::load(const QString& path) {
    QFile f(path);
    // A default IniFile, so loaded() is false for an absent or unreadable file.
    if (!f.open(QIODevice::ReadOnly)) return IniFile();
    IniFile ini = fromText(platform::text::decodeUtf8OrAnsi(f.readAll()));
    ini.loaded_ = true;
    return ini;
}

IniFile IniFile::fromText(const QString& text) {
    IniFile ini;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ini.lines_ = t.split(QLatin1Char('\n'));
    // Without this, a text ending in a line break would gain an empty last line, and toText would
    // add one more CR LF on every save.
    if (!ini.lines_.isEmpty() && ini.lines_.last().isEmpty()) ini.lines_.removeLast();
    ini.loaded_ = true;
    return ini;
}

int IniFile::findKey(const QString& section, const QString& key) const {
    bool inSection = false;
    for (int i = 0; i < lines_.size(); ++i) {
        QString name, k, v;
        if (sectionHeader(lines_[i], &name)) {
            // Any later header with the same name turns the search on again, so the first matching
            // key in file order wins.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection && keyLine(lines_[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    int i = findKey(section, key);
    if (i < 0) return defaultValue;
    QString k, v;
    keyLine(lines_[i], &k, &v);
    return v;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    return findKey(section, key) >= 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    int i = findKey(section, key);
    if (i >= 0) {
        QString k, v;
        keyLine(lines_[i], &k, &v);
        // The key keeps its spelling from the file; the value is written as given, with no quotes
        // or blanks around "=".
        lines_[i] = k + QLatin1Char('=') + value;
        return;
    }
    // Append to the section, or create it at the end.
    int insertAt = -1;
    bool inSection = false;
    for (int j = 0; j < lines_.size(); ++j) {
        QString name;
        if (sectionHeader(lines_[j], &name)) {
            // Only the first section with that name takes the new key.
            if (inSection) break;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) insertAt = j + 1;
        } else if (inSection && !lines_[j].trimmed().isEmpty()) {
            // Insertion follows the section's last non-blank line: for "[a]", "x=1", "", "[b]" the
            // key goes in at 2, before the blank line.
            insertAt = j + 1;
        }
    }
    if (insertAt < 0) {
        // A blank line separates the new section from the one before it.
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_.append(QString());
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(key + QLatin1Char('=') + value);
        return;
    }
    lines_.insert(insertAt, key + QLatin1Char('=') + value);
}

QString IniFile::toText() const {
    QString out;
    for (const QString& l : lines_) out += l + QLatin1String("\r\n");
    return out;
}

bool IniFile::save(const QString& path) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(toText().toUtf8());
    return f.commit();
}

}  // namespace platform::ini
