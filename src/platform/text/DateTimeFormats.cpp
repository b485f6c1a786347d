/*
 * Derives the workstation's long time format without its zone part, computed once per process.
 */
#include "platform/text/DateTimeFormats.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform::text {

QString longTimeFormat() {
    static const QString f = [] {
        // Removes each run of 't' and the spaces before it: "HH:mm:ss t" gives "HH:mm:ss".
        static const QRegularExpression zone(QStringLiteral("\\s*t+"));
        const QString s = QLocale::system().timeFormat(QLocale::LongFormat).remove(zone).trimmed();
        return s.isEmpty() ? QStringLiteral("HH:mm:ss") : s;
    }();
    return f;
}

}  // namespace platform::text
