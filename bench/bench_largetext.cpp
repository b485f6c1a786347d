// Opening large formatted texts: from the stored RTF to the editor shown and
// ready to show and scroll it, against LibreOffice converting the same RTF
// file to text, measured in the same run.
//
//   build/bin/bench_largetext [runs=3] [paragraphs...]   (default 100000 1000000)
//
// Text: n empty paragraphs in the Windows rich-edit control's form (a header
// with the font table, then one "\par" line each), as the stored texts that
// kept the program busy for minutes. 100,000 is the most the editor accepts
// (RichEdit::kMaxParagraphs); 1,000,000 stands for a text stored before
// there was a limit.
//
// Ours: a RichEdit in a shown window (offscreen, 800 x 600), new for each
// run, timed from loadStored() until the window has processed its events
// once and painted (QWidget::grab()): the editor then shows the start of the
// text and scrolls. The text below is laid out afterwards in steps between
// the program's events; "rest" is that work done at once (the layout's
// documentSize()), shown apart and not counted as waiting.
//
// LibreOffice: `soffice --headless -env:UserInstallation=<own profile>
// --convert-to txt:Text --outdir <folder> file.rtf`, timed from the start of
// the process to its end, after one untimed conversion of a small file that
// creates the profile. It reads the whole file and writes all of its text.
//
// Output: per size the median of the runs with the lowest and the highest,
// and LibreOffice's median over ours. The exit code is 0 when the largest
// text the editor accepts is ready within a second (median), 1 when not, 2
// on a failure.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "platform/richtext/RichEdit.h"

namespace {

using platform::richtext::RichEdit;

QByteArray richEditText(int paragraphs) {
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    out.reserve(out.size() + qsizetype(paragraphs) * 6 + 8);
    for (int i = 0; i < paragraphs; ++i) out += "\\par\r\n";
    out += "}\r\n";
    return out;
}

// One conversion by LibreOffice, in milliseconds; negative when it failed.
double libreOffice(const QString& profile, const QString& file, const QString& outDir) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text"),
             QStringLiteral("--outdir"), outDir, file});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const QString txt = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".txt"));
    if (!QFile::exists(txt)) return -1;
    QFile::remove(txt);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.empty()) sizes = {100'000, 1'000'000};

    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("perfil"));
    const bool office = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    if (office) {
        const QString small = dir.filePath(QStringLiteral("pequeno.rtf"));
        QFile f(small);
        if (!f.open(QIODevice::WriteOnly) || f.write(richEditText(10)) < 0) return 2;
        f.close();
        if (libreOffice(profile, small, dir.path()) < 0) {
            std::fprintf(stderr, "soffice could not convert a small file\n");
            return 2;
        }
    }

    std::printf("%d runs each; times in ms: median (lowest-highest)\n", runs);
    std::printf("%12s %26s %10s %26s %8s\n", "paragraphs", "ours: ready to show", "rest",
                "LibreOffice to text", "LO/ours");
    double largestAccepted = -1;
    for (int n : sizes) {
        const QByteArray data = richEditText(n);
        const QString stored = QString::fromLatin1(data);
        const QString file = dir.filePath(QStringLiteral("texto%1.rtf").arg(n));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return 2;
        f.close();

        std::vector<double> ready, rest;
        for (int r = 0; r < runs; ++r) {
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* editor = new RichEdit(&window);
            layout->addWidget(editor);
            window.resize(800, 600);
            window.show();
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            editor->loadStored(stored);
            QApplication::processEvents();
            window.grab();
            ready.push_back(double(t.nsecsElapsed()) / 1e6);
            if (editor->document()->blockCount() != n) {
                std::fprintf(stderr, "%d paragraphs read as %d\n", n, editor->document()->blockCount());
                return 2;
            }
            t.start();
            editor->document()->documentLayout()->documentSize();
            rest.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::vector<double> theirs;
        for (int r = 0; office && r < runs; ++r) {
            const double ms = libreOffice(profile, file, dir.path());
            if (ms < 0) {
                std::fprintf(stderr, "soffice could not convert %d paragraphs\n", n);
                return 2;
            }
            theirs.push_back(ms);
        }
        const bench::Spread o = bench::spreadOf(ready), l = bench::spreadOf(theirs);
        const QByteArray ours = QStringLiteral("%1 (%2-%3)")
                                    .arg(o.median, 0, 'f', 1)
                                    .arg(o.low, 0, 'f', 1)
                                    .arg(o.high, 0, 'f', 1)
                                    .toLatin1();
        const QByteArray lo = office ? QStringLiteral("%1 (%2-%3)")
                                           .arg(l.median, 0, 'f', 1)
                                           .arg(l.low, 0, 'f', 1)
                                           .arg(l.high, 0, 'f', 1)
                                           .toLatin1()
                                     : QByteArray("not installed");
        std::printf("%12d %26s %10.1f %26s %8s\n", n, ours.constData(), bench::spreadOf(rest).median,
                    lo.constData(),
                    office ? QByteArray::number(l.median / o.median, 'f', 1).constData() : "-");
        if (n <= RichEdit::kMaxParagraphs) largestAccepted = o.median;
    }
    if (largestAccepted < 0) return 0;
    const bool met = largestAccepted <= 1000;
    std::printf("goal: the largest text the editor accepts ready within 1000 ms: %s\n",
                met ? "met" : "not met");
    return met ? 0 : 1;
}
