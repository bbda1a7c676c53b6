#pragma once

#include <QString>
#include <QValidator>

namespace varnel {

// The search box's text as the server expects it: Turkish letters replaced by plain Latin
// ones (ğ→g, ü→u, ş→s, ö→o, ç→c, ı→I, and their capitals, İ→I), then every letter in upper case.
QString foldSearchText(const QString &typed);

// The server takes a search text of at most this many characters.
inline constexpr int kMaxSearchTextLength = 100;

// A search needs at least 3 characters besides the blanks around them.
bool searchTextLongEnough(const QString &text);

// Folds what is typed into the search box as it enters.
class SearchTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override {
        input = foldSearchText(input);
        return Acceptable;
    }
};

} // namespace varnel
