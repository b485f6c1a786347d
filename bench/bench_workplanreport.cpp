// The work plan's general report ("KDV0001") of 1,000 items, each with two
// formatted texts of about 2 KB, laid out and written as a PDF file by the
// report layer, against LibreOffice converting an HTML document of the same
// content to PDF (soffice --headless --convert-to pdf), in the same run.
// The records are built in memory as the report screen reads them from its
// query, so both sides start from the same data; LibreOffice's time includes
// its start, as a user's conversion would. Reports the best of several runs
// of each, the pages of each PDF and the ratio.
//
//   bench_workplanreport [runs] [items]   (defaults: 3 runs, 1000 items)

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>

#include "BenchTiming.h"
#include "RtfSample.h"
#include "core/TextUtils.h"
#include "platform/report/ReportOutput.h"
#include "platform/richtext/RichText.h"
#include "workplan/GeneralReportScreen.h"

namespace {

// Times the work plan's general report written as a PDF against LibreOffice converting HTML of the
// same records, and compares the two. records() builds the rows in memory; seeds 100+i and 5000+i
// give each item its own two texts, and its dates cycle over 300 days. htmlDocument() turns the
// same rows into one HTML file, using htmlOf() for each formatted text. main() times writePdf on a
// fresh layout per run, then soffice on that HTML, and uses pdfPages() to count the pages of both
// PDFs. The run must come first, since the HTML and LibreOffice's profile live in the same
// temporary directory.
QList<QVariantMap> records(int items) {
    QList<QVariantMap> rows;
    for (int i = 0; i < items; ++i) {
        QVariantMap r;
        r.insert(QStringLiteral("ID"), 1000 + i);
        r.insert(QStringLiteral("TITULO"), QStringLiteral("REUNIÃO DE ACOMPANHAMENTO %1").arg(i));
        r.insert(QStringLiteral("PROVIDENCIA2"), QString::fromLatin1(bench::sampleRtf(2048, 100 + i)));
        r.insert(QStringLiteral("OBSERVACAO"), QString::fromLatin1(bench::sampleRtf(2048, 5000 + i)));
        r.insert(QStringLiteral("DATA_INICIO"), QDate(2026, 1, 1).addDays(i % 300));
        r.insert(QStringLiteral("PRAZO_CONCLUSAO"), QDate(2026, 3, 1).addDays(i % 300));
        r.insert(QStringLiteral("DATA_TERMINO"), QVariant());
        r.insert(QStringLiteral("DATA_ALTERACAO"), QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        r.insert(QStringLiteral("STATUS"), QStringLiteral("EM ANDAMENTO"));
        r.insert(QStringLiteral("ENTIDADE"), QStringLiteral("ASSOCIAÇÃO COMERCIAL"));
        r.insert(QStringLiteral("AREA1"), QStringLiteral("JURÍDICO"));
        r.insert(QStringLiteral("AREA2"), QStringLiteral("EVENTOS"));
        r.insert(QStringLiteral("RESPONSAVEL1"), QStringLiteral("ANA"));
        r.insert(QStringLiteral("RESPONSAVEL2"), QStringLiteral("BRUNO"));
        r.insert(QStringLiteral("RESPONSAVEL3"), QStringLiteral("CARLA"));
        rows.append(r);
    }
    return rows;
}

QString htmlOf(const QString& stored) {
    QTextDocument doc;
    platform::richtext::loadStored(stored, &doc);
    QString html = core::RichTextToHtml(&doc);
    // The body only: one document holds every item.
    const qsizetype b = html.indexOf(QStringLiteral("<body"));
    const qsizetype e = html.lastIndexOf(QStringLiteral("</body>"));
    // The start is found from the '>' after "<body", so attributes on the tag are skipped.
    // Example: "<html><body x>AB</body>" gives b=6, '>' at 13, e=16, and mid(14, 16-13-1=2) gives
    // "AB".
    if (b >= 0 && e > b) html = html.mid(html.indexOf(u'>', b) + 1, e - html.indexOf(u'>', b) - 1);
    return html;
}

// The same content as one HTML document, in the report's order.
QByteArray htmlDocument(const QList<QVariantMap>& rows) {
    // One stylesheet serves every item. Class l marks the field labels, and the items are
    // separated by <hr>.
    QString out = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><style>body{font-family:Arial;font-size:9pt} "
        ".l{font-size:8pt;font-weight:bold;font-style:italic;text-decoration:underline}</style></head><body>"
        "<p><b>Mardevolo - M.D.V.</b> <b>Relação de Planos de Trabalho</b></p>");
    // Each field goes through formatValue and is then HTML-escaped, so a '&' or '<' in a title
    // stays text and does not become markup.
    auto v = [](const QVariantMap& r, const char* k) {
        return platform::report::formatValue(r.value(QLatin1String(k))).toHtmlEscaped();
    };
    for (const QVariantMap& r : rows) {
        out +=
            QStringLiteral(
                "<hr><p><span class=l>ENTIDADE / INSTITUIÇÃO:</span> %1 <span class=l>STATUS:</span> %2<br>")
                .arg(v(r, "ENTIDADE"), v(r, "STATUS"));
        out += QStringLiteral("<span class=l>ÁREA / DEPARTAMENTO:</span> %1 %2<br>")
                   .arg(v(r, "AREA1"), v(r, "AREA2"));
        out +=
            QStringLiteral(
                "<span class=l>ASSUNTO / ATIVIDADE:</span> %1 %2 <span class=l>ATUALIZADO EM:</span> %3</p>")
                .arg(v(r, "ID"), v(r, "TITULO"), v(r, "DATA_ALTERACAO"));
        // Each formatted text is inserted as its converted body only, so the file stays a single
        // html/body document.
        out += QStringLiteral("<p class=l>PROVIDÊNCIAS / OBSERVAÇÕES:</p>") +
               htmlOf(r.value(QStringLiteral("PROVIDENCIA2")).toString());
        out += QStringLiteral("<p class=l>RESULTADO:</p>") +
               htmlOf(r.value(QStringLiteral("OBSERVACAO")).toString());
        out += QStringLiteral(
                   "<p><span class=l>Responsável:</span> %1 <span class=l>Responsavel:</span> %2 "
                   "<span class=l>Responsavel:</span> %3<br><span class=l>Data de Início:</span> %4 "
                   "<span class=l>Prazo Conclusão:</span> %5 <span class=l>Data de Término:</span> %6</p>")
                   .arg(v(r, "RESPONSAVEL1"), v(r, "RESPONSAVEL2"), v(r, "RESPONSAVEL3"), v(r, "DATA_INICIO"),
                        v(r, "PRAZO_CONCLUSAO"), v(r, "DATA_TERMINO"));
    }
    out += QStringLiteral("</body></html>");
    return out.toUtf8();
}

int pdfPages(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    // Returns -1 when pdfinfo does not finish within 60 seconds or cannot be started, and also
    // when no "Pages:" line is found.
    if (!p.waitForFinished(60000)) return -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for a non-numeric argument, so the max keeps at least one run and one item.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int items = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        std::fprintf(stderr, "soffice (LibreOffice) not installed\n");
        return 2;
    }
    QTemporaryDir dir;
    const QList<QVariantMap> rows = records(items);
    // The texts are built from Latin-1, one character per byte, so their sizes are the RTF bytes
    // reported.
    qsizetype rtfBytes = 0;
    for (const QVariantMap& r : rows)
        rtfBytes += r.value(QStringLiteral("PROVIDENCIA2")).toString().size() +
                    r.value(QStringLiteral("OBSERVACAO")).toString().size();

