/*
 * Maps each code point to a weight, so comparing the resulting u32strings gives a case-insensitive
 * Turkish order: ASCII symbols first, then digits, then the 32 letters, then every other code
 * point. The key builders and the prefix test share foldWeight, so a prefix folded from a QString
 * matches UTF-8 text.
 */
#include "widgets/turkishtext.h"

#include <iterator>

namespace varnel {

namespace {

constexpr char32_t kLetterBase = 0x200;
constexpr char32_t kOtherBase = 0x10000;

// Position in the Turkish alphabet (with Q, W, X), upper and lower case alike.
int turkishLetter(char32_t cp) {
    static constexpr char32_t upper[] = {U'A', U'B', U'C', U'Ç', U'D', U'E', U'F', U'G',
                                         U'Ğ', U'H', U'I', U'İ', U'J', U'K', U'L', U'M',
                                         U'N', U'O', U'Ö', U'P', U'Q', U'R', U'S', U'Ş',
                                         U'T', U'U', U'Ü', U'V', U'W', U'X', U'Y', U'Z'};
    static constexpr char32_t lower[] = {U'a', U'b', U'c', U'ç', U'd', U'e', U'f', U'g',
                                         U'ğ', U'h', U'ı', U'i', U'j', U'k', U'l', U'm',
                                         U'n', U'o', U'ö', U'p', U'q', U'r', U's', U'ş',
                                         U't', U'u', U'ü', U'v', U'w', U'x', U'y', U'z'};
    for (int i = 0; i < int(std::size(upper)); ++i)
        if (upper[i] == cp || lower[i] == cp)
            return i;
    switch (cp) { // circumflexed vowels of Turkish words sort with their plain letters
    case U'â':
    case U'Â':
        return 0;
    case U'î':
    case U'Î':
        return 11;
    case U'û':
    case U'Û':
        return 25;
    default:
        return -1;
    }
}

// Punctuation < digits < letters < everything else.
char32_t foldWeight(char32_t cp) {
    // Example: 'C' is letter 2 and weighs 0x202, 'Ç' weighs 0x203 and 'D' 0x204, while '7' weighs
    // 0x107. ASCII letters reach turkishLetter before the below-0x80 test, so only non-letters
    // keep their own value.
    if (cp >= U'0' && cp <= U'9')
        return 0x100 + (cp - U'0');
    const int letter = turkishLetter(cp);
    if (letter >= 0)
        return kLetterBase + char32_t(letter);
    if (cp < 0x80)
        return cp;
    return kOtherBase + cp;
}

// Decodes one code point of UTF-8 at `pos`; malformed bytes read as themselves.
char32_t nextCodePoint(std::string_view s, std::size_t &pos) {
    const auto b0 = static_cast<unsigned char>(s[pos++]);
    if (b0 < 0x80)
        return b0;
    int extra = (b0 >= 0xF0) ? 3 : (b0 >= 0xE0) ? 2 : (b0 >= 0xC0) ? 1 : 0;
    // A stray continuation byte, or a sequence cut off by the end of the text, advances pos by one
    // byte only.
    if (extra == 0 || pos + extra > s.size())
        return b0;
    // The mask keeps the lead byte's payload bits. For 'Ç' (bytes C3 87), extra is 1, cp starts at
    // 0x03 and becomes (0x03 << 6) | 0x07 = 0xC7.
    char32_t cp = b0 & (0x3F >> extra);
    for (int i = 0; i < extra; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    return cp;
}

} // namespace

std::u32string turkishFoldKey(std::string_view utf8) {
    std::u32string key;
    // Each code point takes at least one byte, so the byte count bounds the key length.
    key.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();)
        key.push_back(foldWeight(nextCodePoint(utf8, pos)));
    return key;
}

std::u32string turkishFoldKey(const QString &text) {
    std::u32string key;
    for (char32_t cp : text.toUcs4())
        key.push_back(foldWeight(cp));
    return key;
}

bool turkishStartsWith(std::string_view utf8, const std::u32string &foldedPrefix) {
    std::size_t pos = 0;
    for (char32_t want : foldedPrefix) {
        // Decodes only as many code points as the prefix has weights. An empty prefix gives true,
        // and text that runs out first gives false.
        if (pos >= utf8.size() || foldWeight(nextCodePoint(utf8, pos)) != want)
            return false;
    }
    return true;
}

} // namespace varnel
