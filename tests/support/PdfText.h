#pragma once
// Reading back the PDF files the program writes with poppler's tools
// (poppler-utils): the independent check of the reports.

#include <QString>
#include <QStringList>

namespace testing {

// True when pdftotext and pdffonts are on the PATH.
bool popplerInstalled();
// The pages of a PDF file as text in their layout (pdftotext -layout).
QStringList pdfPages(const QString& path);
// The fonts a PDF file uses, as pdffonts lists them (one line each).
QStringList pdfFonts(const QString& path);
// The pages of a PDF file as one text, each run of spaces and tabs folded
// into one space (what the layout's columns leave between words).
QString pdfText(const QString& path);
// Index of the first page holding `text`, -1 when none does.
int pageOf(const QStringList& pages, const QString& text);
// The default printer writes PDF files at `path` from now on, with no window
// (the report layer's printer setup; set it to nullptr when done).
void printToPdf(const QString& path);

}  // namespace testing

// Skips the test without poppler, or fails it where the tools are required.
#define REQUIRE_POPPLER()                                                                             \
    do {                                                                                              \
        if (!testing::popplerInstalled()) {                                                           \
            if (qEnvironmentVariableIsSet("VELTRA_TEST_REQUIRE_TOOLS"))                               \
                QFAIL("pdftotext (poppler-utils) not installed");                                     \
            QSKIP("pdftotext (poppler-utils) not installed: install poppler-utils to check reports"); \
        }                                                                                             \
    } while (0)
