/*
 * Builds an RTF document of at least `target` bytes: a fixed header with three fonts and three
 * colours, then paragraphs added until that size is reached. Each paragraph has its own alignment,
 * font, size and words, and some words are wrapped in bold, italic, underline or colour runs. A
 * small generator started from `seed` makes every choice, so equal seeds give byte-identical
 * output.
 */
#pragma once
// Formatted texts in the rich-edit control's form for the benchmarks:
// accents, runs of bold, italic, underline, colours, fonts and sizes,
// aligned paragraphs. The same seed gives the same text.

#include <QByteArray>

namespace bench {

inline QByteArray sampleRtf(qsizetype target, unsigned seed = 12345) {
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil\\fcharset0 "
        "Tahoma;}{\\f1\\fnil\\fcharset0 "
        "Arial;}{\\f2\\fnil\\fcharset0 Courier New;}}\r\n{\\colortbl "
        ";\\red255\\green0\\blue0;\\red0\\green0\\blue128;"
        "\\red0\\green128\\blue0;}\r\n\\viewkind4\\uc1";
    const char* words[] = {
        "reuni\\'e3o",      "associa\\'e7\\'e3o", "diretoria",  "a\\'e7\\'f5es", "presta\\'e7\\'e3o",
        "contas",           "assembl\\'e9ia",     "entidade",   "\\'e1rea",      "respons\\'e1vel",
        "provid\\'eancias", "resultados",         "cronograma", "or\\'e7amento", "patroc\\'ednio"};
    const char* aligns[] = {"", "\\qc", "\\qr", "\\qj"};
    // Unsigned arithmetic wraps modulo 2^32, and the bits above the lowest 16 are reduced to
    // 0..n-1. For example, rnd(3) picks font 0, 1 or 2, and rnd(15) picks any of the 15 words.
    auto rnd = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int par = 0;
    // The size is checked only between paragraphs, so the output goes past `target` by up to one
    // paragraph plus the closing brace.
    while (out.size() < target) {
        out += "\\pard";
        out += aligns[par++ % 4];
        // \fs counts half-points, so 16 + 2 * rnd(8) gives 16 to 30, which is 8 to 15 points.
        out += "\\f" + QByteArray::number(rnd(3)) + "\\fs" + QByteArray::number(16 + 2 * rnd(8)) + " ";
        const unsigned n = 20 + rnd(60);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned style = rnd(12);
            const char* w = words[rnd(15)];
            if (style == 0)
                out += QByteArray("\\b ") + w + "\\b0 ";
            else if (style == 1)
                out += QByteArray("\\i ") + w + "\\i0 ";
            else if (style == 2)
                out += QByteArray("\\ul ") + w + "\\ulnone ";
            else if (style == 3)
                out += QByteArray("\\cf") + QByteArray::number(1 + rnd(3)) + " " + w + "\\cf0 ";
            else
                out += QByteArray(w) + " ";
        }
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

}  // namespace bench
