#pragma once
// What the export benchmarks share: the rows of a sheet as a CSV file and
// LibreOffice Calc converting it to .xlsx, the independent tool the exports
// are measured against.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/sheet/Sheet.h"

namespace bench {

inline QString csvField(QString t) {
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The sheet's header and rows as CSV in UTF-8 (values as the legacy stream writes them).
inline bool writeCsv(const platform::sheet::Sheet& sheet, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QStringList lines;
    QStringList head;
    for (const auto& c : sheet.columns) head << csvField(c.header);
    lines << head.join(u',');
    for (int r = 0; r < sheet.rows.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < sheet.columns.size(); ++c)
            cells << csvField(platform::sheet::valueText(sheet.value(r, c)));
        lines << cells.join(u',');
    }
    return f.write(lines.join(u'\n').toUtf8()) >= 0;
}

// LibreOffice without GUI converting one CSV file to .xlsx in `outDir`, with
// a profile of its own (made by the first run, which a benchmark leaves out).
class OfficeConversion {
public:
    OfficeConversion(const QString& csv, const QString& outDir)
        : args_{QStringLiteral("--headless"),
                QStringLiteral("-env:UserInstallation=file://") + profile_.path(),
                QStringLiteral("--convert-to"),
                QStringLiteral("xlsx"),
                QStringLiteral("--outdir"),
                outDir,
                csv} {}
    bool run() const {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QStringLiteral("soffice"), args_);
        return p.waitForFinished(-1) && p.exitCode() == 0;
    }

private:
    QTemporaryDir profile_;
    QStringList args_;
};

}  // namespace bench
