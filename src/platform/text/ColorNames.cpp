/*
 * Translates colours between QColor and the toolkit's colour texts. kNamed serves both directions.
 * kSystem names are resolved only when reading, through the application palette, so a palette
 * colour is written back as a named colour's name or as its "$00BBGGRR" value. canonicalColorName
 * combines both. htmlColorOf uses kNamed's html field for the e-mail output.
 */
#include "platform/text/ColorNames.h"

#include <QApplication>
#include <QPalette>

namespace platform::text {

namespace {

// html is null for the named colours outside the sixteen standard ones; htmlColorOf turns those
// into "#000000".
struct Named {
    const char* name;
    QRgb rgb;
    const char* html;  // nullptr: one of the other named colours
};

// The standard colours, then the toolkit's other named colours.
const Named kNamed[] = {
    {"clBlack", 0x000000, "#000000"}, {"clMaroon", 0x800000, "#800000"},   {"clGreen", 0x008000, "#008000"},
    {"clOlive", 0x808000, "#808000"}, {"clNavy", 0x000080, "#000080"},     {"clPurple", 0x800080, "#800080"},
    {"clTeal", 0x008080, "#008080"},  {"clGray", 0x808080, "#808080"},     {"clSilver", 0xC0C0C0, "#C0C0C0"},
    {"clRed", 0xFF0000, "#FF0000"},   {"clLime", 0x00FF00, "#00FF00"},     {"clYellow", 0xFFFF00, "#FFFF00"},
    {"clBlue", 0x0000FF, "#0000FF"},  {"clFuchsia", 0xFF00FF, "#FF00FF"},  {"clAqua", 0x00FFFF, "#00FFFF"},
    {"clWhite", 0xFFFFFF, "#FFFFFF"}, {"clMoneyGreen", 0xC0DCC0, nullptr}, {"clSkyBlue", 0xA6CAF0, nullptr},
    {"clCream", 0xFFFBF0, nullptr},   {"clMedGray", 0xA0A0A4, nullptr},
};

struct System {
    const char* name;
    QPalette::ColorRole role;
    QPalette::ColorGroup group;
};

// Each name reads the palette at the moment it is looked up, so its colour follows the current
// application style.
const System kSystem[] = {
    {"clBtnFace", QPalette::Button, QPalette::Active},
    {"clBtnText", QPalette::ButtonText, QPalette::Active},
    {"clWindow", QPalette::Base, QPalette::Active},
    {"clWindowText", QPalette::Text, QPalette::Active},
    {"clHighlight", QPalette::Highlight, QPalette::Active},
    {"clHighlightText", QPalette::HighlightedText, QPalette::Active},
    {"clBtnShadow", QPalette::Dark, QPalette::Active},
    {"clBtnHighlight", QPalette::Light, QPalette::Active},
    {"clGrayText", QPalette::Text, QPalette::Disabled},
    {"clInfoBk", QPalette::ToolTipBase, QPalette::Active},
    {"clInfoText", QPalette::ToolTipText, QPalette::Active},
    {"clMenu", QPalette::Window, QPalette::Active},
    {"clMenuText", QPalette::WindowText, QPalette::Active},
};

// QApplication::palette needs a GUI application. When the instance is missing or is only a core
// application, a default QPalette is used instead.
QPalette palette() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette() : QPalette();
}

}  // namespace

QColor buttonFace() {
    return palette().color(QPalette::Active, QPalette::Button);
}

QString colorToString(const QColor& c) {
    // Alpha is dropped before the comparison, and the first kNamed entry with the same RGB gives
    // the name.
    const QRgb v = c.rgb() & 0xFFFFFF;
    for (const Named& n : kNamed)
        if (n.rgb == v) return QLatin1String(n.name);
    // Blue comes first, as the toolkit stores it: QColor(0x12, 0x34, 0x56) gives "$00563412".
    return QStringLiteral("$00%1%2%3")
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<QColor> stringToColor(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (const Named& n : kNamed)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return QColor::fromRgb(n.rgb);
    for (const System& s : kSystem)
        if (t.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return palette().color(s.group, s.role);
    // "$" and "0x" prefixes are read as hexadecimal, anything else as decimal. fromValue then
    // ignores the top byte, so "$00563412" gives red 0x12, green 0x34 and blue 0x56.
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < 0 || v > 0xFFFFFFFFLL) return std::nullopt;
    return fromValue(quint32(v));
}

QString canonicalColorName(const QString& text) {
    const QString t = text.trimmed();
    // System names are matched here first because stringToColor would turn them into plain values.
    for (const System& s : kSystem)
        if (t.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) return QLatin1String(s.name);
    const std::optional<QColor> c = stringToColor(t);
    return c ? colorToString(*c) : QString();
}

QColor fromValue(quint32 bgr) {
    // The low byte is red: 0x00563412 gives (0x12, 0x34, 0x56). Bits above 24 are ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString htmlColorOf(const QColor& c, bool automatic) {
    // Automatic text is always black, whatever c holds.
    if (automatic) return QStringLiteral("#000000");
    const QRgb v = c.rgb() & 0xFFFFFF;
    for (const Named& n : kNamed)
        if (n.rgb == v) return n.html ? QLatin1String(n.html) : QStringLiteral("#000000");
    // Unlike colorToString, this writes red first: QColor(0x12, 0x34, 0x56) gives "#123456".
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace platform::text
