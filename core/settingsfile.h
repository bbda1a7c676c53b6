#pragma once

#include <QString>

#include <optional>

namespace varnel {

// The login the user asked to be remembered, kept in ayar.ini under [kullanici].
struct RememberedSignIn {
    QString name;
    QString password;
    bool remember = true;

    bool operator==(const RememberedSignIn &) const = default;
};

// Reads <folder>/ayar.ini; nullopt when there is no such file. Accepts a UTF-8 BOM, CRLF line
// ends and blanks around "="; section and key names match regardless of case. Missing isim or
// sifre read as empty; hatırla is true unless it holds a number equal to 0. Throws
// std::runtime_error when the file exists but can't be read.
std::optional<RememberedSignIn> readRememberedSignIn(const QString &folder);

// Writes the [kullanici] section of <folder>/ayar.ini as UTF-8 without BOM:
//   [kullanici]\nisim=...\nsifre=...\nhatırla=0|1\n
// Other sections, and other keys of [kullanici], are kept. Values are written as typed, except
// that line breaks become blanks so a value can't split the file; blanks at the start of a value
// are lost on reading. The folder is made (or tightened to) 0700 and the file 0600. Replaces the
// file atomically; throws std::runtime_error when it can't be written.
void saveRememberedSignIn(const QString &folder, const RememberedSignIn &signIn);

} // namespace varnel
