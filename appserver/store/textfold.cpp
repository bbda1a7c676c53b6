/*
 * Decodes UTF-8 one code point at a time, folds each code point to its search form, then either
 * re-encodes it (foldToLatinUpper) or keeps only ASCII letters and digits (codeKey). Bytes that
 * start no valid sequence are skipped one by one, so the rest of the text still folds. utf8Length
 * counts code points without decoding.
 */
#include "textfold.h"

#include <cstdint>

namespace varnel::store {

namespace {

// Decodes one code point at `pos`; returns its length, or 0 for an invalid sequence.
std::size_t decode(std::string_view s, std::size_t pos, char32_t &out) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    // One-byte form: ASCII passes straight through.
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    // The lead byte's high bits give the length and its low bits start the value. For "ş" (C5 9F),
    // 0xC5 is 110xxxxx, so len is 2 and cp starts as 0x05; the loop then makes (0x05 << 6) | 0x1F
    // = 0x15F.
    std::size_t len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by len: C0 80 decodes to 0, below kMin[2] = 0x80, and is rejected.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    out = cp;
    return len;
}

char32_t foldCodePoint(char32_t c) {
    // Plain ASCII lower case, including 'i', shifts to capitals.
    if (c >= U'a' && c <= U'z')
        return c - U'a' + U'A';
    switch (c) {
    case U'ş':
    case U'Ş':
        return U'S';
    case U'ı':
    case U'İ':
        return U'I';
    case U'ğ':
    case U'Ğ':
        return U'G';
    case U'ü':
    case U'Ü':
    case U'û':
    case U'Û':
        return U'U';
    case U'ö':
    case U'Ö':
        return U'O';
    case U'ç':
    case U'Ç':
        return U'C';
    case U'â':
    case U'Â':
        return U'A';
    case U'î':
    case U'Î':
        return U'I';
    // Everything else, lower-case letters such as é included, is kept as it is.
    default:
        return c;
    }
}

// Only gets code points that decode accepted, so the four-byte branch never sees a value past
// U+10FFFF.
void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

template <class Sink> void forEachFolded(std::string_view s, Sink &&sink) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        char32_t c = 0;
        const std::size_t len = decode(s, pos, c);
        // Skip a single byte, not the claimed length, so a valid sequence that follows a bad lead
        // byte is still read.
        if (len == 0) {
            ++pos;
            continue;
        }
        pos += len;
        sink(foldCodePoint(c));
    }
}

} // namespace

std::string foldToLatinUpper(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    forEachFolded(utf8, [&](char32_t c) { appendUtf8(out, c); });
    return out;
}

std::string codeKey(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    forEachFolded(utf8, [&](char32_t c) {
        // Applied after folding, so "Ş" is kept as S, while blanks, dots and dashes are dropped:
        // "0 986-494.123" gives "0986494123".
        if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
            out += static_cast<char>(c);
    });
    return out;
}

// Counts every byte that is not a continuation byte (10xxxxxx); on invalid input each stray lead
// byte counts as one.
std::size_t utf8Length(std::string_view utf8) {
    std::size_t n = 0;
    for (char ch : utf8)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace varnel::store
