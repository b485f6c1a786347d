#pragma once
// What the text fields of the screens accept as they are typed into.

#include <QValidator>

namespace framework {

// Converts the letters to upper or lower case as they are typed.
class LetterCaseValidator : public QValidator {
    Q_OBJECT
public:
    enum class Case { Upper, Lower };
    explicit LetterCaseValidator(Case c, QObject* parent = nullptr) : QValidator(parent), case_(c) {}
    State validate(QString& input, int& pos) const override;

private:
    Case case_;
};

// Digits only (codes and area codes).
class DigitsValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

}  // namespace framework
