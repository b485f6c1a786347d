// Composing the work-plan e-mail of an item whose two formatted texts are
// about 100 KB of RTF each (the letter in a rich-text document, its HTML
// body, the plain alternative, email.html written and shown in the preview),
// against unrtf converting the same two texts to HTML, in the same run.
//
//   build/bin/bench_workplanemail [runs=10] [kilobytes=100]
//
// It is built with the tests: it works in their logged-in session
// (tests/support/TestSession, embedded database). Two compositions are timed:
//  - on the screen: the item is read once when the screen opens; one
//    composition is a click on the "Status" content box, which recomposes the
//    whole letter as the user sees it (the preview changes the lines that
//    differ);
//  - from RTF: both texts read from their RTF, the letter written, converted,
//    its plain text taken, email.html written and a preview that showed
//    nothing before filled with the whole page and painted.
// unrtf is run once per text per run (--html --nopict, output discarded);
// its time is the sum of both. Reports the best of the runs of each and the
// ratios; the exit code is 0 when both compositions are faster than unrtf,
// 1 when not, 2 on a failure.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <cstdio>

#include "BenchTiming.h"
#include "RtfSample.h"
#include "core/TextUtils.h"
#include "framework/EmailScreen.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichText.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "workplan/WorkPlanEmailScreen.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int kilobytes = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty()) {
        std::fprintf(stderr, "unrtf not installed\n");
        return 2;
    }
    const QByteArray provisions = bench::sampleRtf(kilobytes * 1024, 7);
    const QByteArray results = bench::sampleRtf(kilobytes * 1024, 8);

    testing::TestSession s;
    s.open(QStringLiteral("benchemail"));
    if (!s.loggedIn()) {
        std::fprintf(stderr, "no session\n");
        return 2;
    }
    using testing::exec;
    exec(QStringLiteral(
        "INSERT INTO TIPO_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (1, 'ENTIDADE', 'S', 1)"));
    exec(
        QStringLiteral("INSERT INTO SUB_ITEM_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA, ID_TIPO_TRABALHO) "
                       "VALUES (11, 'JURÍDICO', 'S', 1, 1)"));
    exec(QStringLiteral(
        "INSERT INTO STATUS_TRABALHO (ID, DESCRICAO, ATIVO, ID_EMPRESA) VALUES (31, 'ABERTO', 'S', 1)"));
    exec(QStringLiteral(
             "INSERT INTO PLANO_TRABALHO (ID, ID_EMPRESA, ID_TIPO, ID_SUBITEM, TITULO, ID_STATUS, "
             "PROVIDENCIA2, OBSERVACAO, DELETADO) VALUES (500, 1, 1, 11, 'REUNIÃO', 31, ?, ?, 'N')"),
         {QString::fromLatin1(provisions), QString::fromLatin1(results)});

    qint64 bestCompose = -1, firstOpen = -1;
    int htmlBytes = 0;
    platform::dialogs::Recorder rec;
    QElapsedTimer opening;
    rec.onModal = [&](QDialog* d) {
        firstOpen = opening.elapsed();
        auto* screen = qobject_cast<framework::EmailScreen*>(d);
        if (!screen) return;
        QCheckBox* status = screen->optionBox(3);
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(6, status->height() / 2));
            QApplication::processEvents();
            const qint64 ms = t.elapsed();
            if (bestCompose < 0 || ms < bestCompose) bestCompose = ms;
        }
        htmlBytes = int(screen->html().toUtf8().size());
    };
    opening.start();
    workplan::WorkPlanEmailScreen::run(s.session(), QStringLiteral("500"), nullptr);
    if (bestCompose < 0) {
        std::fprintf(stderr, "the e-mail screen did not open\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString files[2] = {dir.filePath(QStringLiteral("providencias.rtf")),
                              dir.filePath(QStringLiteral("resultado.rtf"))};
    const QByteArray* texts[2] = {&provisions, &results};
    for (int i = 0; i < 2; ++i) {
        QFile f(files[i]);
        if (!f.open(QIODevice::WriteOnly)) return 2;
        f.write(*texts[i]);
    }
    // From RTF, as a screen composes its first letter.
    const QString stored[2] = {QString::fromLatin1(provisions), QString::fromLatin1(results)};
    const QString page = dir.filePath(QStringLiteral("email.html"));
    int fromRtfLines = 0;
    double bestFromRtf = 1e300;
    for (int i = 0; i < runs; ++i) {
        QTextBrowser shown;  // a preview that showed nothing before
        shown.resize(900, 400);
        shown.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        QTextDocument letterDoc;
        platform::richtext::setEditorDefaults(&letterDoc);
        {
            framework::Letter letter(&letterDoc);
            letter.line(QStringLiteral("MARDEVOLO OPLEM / DURVENT"));
            letter.line(QStringLiteral("<b>PROVIDÊNCIAS / OBSERVAÇÕES:</b> "));
            letter.storedText(stored[0]);
            letter.line(QStringLiteral("<b>RESULTADO:</b> "));
            letter.storedText(stored[1]);
        }
        core::HtmlLetter converted = core::RichTextToHtmlPage(&letterDoc);
        const QString plain = letterDoc.toPlainText();
        QFile out(page);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(converted.html.toUtf8());
        out.close();
        QStringList keys;
        core::ShowPage(&shown, &keys, converted);
        shown.repaint();
        bestFromRtf = std::min(bestFromRtf, double(t.nsecsElapsed()) / 1e6);
        fromRtfLines = shown.document()->blockCount();
        if (plain.isEmpty()) return 2;
    }

    bool unrtfOk = true;
    const double bestUnrtf = bench::bestOf(runs, [&] {
        for (const QString& file : files) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("--nopict"), file});
            unrtfOk = p.waitForFinished(-1) && p.exitCode() == 0 && unrtfOk;
        }
    });
    if (!unrtfOk) {
        std::fprintf(stderr, "unrtf failed\n");
        return 2;
    }
    s.close();

    std::printf("work-plan e-mail, two texts of %d KB of RTF, best of %d runs\n", kilobytes, runs);
    std::printf("  %-46s %8lld ms\n", "screen opened (item read, first composition)", (long long)firstOpen);
    std::printf("  %-46s %8lld ms  (%d bytes of HTML)\n", "on the screen: a content box clicked",
                (long long)bestCompose, htmlBytes);
    std::printf("  %-46s %8.1f ms  (%d lines in the preview)\n", "from RTF: texts read, whole preview filled",
                bestFromRtf, fromRtfLines);
    std::printf("  %-46s %8.1f ms\n", "unrtf --html of both texts", bestUnrtf);
    const double onScreen = bestUnrtf / double(std::max<qint64>(1, bestCompose));
    const double fromRtf = bestUnrtf / std::max(0.001, bestFromRtf);
    std::printf("  unrtf / composition on the screen: %.2fx\n", onScreen);
    std::printf("  unrtf / composition from RTF:      %.2fx\n", fromRtf);
    return onScreen > 1.0 && fromRtf > 1.0 ? 0 : 1;
}
