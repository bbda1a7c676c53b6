/*
 * Works out the workstation facts that the server records, each one read only through a Machine:
 * the name, the user, an IPv4 address, an adapter address, the disk serial and the registration
 * ID. machine() hands out the LinuxMachine unless a test has installed a replacement, and every
 * rule takes the Machine as a default argument. computerId chains diskSerial, then macAddress,
 * then blank removal, then the alias swap. settingsFolder builds the per-user folder and passes it
 * through ensurePrivateFolder.
 */
#include "core/workstation.h"

#include "core/linuxmachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>

namespace varnel {

namespace {

// Names longer than this do not fit the server's workstation records.
constexpr qsizetype kMaxNameLength = 15;
// This is what formatMac gives for an all-zero address, and macAddress skips past it.
const QString kZeroMac = QStringLiteral("00-00-00-00-00-00");

// The pointer is atomic so a test can swap it while other threads call machine(). It is not owned
// here.
std::atomic<const Machine *> g_testMachine{nullptr};

// Each byte becomes two upper-case hex digits, joined by '-'. For example, {0x00, 0x1a, 0x2b,
// 0x3c, 0x4d, 0x5e} gives "00-1A-2B-3C-4D-5E".
QString formatMac(const HardwareAddress &address) {
    QString text;
    for (std::uint8_t byte : address) {
        if (!text.isEmpty())
            text += u'-';
        text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

QString withoutBlanks(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            result += c;
    return result;
}

} // namespace

// An installed test machine wins. The real machine is built once, on the first call that finds
// none.
const Machine &machine() {
    if (const Machine *m = g_testMachine.load())
        return *m;
    static const LinuxMachine real;
    return real;
}

void setMachineForTests(const Machine *m) {
    g_testMachine.store(m);
}

QString computerName(const Machine &m) {
    // A longer name is cut rather than refused. "WORKSTATION-0042" (16 characters) becomes
    // "WORKSTATION-004".
    return m.computerName().left(kMaxNameLength);
}

QString userName(const Machine &m) {
    QString name = m.userName();
    // Unlike the computer name, a user name that is too long is dropped entirely, so a cut name is
    // never sent.
    return name.size() > kMaxNameLength ? QString() : name;
}

QString internalIp(const Machine &m) {
    // Debian-style hosts files map the host name to 127.0.1.1; that says nothing to the server.
    if (auto resolved = m.hostAddresses())
        for (const QHostAddress &a : *resolved)
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
    // This is reached when the host name does not resolve, or resolves only to loopback or IPv6
    // addresses.
    for (const QHostAddress &a : m.interfaceAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

// The last address formatted is kept. If every adapter is zero, the result is the zero text; with
// no adapters, the loop never runs and the result is empty.
QString macAddress(const Machine &m) {
    QString text;
    for (const HardwareAddress &address : m.adapterAddresses()) {
        text = formatMac(address);
        if (text != kZeroMac)
            break;
    }
    return text;
}

QString diskSerial(const Machine &m) {
    std::optional<QString> serial = m.firstDiskSerial();
    if (!serial)
        throw std::runtime_error("Disk seri numarası okunamadı");
    return serial->toUpper();
}

// Any exception from diskSerial, or from the Machine underneath it, is swallowed. A failure and an
// empty serial both fall back to the adapter address.
QString computerId(const IdAliases &aliases, const Machine &m) {
    QString id;
    try {
        id = diskSerial(m).trimmed();
    } catch (...) {
        id.clear();
    }
    if (id.isEmpty())
        id = macAddress(m).trimmed();
    id = withoutBlanks(id);

    const QString alias1 = withoutBlanks(aliases.serial1);
    const QString alias2 = withoutBlanks(aliases.serial2);
    // The empty check keeps an ID that came out empty from matching an alias whose serial is empty
    // or all blanks. The replacement is returned unchanged, with no blanks removed.
    if (!id.isEmpty() && (id == alias1 || id == alias2))
        id = aliases.replacement;
    return id;
}

bool ensurePrivateFolder(const QString &path) {
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Only a path that does not exist is created. The parents are made first, then the last level
    // with mkdir so that it is 0700 from the moment it exists.
    if (::stat(native.constData(), &st) != 0) {
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent))
            return false;
        // Created owner-only from the start, so the saved password is never exposed.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        // EEXIST is allowed when the folder appears between the two calls. The second stat then
        // reads whatever is there for the checks below.
        if (::stat(native.constData(), &st) != 0)
            return false;
    }
    // A file or other non-folder at the path fails.
    if (!S_ISDIR(st.st_mode))
        return false;
    // The mask takes in the setuid, setgid and sticky bits too, so 0755 or 01700 are both reset to
    // 0700.
    if ((st.st_mode & 07777) != 0700)
        ::chmod(native.constData(), 0700);
    return true;
}

QString settingsFolder(const Machine &m) {
    const QString base = m.roamingDataLocation();
    if (base.isEmpty())
        return {};
    // cleanPath collapses a doubled separator: "/home/u/.config/" plus "/Varnel" gives
    // "/home/u/.config/Varnel".
    const QString folder = QDir::cleanPath(base + QStringLiteral("/Varnel"));
    // A folder that can't be made is reported by whoever writes into it.
    ensurePrivateFolder(folder);
    return folder;
}

QString documentsFolder(const Machine &m) {
    const QString documents = m.documentsLocation();
    return documents.isEmpty() ? QString() : QDir::cleanPath(documents);
}

} // namespace varnel
