// libFuzzer target for the RTF reader: any input is read as plain text and
// into a document; a document read is written and read again, which must give
// the same text; the e-mail HTML is built from it.
//
// Build with clang (see tests/fuzz/README.md):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELTRA_FUZZ=ON
//   ninja -C build-fuzz rtf_fuzzer
//   build-fuzz/bin/rtf_fuzzer -max_total_time=300 corpus/ tests/platform/rtf/fixtures

#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

#include "core/TextUtils.h"
#include "platform/richtext/RichText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rtf_fuzzer";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)platform::richtext::toPlainText(input);
    QTextDocument doc;
    platform::richtext::setEditorDefaults(&doc);
    if (!platform::richtext::read(input, &doc)) return 0;
    const QByteArray written = platform::richtext::write(&doc);
    for (char c : written)
        if (static_cast<unsigned char>(c) >= 0x80) std::abort();  // the writer's output is 7-bit
    QTextDocument again;
    platform::richtext::setEditorDefaults(&again);
    if (!platform::richtext::read(written, &again)) std::abort();
    if (again.toRawText() != doc.toRawText()) std::abort();
    // The page built with the HTML has a key per line, and the HTML is the plain conversion's.
    const core::HtmlLetter converted = core::RichTextToHtmlPage(&doc);
    if (converted.page && converted.lineKeys.size() != converted.page->blockCount()) std::abort();
    if (converted.html != core::RichTextToHtml(&doc)) std::abort();
    return 0;
}
