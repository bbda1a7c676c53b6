/*
 * Rounds and formats money values through decimal text. toCents turns a double into the digits of
 * its hundredths, taken from the shortest round-trip scientific text, so rounding works on the
 * digits a person reads rather than on binary fractions. roundToCents parses those digits back as
 * a double, and formatAmount lays the same digits out with Turkish separators, so the two agree on
 * every value.
 */
#include "core/formats.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace varnel {

namespace {

// |x| rounded to hundredths, as the decimal digits of |x| * 100 without leading zeros.
struct Cents {
    bool negative = false;
    std::string digits;
};

Cents toCents(double x) {
    // Shortest round-trip text in scientific form: d[.ddd]e±XX.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    (void)ec; // 64 characters hold every finite double
    const std::string_view text(buffer, end - buffer);

    Cents result;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        result.negative = true;
        ++pos;
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = pos; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    int exponent = 0;
    const char *expBegin = text.data() + e + 1;
    if (*expBegin == '+')
        ++expBegin;
    std::from_chars(expBegin, text.data() + text.size(), exponent);

    // digits[i] weighs 10^(exponent - i); hundredths are the digits up to index exponent + 2.
    const long kept = static_cast<long>(exponent) + 3;
    std::string cents;
    bool roundUp = false;
    // kept 0 means the first digit is the thousandths, so 0.005 (5e-03) becomes "1"; anything
    // smaller rounds to zero with cents left empty.
    if (kept <= 0) {
        roundUp = kept == 0 && digits[0] >= '5';
    } else if (static_cast<std::size_t>(kept) >= digits.size()) {
        cents = digits + std::string(static_cast<std::size_t>(kept) - digits.size(), '0');
    } else {
        cents = digits.substr(0, static_cast<std::size_t>(kept));
        roundUp = digits[static_cast<std::size_t>(kept)] >= '5';
    }
    if (roundUp) {
        std::size_t i = cents.size();
        // Trailing nines carry: "999" plus one becomes "000" and then "1000" when the carry runs
        // off the front.
        while (i > 0 && cents[i - 1] == '9')
            cents[--i] = '0';
        if (i == 0)
            cents.insert(cents.begin(), '1');
        else
            ++cents[i - 1];
    }
    const std::size_t firstNonZero = cents.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        result.negative = false; // no "-0,00" and no -0.0
        result.digits = "0";
    } else {
        result.digits = cents.substr(firstNonZero);
    }
    return result;
}

} // namespace

double roundToCents(double x) {
    if (!std::isfinite(x))
        return x;
    const Cents c = toCents(x);
    const std::string text = (c.negative ? "-" : "") + c.digits + "e-2";
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

QString formatAmount(double x) {
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    if (!std::isfinite(x))
        return turkish.toString(x);

    const Cents c = toCents(x);
    std::string digits = c.digits;
    // Padding to three digits guarantees an integer digit: 0.05 gives "5", which becomes "005" and
    // prints as 0,05.
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    const std::size_t integerDigits = digits.size() - 2;

    QString text;
    if (c.negative)
        text += turkish.negativeSign();
    for (std::size_t i = 0; i < integerDigits; ++i) {
        // A separator goes before each digit that starts a group of three counted from the right;
        // for "1234567" (seven integer digits) that is before indices 1 and 4, giving 1.234.567.
        if (i > 0 && (integerDigits - i) % 3 == 0)
            text += turkish.groupSeparator();
        text += QLatin1Char(digits[i]);
    }
    text += turkish.decimalPoint();
    text += QLatin1Char(digits[integerDigits]);
    text += QLatin1Char(digits[integerDigits + 1]);
    return text;
}

} // namespace varnel
