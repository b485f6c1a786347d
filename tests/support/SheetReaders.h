#pragma once
// Reading back the spreadsheet files the program writes with readers that
// owe nothing to it: Debian's xlrd (the legacy stream) and openpyxl (.xlsx)
// through /usr/bin/python3 (support/sheet_reader.py), and LibreOffice Calc
// without GUI, converting to CSV in UTF-8.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing {

// Rows of cells as text.
using Cells = QList<QStringList>;

// Whether /usr/bin/python3 imports xlrd and openpyxl.
bool pythonReadersInstalled();
// Whether LibreOffice's soffice is on the PATH.
bool libreOfficeInstalled();

// The JSON sheet_reader.py prints for the file ("xls" or "xlsx"); an empty
// object, with the reason in *error, when the reader failed.
QJsonObject readSheet(const QString& kind, const QString& path, QString* error);
// The texts of the "cells" of a reading of a legacy stream.
Cells xlsCells(const QJsonObject& reading);

// CSV text as rows of fields (quoted fields may hold separators, doubled
// quotes and line breaks).
Cells parseCsv(const QString& text);
// Drops the empty fields at the end of each row and the empty rows at the end.
Cells trimmed(Cells cells);

// LibreOffice Calc without GUI, with a profile of its own for the whole run.
class LibreOffice {
public:
    // Converts each file to CSV in UTF-8 (comma, double quotes) in one run,
    // each cell's value in LibreOffice's English (US) form rather than as
    // its format shows it: a typed date comes out month first ("03/05/2024"
    // for 5 March), a typed time with seconds and AM/PM ("02:00:00 PM"),
    // while a text stays as written. The files must have distinct base
    // names. A file that was not converted is missing from the result (the
    // reason in *error).
    QMap<QString, Cells> toCsv(const QStringList& files, QString* error);

private:
    QTemporaryDir profile_;
};

}  // namespace testing

// Skips the test without the readers, or fails it where they are required.
#define REQUIRE_SHEET_READERS()                                                                  \
    do {                                                                                         \
        if (!testing::pythonReadersInstalled() || !testing::libreOfficeInstalled()) {            \
            if (qEnvironmentVariableIsSet("VELTRA_TEST_REQUIRE_TOOLS"))                          \
                QFAIL("python3-xlrd, python3-openpyxl or libreoffice-calc-nogui not installed"); \
            QSKIP(                                                                               \
                "spreadsheet readers not installed: install python3-xlrd, python3-openpyxl and " \
                "libreoffice-calc-nogui");                                                       \
        }                                                                                        \
    } while (0)
