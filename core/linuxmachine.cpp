/*
 * Answers Machine's questions from Linux: host and user names, IPv4 addresses from name resolution
 * and from interfaces, six-byte adapter addresses, storage folders and the serial of the first
 * physical disk. The disk serial comes from walking /sys/block in name order and skipping virtual,
 * link-less, removable and USB entries. For the first disk left, several sysfs files are tried and
 * then udev's database. Small files are read with a fixed cap, and a missing file reads as empty,
 * so each source falls through to the next.
 */
#include "core/linuxmachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace varnel {

namespace {

QByteArray readSmallFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // sysfs reports a fixed size, so read up to a sane limit instead of trusting it.
    return file.read(64 * 1024);
}

// NUL padding becomes blanks, which trimmed() then removes from both ends.
QString cleanSerial(QByteArray raw) {
    raw.replace('\0', ' ');
    return QString::fromUtf8(raw).trimmed();
}

bool isVirtualBlockDevice(const QString &name) {
    static const char *const prefixes[] = {"loop", "ram", "zram", "dm-", "sr", "md", "nbd", "fd"};
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](const char *p) { return name.startsWith(QLatin1String(p)); });
}

bool isOnUsb(const QString &entry) {
    // canonicalFilePath follows the /sys/block symlink to the device's sysfs path; any part of
    // that path starting with usb counts as a USB attachment.
    const QStringList parts = QFileInfo(entry).canonicalFilePath().split(u'/', Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(),
                       [](const QString &p) { return p.startsWith(QLatin1String("usb")); });
}

// Unit serial number page: 4-byte header, the length in bytes 2-3, then the serial.
QString serialFromVpdPage80(const QByteArray &page) {
    if (page.size() <= 4)
        return {};
    // The length is big-endian across bytes 2 and 3; mid() clips it to what the page holds, so a
    // length running past the end yields the shorter text.
    const int length = (static_cast<unsigned char>(page[2]) << 8) | static_cast<unsigned char>(page[3]);
    return cleanSerial(page.mid(4, length));
}

QString serialFromUdev(const QString &udevData, const QString &blockEntry) {
    // The dev file holds major:minor, which names the device's file in udev's data folder as b
    // followed by that pair.
    const QString dev = QString::fromLatin1(readSmallFile(blockEntry + QStringLiteral("/dev"))).trimmed();
    if (dev.isEmpty())
        return {};
    const QByteArray data = readSmallFile(udevData + QStringLiteral("/b") + dev);
    QString longSerial;
    // ID_SERIAL_SHORT is returned as soon as a non-empty one is seen; the first ID_SERIAL is kept
    // as the fallback. The offsets 18 and 12 are the lengths of the two prefixes.
    for (const QByteArray &line : data.split('\n')) {
        if (line.startsWith("E:ID_SERIAL_SHORT=")) {
            QString s = cleanSerial(line.mid(18));
            if (!s.isEmpty())
                return s;
        } else if (line.startsWith("E:ID_SERIAL=") && longSerial.isEmpty()) {
            longSerial = cleanSerial(line.mid(12));
        }
    }
    return longSerial;
}

} // namespace

std::optional<QString> readFirstDiskSerial(const QString &sysBlock, const QString &udevData) {
    QStringList names = QDir(sysBlock).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // Sorting fixes which disk counts as first, since directory order is not guaranteed.
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        const QString entry = sysBlock + u'/' + name;
        if (isVirtualBlockDevice(name) || !QFileInfo::exists(entry + QStringLiteral("/device")))
            continue;
        if (readSmallFile(entry + QStringLiteral("/removable")).trimmed() == "1" || isOnUsb(entry))
            continue;

        QString serial = cleanSerial(readSmallFile(entry + QStringLiteral("/device/serial")));
        if (serial.isEmpty())
            serial = cleanSerial(readSmallFile(entry + QStringLiteral("/serial")));
        if (serial.isEmpty())
            serial = serialFromVpdPage80(readSmallFile(entry + QStringLiteral("/device/vpd_pg80")));
        if (serial.isEmpty())
            serial = serialFromUdev(udevData, entry);
        // Only the first physical disk is tried: if it has no serial the result is nullopt, even
        // when a later disk has one.
        if (serial.isEmpty())
            return std::nullopt;
        return serial;
    }
    return std::nullopt;
}

QString LinuxMachine::computerName() const {
    return QSysInfo::machineHostName();
}

QString LinuxMachine::userName() const {
    // If the passwd entry does not fit the fixed 16 KiB buffer, getpwuid_r fails and the name
    // comes back empty.
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

std::optional<QList<QHostAddress>> LinuxMachine::hostAddresses() const {
    const QString host = computerName();
    if (host.isEmpty())
        return std::nullopt;
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError)
        return std::nullopt;
    QList<QHostAddress> result;
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            result.append(a);
    // A host name that resolves only to IPv6 addresses counts as unresolved.
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

QList<QHostAddress> LinuxMachine::interfaceAddresses() const {
    QList<QHostAddress> result;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback())
                result.append(entry.ip());
    }
    return result;
}

QList<HardwareAddress> LinuxMachine::adapterAddresses() const {
    QList<HardwareAddress> result;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QStringList parts = iface.hardwareAddress().split(u':');
        // Interfaces whose address does not split into six colon-separated parts, such as an empty
        // one, are skipped.
        if (parts.size() != 6)
            continue;
        HardwareAddress address{};
        bool ok = true;
        // A part that is not hexadecimal ends the loop with ok false, and that adapter is dropped.
        for (int i = 0; i < 6 && ok; ++i)
            address[i] = static_cast<std::uint8_t>(parts[i].toUInt(&ok, 16));
        if (ok)
            result.append(address);
    }
    return result;
}

std::optional<QString> LinuxMachine::firstDiskSerial() const {
    return readFirstDiskSerial();
}

QString LinuxMachine::roamingDataLocation() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString LinuxMachine::documentsLocation() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace varnel
