/*
 * Two input validators: one rewrites typed text to a fixed letter case, the other rejects any
 * character that is not a digit.
 */
#include "framework/FieldValidators.h"

namespace framework {

QValidator::State LetterCaseValidator::validate(QString& input, int& pos) const {
    input = case_ == Case::Upper ? input.toUpper() : input.toLower();
    // Case conversion may change the text's length, so the cursor is clamped to the new end.
    if (pos > input.size()) pos = int(input.size());
    return Acceptable;
}

QValidator::State DigitsValidator::validate(QString& input, int& pos) const {
    (void)pos;
    // Empty text passes; a single character outside '0' to '9' makes the whole input Invalid.
    for (QChar c : input)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
    return Acceptable;
}

}  // namespace framework
