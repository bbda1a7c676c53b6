/*
 * Reads and rewrites the [kullanici] section of ayar.ini line by line, so the rest of the file
 * survives a save. splitLines, sectionName and keyValue are the parsing steps shared by both
 * directions, and sameName matches names regardless of case. Reading takes the first value of each
 * key in the first matching section. Saving puts the three keys at the top of that section, copies
 * every other line unchanged and writes through QSaveFile with owner-only permissions.
 */
#include "core/settingsfile.h"

#include "core/workstation.h"

#include <QByteArrayList>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

#include <sys/stat.h>

namespace varnel {

namespace {

const QString kFileName = QStringLiteral("/ayar.ini");
const QString kSection = QStringLiteral("kullanici");
const QString kIsim = QStringLiteral("isim");
const QString kSifre = QStringLiteral("sifre");
const QString kHatirla = QStringLiteral(u"hatırla");

std::runtime_error failure(const QString &message) {
    return std::runtime_error(message.toStdString());
}

// Lines without their ends; a trailing line end does not start another line.
QByteArrayList splitLines(QByteArray content) {
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    QByteArrayList lines = content.split('\n');
    // A file ending in a line end yields an empty last piece; dropping it keeps each save from
    // appending one more blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

std::optional<QString> sectionName(const QByteArray &line) {
    const QByteArray t = line.trimmed();
    // Both brackets are required after trimming; "[]" gives an empty name, which matches no
    // section.
    if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']'))
        return std::nullopt;
    return QString::fromUtf8(t.mid(1, t.size() - 2)).trimmed();
}

struct KeyValue {
    QString key;
    QString value;
};

std::optional<KeyValue> keyValue(const QByteArray &line) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    // Only leading blanks and tabs leave the value, while the key is fully trimmed, so a password
    // ending in spaces keeps them.
    QString value = QString::fromUtf8(line.mid(eq + 1));
    qsizetype start = 0;
    while (start < value.size() && (value[start] == u' ' || value[start] == u'\t'))
        ++start;
    return KeyValue{QString::fromUtf8(line.left(eq)).trimmed(), value.mid(start)};
}

// Upper-casing, not folding: ı and I must meet, so HATIRLA is hatırla.
bool sameName(const QString &a, const QString &b) {
    return a.toUpper() == b.toUpper();
}

QByteArray oneLine(QString value) {
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    return value.toUtf8();
}

} // namespace

std::optional<RememberedSignIn> readRememberedSignIn(const QString &folder) {
    QFile file(folder + kFileName);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("Ayar dosyası okunamadı: %1: %2").arg(file.fileName(), file.errorString()));

    RememberedSignIn signIn;
    bool inSection = false;
    bool seenIsim = false, seenSifre = false, seenHatirla = false;
    for (const QByteArray &line : splitLines(file.readAll())) {
        if (auto name = sectionName(line)) {
            // Only the first [kullanici] counts.
            if (inSection)
                break;
            inSection = sameName(*name, kSection);
            continue;
        }
        if (!inSection)
            continue;
        auto kv = keyValue(line);
        if (!kv)
            continue;
        // The seen flags keep the first occurrence when a key repeats within the section.
        if (!seenIsim && sameName(kv->key, kIsim)) {
            signIn.name = kv->value;
            seenIsim = true;
        } else if (!seenSifre && sameName(kv->key, kSifre)) {
            signIn.password = kv->value;
            seenSifre = true;
        } else if (!seenHatirla && sameName(kv->key, kHatirla)) {
            bool ok = false;
            const int number = kv->value.trimmed().toInt(&ok);
            // An empty or non-numeric value reads as true, and only a number equal to 0 reads as
            // false: "0" is false, "2" and "evet" are true.
            signIn.remember = !ok || number != 0;
            seenHatirla = true;
        }
    }
    return signIn;
}

void saveRememberedSignIn(const QString &folder, const RememberedSignIn &signIn) {
    if (!ensurePrivateFolder(folder))
        throw failure(QStringLiteral("Ayar klasörü oluşturulamadı: %1").arg(folder));

    const QString path = folder + kFileName;
    QByteArrayList lines;
    {
        QFile existing(path);
        if (existing.exists()) {
            // An existing file that can't be read stops the save, rather than overwriting its
            // contents with our section alone.
            if (!existing.open(QIODevice::ReadOnly))
                throw failure(QStringLiteral("Ayar dosyası okunamadı: %1: %2").arg(path, existing.errorString()));
            lines = splitLines(existing.readAll());
        }
    }

    // The keys are always written in these spellings; old spellings in the file are dropped below
    // because sameName matches them.
    const QByteArray section = "[kullanici]\n"
                               "isim=" + oneLine(signIn.name) + "\n"
                               "sifre=" + oneLine(signIn.password) + "\n"
                               + kHatirla.toUtf8() + "=" + (signIn.remember ? "1" : "0") + "\n";

    QByteArray out;
    qsizetype i = 0;
    bool written = false;
    while (i < lines.size()) {
        const auto name = sectionName(lines[i]);
        // Lines before our section, later sections and any repeated [kullanici] after the first
        // are copied unchanged.
        if (written || !name || !sameName(*name, kSection)) {
            out += lines[i++] + '\n';
            continue;
        }
        // Our section: our keys first, then whatever else it held.
        out += section;
        written = true;
        // The loop stops at the next section header, leaving i on it for the outer loop to copy.
        for (++i; i < lines.size() && !sectionName(lines[i]); ++i) {
            const auto kv = keyValue(lines[i]);
            if (kv && (sameName(kv->key, kIsim) || sameName(kv->key, kSifre) || sameName(kv->key, kHatirla)))
                continue;
            out += lines[i] + '\n';
        }
    }
    // With no [kullanici] present, the section is appended after everything the file held.
    if (!written)
        out += section;

    // QSaveFile writes a temporary file and renames it on commit, so a failed save leaves the old
    // ayar.ini in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(QStringLiteral("Ayar dosyası yazılamadı: %1: %2").arg(path, file.errorString()));
    // The temporary file becomes ayar.ini, so it must be owner-only before the password goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(out) != out.size() || !file.commit())
        throw failure(QStringLiteral("Ayar dosyası yazılamadı: %1: %2").arg(path, file.errorString()));
    // Again on the final name, for file systems that dropped the mode of the temporary file.
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

} // namespace varnel
