#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace varnel {

// Text key that orders and compares as Turkish does, ignoring letter case: C < Ç < D, I < İ,
// "ı" matches "I" and "i" matches "İ".
std::u32string turkishFoldKey(std::string_view utf8);
std::u32string turkishFoldKey(const QString &text);

// Whether the UTF-8 text starts with a prefix already folded by turkishFoldKey, building no key
// for the text.
bool turkishStartsWith(std::string_view utf8, const std::u32string &foldedPrefix);

} // namespace varnel
