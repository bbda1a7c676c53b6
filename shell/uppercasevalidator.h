#pragma once

#include <QValidator>

namespace varnel {

// Turns typed letters into upper case as they enter a box.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace varnel
