#pragma once
// Windows-style INI files: "[section]" headers and "key=value" lines.
// Sections and keys are matched without regard to case; values are returned
// with surrounding blanks (and one pair of surrounding double quotes) removed.
// Files written on Windows in the ANSI code page are read as Windows-1252;
// UTF-8 files are read as UTF-8. Saving keeps the other lines as they were.

#include <QString>
#include <QStringList>

namespace platform::ini {

class IniFile {
public:
    IniFile() = default;
    // An absent or unreadable file gives an empty INI (every key reads as empty).
    static IniFile load(const QString& path);
    static IniFile fromText(const QString& text);

    bool loaded() const { return loaded_; }
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool contains(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QString toText() const;
    // Writes UTF-8 with CR LF line ends.
    bool save(const QString& path) const;

private:
    int findKey(const QString& section, const QString& key) const;
    QStringList lines_;
    bool loaded_ = false;
};

}  // namespace platform::ini
