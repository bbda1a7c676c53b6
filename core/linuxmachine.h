#pragma once

#include "core/workstation.h"

namespace varnel {

// The workstation as Linux shows it. Reads sysfs and udev's database directly; runs no tools.
class LinuxMachine : public Machine {
public:
    QString computerName() const override;
    QString userName() const override;
    // Blocks while the host name is resolved (usually answered from /etc/hosts).
    std::optional<QList<QHostAddress>> hostAddresses() const override;
    QList<QHostAddress> interfaceAddresses() const override;
    // Adapters with a 6-byte hardware address, up or down, in interface-index order.
    QList<HardwareAddress> adapterAddresses() const override;
    std::optional<QString> firstDiskSerial() const override;
    // ~/.config (or $XDG_CONFIG_HOME) and the documents folder.
    QString roamingDataLocation() const override;
    QString documentsLocation() const override;
};

// The serial of the first physical disk under `sysBlock` (sorted by name): virtual devices
// (loop, ram, zram, dm, sr, md, nbd, fd), entries without a `device` link, removable media and
// disks on USB are not physical disks here, so plugging in a stick can't change the ID. The
// serial comes from device/serial, serial, device/vpd_pg80 or udev's ID_SERIAL_SHORT/ID_SERIAL,
// in that order, trimmed; nullopt when the first disk has none or there is no disk.
std::optional<QString> readFirstDiskSerial(const QString &sysBlock = QStringLiteral("/sys/block"),
                                           const QString &udevData = QStringLiteral("/run/udev/data"));

} // namespace varnel
