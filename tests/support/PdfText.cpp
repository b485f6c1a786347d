/*
 * Runs poppler's pdftotext and pdffonts as child processes and turns what they print into page
 * texts, font lines and one folded text. pdfText builds on pdfPages, and pageOf searches the list
 * pdfPages returns. printToPdf instead points the report layer's printer setup at a PDF file.
 */
#include "support/PdfText.h"

#include <QDebug>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/report/ReportOutput.h"

namespace testing {

namespace {

QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(program), args);
    // A run longer than 60 seconds or a nonzero exit logs stderr and yields an empty array, so
    // callers get no pages or fonts rather than an error.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

}  // namespace

bool popplerInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty();
}

QStringList pdfPages(const QString& path) {
    QStringList pages = QString::fromUtf8(run(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-layout"), path, QStringLiteral("-")}))
                            .split(QLatin1Char('\f'));
    // A text ending in a form feed leaves a blank last item, which is dropped. A failed run's
    // single empty item goes too, giving an empty list.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QStringList pdfFonts(const QString& path) {
    QStringList lines = QString::fromUtf8(run(QStringLiteral("pdffonts"), {path})).split(QLatin1Char('\n'));
    // Two heading lines, then one line per font.
    lines = lines.mid(2);
    lines.removeAll(QString());
    return lines;
}

int pageOf(const QStringList& pages, const QString& text) {
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].contains(text)) return i;
    return -1;
}

QString pdfText(const QString& path) {
    QString t = pdfPages(path).join(u'\n');
    t.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return t;
}

void printToPdf(const QString& path) {
    // The lambda holds its own copy of path and stays set until the setup is replaced.
    platform::report::setPrinterSetup([path](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(path);
    });
}

}  // namespace testing
