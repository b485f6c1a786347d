// RTF conversions of a 1 MB document (plain text, and the e-mail HTML through
// a document as the screens build it) against unrtf --text and unrtf --html
// on the same file, measured in the same run. Reports the best of several
// runs of each and the ratios.
//
//   bench_rtf [runs] [file.rtf]   (without a file, a 1 MB document is generated)

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <functional>

#include "BenchTiming.h"
#include "RtfSample.h"
#include "core/TextUtils.h"
#include "platform/richtext/RichText.h"

namespace {

using bench::bestOf;

void runTool(const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("unrtf"), args);
    p.waitForFinished(-1);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QTemporaryDir dir;
    QString path;
    QByteArray data;
    if (argc > 2) {
        path = QString::fromLocal8Bit(argv[2]);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return 1;
        data = f.readAll();
    } else {
        data = bench::sampleRtf(1024 * 1024);
        path = dir.filePath(QStringLiteral("bench.rtf"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(data);
    }

    QString text;
    const double ourText = bestOf(runs, [&] { text = platform::richtext::toPlainText(data); });
    QString html;
    const double ourHtml = bestOf(runs, [&] {
        QTextDocument doc;
        platform::richtext::setEditorDefaults(&doc);
        platform::richtext::read(data, &doc);
        html = core::RichTextToHtml(&doc);
    });
    std::printf("document: %lld bytes of RTF, %lld characters of text\n", qlonglong(data.size()),
                qlonglong(text.size()));
    std::printf("RTF to text : %8.1f ms\n", ourText);
    std::printf("RTF to HTML : %8.1f ms (read into a document and convert)\n", ourHtml);
    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty()) {
        std::printf("unrtf not installed: no comparison\n");
        return 0;
    }
    const double unrtfText = bestOf(runs, [&] { runTool({QStringLiteral("--text"), path}); });
    const double unrtfHtml = bestOf(runs, [&] { runTool({QStringLiteral("--html"), path}); });
    std::printf("unrtf --text: %8.1f ms\n", unrtfText);
    std::printf("unrtf --html: %8.1f ms\n", unrtfHtml);
    std::printf("text: %.1f times faster than unrtf; HTML: %.1f times faster than unrtf\n",
                unrtfText / ourText, unrtfHtml / ourHtml);
    return 0;
}
