#pragma once
// Colours in the toolkit's name form, as settings and screens of the system
// keep them: a name ("clBtnFace", "clRed") for the named colours, otherwise
// "$00BBGGRR" (a dollar sign and eight hexadecimal digits, blue first).

#include <QColor>
#include <QString>
#include <optional>

namespace platform::text {

// The name of a colour: a standard colour's name when the value is one, else "$00BBGGRR".
QString colorToString(const QColor& c);
// A colour from its name (any letter case), "$00BBGGRR", "0x..." or a decimal value.
std::optional<QColor> stringToColor(const QString& text);
// A colour text in the form colorToString gives: a named or system colour's
// name as the toolkit spells it ("CLBTNFACE" gives "clBtnFace"), any other
// colour as colorToString names it; empty when the text is no colour.
QString canonicalColorName(const QString& text);
// A colour from the toolkit's value $00BBGGRR (blue in the high byte).
QColor fromValue(quint32 bgr);
// The button-face colour of the workstation ("clBtnFace").
QColor buttonFace();

// The HTML colour of the e-mail converter: the sixteen standard colours and
// the automatic text colour by name, any other named colour "#000000", a
// colour without a name "#RRGGBB".
QString htmlColorOf(const QColor& c, bool automatic);

}  // namespace platform::text
