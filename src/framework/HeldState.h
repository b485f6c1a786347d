#pragma once
// Values the screens keep for the program run: the ids their lists hold, the
// filters of a list screen, the last entity chosen. They outlive a screen's
// window (the next opening preselects them) and live in the session, one
// store for all screens, so that a logoff or a test clears them in one place.
// Each value is text, empty meaning none, under the screen's key and a name.

#include <QHash>
#include <QString>

namespace framework {

class HeldState {
public:
    QString value(const QString& screen, const QString& name) const {
        return values_.value(keyOf(screen, name));
    }
    void setValue(const QString& screen, const QString& name, const QString& value) {
        const QString v = value.trimmed();
        if (v.isEmpty())
            values_.remove(keyOf(screen, name));
        else
            values_.insert(keyOf(screen, name), v);
    }
    // The values of one screen.
    void clear(const QString& screen) {
        const QString prefix = screen + QLatin1Char('\n');
        for (auto it = values_.begin(); it != values_.end();)
            it = it.key().startsWith(prefix) ? values_.erase(it) : std::next(it);
    }
    // Every screen's.
    void clear() { values_.clear(); }

private:
    static QString keyOf(const QString& screen, const QString& name) {
        return screen + QLatin1Char('\n') + name;
    }
    QHash<QString, QString> values_;
};

}  // namespace framework
