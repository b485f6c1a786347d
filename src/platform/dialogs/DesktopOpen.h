#pragma once
// Whether the desktop has a program for a file: the applications that the
// freedesktop.org databases associate with the file's type or one of the
// types it derives from (mimeapps.list defaults and added associations,
// mimeinfo.cache of the installed applications), in the user's and the
// system's folders (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME,
// XDG_DATA_DIRS). The desktop's opener starts no program for a file without
// one and says nothing; asking first lets the program say so.

#include <QString>
#include <QStringList>

namespace platform::dialogs {

// The desktop files (".desktop" names) of the programs for this file; empty when none.
QStringList desktopProgramsFor(const QString& path);

}  // namespace platform::dialogs
