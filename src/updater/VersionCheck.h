#pragma once
// The two versions the updater compares: the one recorded in the main program
// file and the one published in the maker's version database (table
// `versoes`, columns `executavel` and `versao`).

#include <QString>
#include <QtGlobal>

#include "updater/UpdaterSettings.h"

namespace updater {

// Every "." removed, the rest read as one signed 32-bit decimal integer and
// widened; anything else (empty, letters, beyond the 32-bit range) gives 0.
qint64 versionNumber(const QString& version);

// "a.b.c" from the version record of a program file; "0" when the file or
// its record is missing.
QString localVersion(const QString& programFile);

// What reading the published version gave.
struct PublishedVersion {
    bool connected = false;
    QString error;                          // why the connection or the query failed
    QString version = QStringLiteral("0");  // "0" without a row or with an empty value
    QString clientLibrary;                  // library the protocol chose
};

// The client library a protocol uses; empty for an unknown protocol.
QString clientLibraryFor(const QString& protocol);

// Reads the published version of a program ("VELTRANOSIUM") from the
// version database the settings name. Never throws.
PublishedVersion readPublishedVersion(const Settings& settings, const QString& program);

}  // namespace updater
