/*
 * Reads spreadsheet files back through outside programs and turns what they print into rows of
 * text. Every reader goes through run(), which starts a process, waits for it with a time limit
 * and gives an error message, or an empty string on success. readSheet runs the Python reader
 * script and parses its standard output as a JSON object, which xlsCells flattens into rows.
 * LibreOffice::toCsv runs soffice once for all files and feeds each CSV it writes to parseCsv.
 * trimmed then drops trailing empty cells and rows.
 */
#include "support/SheetReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace testing {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a program to its end; empty when it ended well, else why not.
QString run(const QString& program, const QStringList& args, QByteArray* out, int ms = 120000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) return program + QStringLiteral(" did not start");
    // On timeout the process is killed and then waited for again, so it has ended before the
    // QProcess is destroyed.
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    // Output is taken before the exit check, so *out holds whatever was printed even when the run
    // then counts as failed.
    if (out) *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 exited with %2: %3")
            .arg(program)
            .arg(p.exitCode())
            .arg(QString::fromUtf8(p.readAllStandardError()));
    return QString();
}

}  // namespace

bool pythonReadersInstalled() {
    // The import check runs once per test process: the static is set on the first call, and later
    // calls reuse that answer.
    static const bool installed =
        QFileInfo(kPython).isExecutable() &&
        run(kPython, {QStringLiteral("-c"), QStringLiteral("import xlrd, openpyxl")}, nullptr).isEmpty();
    return installed;
}

bool libreOfficeInstalled() {
    // The Calc module: the Writer package alone brings soffice but opens no spreadsheet.
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() &&
           QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/libsclo.so"));
}

QJsonObject readSheet(const QString& kind, const QString& path, QString* error) {
    QByteArray out;
    // SHEET_READER_SCRIPT holds the script's path; the script gets the kind and the file as
    // arguments and prints its reading on standard output.
    const QString why = run(kPython, {QStringLiteral(SHEET_READER_SCRIPT), kind, path}, &out);
    if (!why.isEmpty()) {
        if (error) *error = why;
        return QJsonObject();
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &parse);
    // Empty output, or JSON that is an array rather than an object, also gives an empty object.
    if (!doc.isObject()) {
        if (error) *error = parse.errorString();
        return QJsonObject();
    }
    return doc.object();
}

Cells xlsCells(const QJsonObject& reading) {
    Cells cells;
    for (const QJsonValue& row : reading.value(QStringLiteral("cells")).toArray()) {
        QStringList r;
        // Values that are not strings, such as numbers or null, come out as empty text, because
        // QJsonValue::toString gives an empty string for them; a missing "cells" gives no rows.
        for (const QJsonValue& v : row.toArray()) r << v.toString();
        cells << r;
    }
    return cells;
}

// Scans character by character in two states. Inside quotes, every character except a quote is
// kept, a doubled quote stands for one quote, and a single quote ends the quoting. Outside quotes,
// a comma ends a field, and LF, CR or CRLF ends a row. Example: a,"b""c" gives one row with the
// fields a and b"c.
Cells parseCsv(const QString& text) {
    Cells rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Set once the current row has seen any character, so a last line such as "a," still yields
    // its empty final field.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // A CRLF pair counts as one line end; a lone CR also ends a row.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Text without a final line break still yields its last row, and text ending in a line break
    // adds no empty row. "a,b" gives [[a, b]]; "" gives no rows.
    if (any || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

Cells trimmed(Cells cells) {
    // Fields are trimmed first, so a row of only empty fields becomes empty and is then dropped if
    // it is at the end. [[a, "", ""], [""]] gives [[a]], while empty rows in the middle stay.
    for (QStringList& row : cells)
        while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
    while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
    return cells;
}

QMap<QString, Cells> LibreOffice::toCsv(const QStringList& files, QString* error) {
    QMap<QString, Cells> result;
    QTemporaryDir out;
    // 44 comma, 34 double quote, 76 UTF-8, from line 1, default cell
    // format, English (US) (1033), quoted fields as text off, special
    // numbers on, contents as shown off.
    QStringList args = {QStringLiteral("-env:UserInstallation=file://") + profile_.path(),
                        QStringLiteral("--headless"),
                        QStringLiteral("--norestore"),
                        QStringLiteral("--convert-to"),
                        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false"),
                        QStringLiteral("--outdir"),
                        out.path()};
    args += files;
    QByteArray ignored;
    const QString why =
        run(QStandardPaths::findExecutable(QStringLiteral("soffice")), args, &ignored, 240000);
    // A failed run still lets any CSV already written be read; *error keeps the run's message
    // ahead of the per-file ones that follow.
    if (!why.isEmpty() && error) *error = why;
    for (const QString& file : files) {
        QFile f(QDir(out.path()).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".csv")));
        if (!f.open(QIODevice::ReadOnly)) {
            if (error && error->isEmpty()) *error = QStringLiteral("no CSV for ") + file;
            continue;
        }
        result.insert(file, parseCsv(QString::fromUtf8(f.readAll())));
    }
    return result;
}

}  // namespace testing