    const QString ours = dir.filePath(QStringLiteral("kdv0001.pdf"));
    QString error;
    const double bestOurs = bench::bestOf(runs, [&] {
        platform::report::Report report = workplan::generalReportLayout();
        report.records = rows;
        // A failed write with no message still sets the error. The error is never cleared, so one
        // failed run out of several makes main exit with 2.
        if (!platform::report::writePdf(report, ours, &error) && error.isEmpty()) error = QStringLiteral("?");
    });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "report failed: %s\n", qPrintable(error));
        return 2;
    }

    const QString html = dir.filePath(QStringLiteral("kdv0001.html"));
    {
        QFile f(html);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        f.write(htmlDocument(rows));
    }
    // LibreOffice is given its own profile inside the temporary directory, so its user settings do
    // not affect the timing. The profile is deleted with the directory.
    const QString profile =
        QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("perfil"));
    const QString outDir = dir.filePath(QStringLiteral("lo"));
    QDir().mkpath(outDir);
    // A first conversion makes LibreOffice's profile; it is not counted.
    QProcess::execute(QStringLiteral("soffice"),
                      {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                       QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, html});
    // Holds the exit code of the last run that failed. Zero means every timed conversion
    // succeeded.
    int failed = 0;
    const double bestLo = bench::bestOf(runs, [&] {
        // Each timed conversion starts with no earlier PDF in the directory, so the file that
        // pdfPages reads is the one from the last run.
        QFile::remove(QDir(outDir).filePath(QStringLiteral("kdv0001.pdf")));
        const int rc = QProcess::execute(
            QStringLiteral("soffice"),
            {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("pdf:writer_web_pdf_Export"), QStringLiteral("--outdir"), outDir, html});
        if (rc != 0) failed = rc;
    });
    if (failed != 0) {
        std::fprintf(stderr, "soffice failed (%d)\n", failed);
        return 2;
    }
    const QString loPdf = QDir(outDir).filePath(QStringLiteral("kdv0001.pdf"));

    // The denominator has a floor of 1 ms, which avoids dividing by zero on a very fast run.
    // Example: 9000 ms against 2500 ms gives 3.60.
    const double ratio = bestLo / std::max(1.0, bestOurs);
    std::printf("general report, %d items, %.1f MB of RTF, best of %d runs\n", items, rtfBytes / 1e6, runs);
    std::printf("  %-38s %8.0f ms  %5d pages\n", "report layer -> PDF", bestOurs, pdfPages(ours));
    std::printf("  %-38s %8.0f ms  %5d pages\n", "soffice HTML -> PDF", bestLo, pdfPages(loPdf));
    std::printf("  LibreOffice / report layer: %.2fx (goal: at least 3x)\n", ratio);
    // Exits with 0 only when LibreOffice takes at least three times as long as the report layer,
    // and with 1 otherwise. Failures have already returned 2.
    return ratio >= 3.0 ? 0 : 1;
}
