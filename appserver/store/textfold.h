#pragma once

#include <string>
#include <string_view>

namespace varnel::store {

// Folds UTF-8 text to the form searches compare: Turkish letters to their plain Latin capital
// (ş→S, ı/i/İ→I, ğ→G, ü→U, ö→O, ç→C, and the circumflexed â/î/û), a-z to A-Z. Other characters
// pass through unchanged; bytes that are not valid UTF-8 are dropped.
std::string foldToLatinUpper(std::string_view utf8);

// A part or OEM number reduced to what identifies it: folded, then only A-Z and 0-9 kept, so
// "0 986-494.123" and "0986494123" give the same key.
std::string codeKey(std::string_view utf8);

// Number of code points in valid UTF-8 text.
std::size_t utf8Length(std::string_view utf8);

} // namespace varnel::store
