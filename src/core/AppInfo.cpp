/*
 * Supplies the program's identity strings, its folder, its version and its file date, facts about
 * the workstation (address, host name, user), and the process-wide date and time formats and
 * clock. The program folder and the clock are file-level overrides: when empty, the folder falls
 * back to the application's folder or the working directory, and the clock falls back to the
 * system time. The short date and time formats live in function-local statics that are seeded from
 * the system locale on first use and overwritten by the setters. The version is worked out once
 * and kept for the whole process.
 */
#include "core/AppInfo.h"

#include <pwd.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>

#include "core/VersionInfo.h"
#include "platform/text/DateTimeFormats.h"
#include "platform/version/VersionRecord.h"

namespace core {

namespace {

// Empty means no override, so programFolder falls back to the application's or current folder.
QString g_programFolder;
// Empty means now() reads the system clock.
std::function<QDateTime()> g_clock;

QString stripZone(QString f) {
    // Drops time-zone markers (runs of "t") and the spaces before them, so "HH:mm t" becomes
    // "HH:mm".
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    return f.remove(zone).trimmed();
}

QString& shortDate() {
    // Seeded from the system locale on the first call and returned by reference, so
    // setShortDateFormat overwrites this same static.
    static QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    return f;
}

QString& shortTime() {
    static QString f = stripZone(QLocale::system().timeFormat(QLocale::ShortFormat));
    return f;
}

}  // namespace

QString systemName() {
    return QStringLiteral("VELTRANOSIUM");
}
QString executableName() {
    return QStringLiteral("VELTRANOSIUM.EXE");
}
QString executableFileName() {
    return QStringLiteral("VELTRANOSIUM");
}
QString applicationTitle() {
    return QStringLiteral("VELTRANOSIUM - MARDEVOLO");
}
QString mainCaption() {
    return QStringLiteral("  VELTRANOSIUM - GESTÃO DE PLANO DE TRABALHO OPLEM / DURVENT");
}

QString programFolder() {
    if (!g_programFolder.isEmpty()) return g_programFolder;
    // Without an application object applicationDirPath cannot be asked, so the working directory
    // stands in.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setProgramFolder(const QString& folder) {
    g_programFolder = folder;
}

QString programPath(const QString& name) {
    return QDir(programFolder()).filePath(name);
}

QString VersionString() {
    // Worked out on the first call only. The version record of the running file wins, and the
    // record built into the program is used when the file has none or there is no application
    // object.
    static const QString version = [] {
        if (QCoreApplication::instance()) {
            if (auto p = platform::version::readFromFile(QCoreApplication::applicationFilePath()))
                return platform::version::toString(*p);
        }
        return platform::version::toString(platform::version::partsOf(programVersionRecord()));
    }();
    return version;
}

QDateTime executableDate() {
    // Looks for the program file in programFolder first, which may differ from the running file
    // when the folder is overridden.
    QFileInfo main(programPath(executableFileName()));
    if (main.exists()) return main.lastModified();
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    return QDateTime();
}

QString LocalIpAddress() {
    // Any IPv4 address the host name resolves to wins before the interfaces are searched.
    QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a.toString();
    // The host name does not resolve: take the first IPv4 address of the interfaces.
    QString loopback;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
        if (!a.isLoopback()) return a.toString();
        if (loopback.isEmpty()) loopback = a.toString();
    }
    return loopback.isEmpty() ? QStringLiteral("127.0.0.1") : loopback;
}

QString ComputerName() {
    return QSysInfo::machineHostName();
}

QString WindowsUserName() {
    // Takes the effective user's name from the password database, then the USER variable, then
    // "Unknown".
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("Unknown") : user;
}

QString shortDateFormat() {
    return shortDate();
}
void setShortDateFormat(const QString& format) {
    shortDate() = format;
}
QString shortTimeFormat() {
    return shortTime();
}
void setShortTimeFormat(const QString& format) {
    shortTime() = format;
}

QString longTimeFormat() {
    return platform::text::longTimeFormat();
}

void useDayFirstDates() {
    // Changes both process-wide formats, so every later FieldText and Rows::text shows dates day
    // first.
    setShortDateFormat(dayFirstDateFormat());
    setShortTimeFormat(QStringLiteral("hh:mm:ss"));
}

QDateTime now() {
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void setClock(std::function<QDateTime()> clock) {
    g_clock = std::move(clock);
}

}  // namespace core
