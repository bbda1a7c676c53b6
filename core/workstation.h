#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace varnel {

using HardwareAddress = std::array<std::uint8_t, 6>;

// Raw facts about the workstation. The rules below read only through this, so tests feed fixed
// values; LinuxMachine (linuxmachine.h) reads the real ones.
class Machine {
public:
    virtual ~Machine() = default;

    // Empty when unknown.
    virtual QString computerName() const = 0;
    virtual QString userName() const = 0;
    // IPv4 addresses the machine's own host name resolves to; nullopt when it does not resolve.
    virtual std::optional<QList<QHostAddress>> hostAddresses() const = 0;
    // IPv4 addresses of the network adapters, loopback left out, in adapter order.
    virtual QList<QHostAddress> interfaceAddresses() const = 0;
    // Hardware addresses of the adapters, loopback left out, in adapter order.
    virtual QList<HardwareAddress> adapterAddresses() const = 0;
    // Serial number of the first physical disk; nullopt (or an exception) when it can't be read.
    virtual std::optional<QString> firstDiskSerial() const = 0;
    // Per-user folder for settings, and the user's documents folder; empty when unknown.
    virtual QString roamingDataLocation() const = 0;
    virtual QString documentsLocation() const = 0;
};

// The process-wide machine: a LinuxMachine unless a test put another in its place.
const Machine &machine();
// Pass nullptr to go back to the real machine. The caller keeps `m` alive while it is set.
void setMachineForTests(const Machine *m);

// Serials that stand for one registered workstation: a workstation whose ID comes out as
// serial1 or serial2 is known to the server under `replacement`. Comes from the build
// configuration; an empty serial never matches.
struct IdAliases {
    QString serial1;
    QString serial2;
    QString replacement;
};

// Computer name cut to 15 characters; empty when unknown.
QString computerName(const Machine &m = machine());
// User name; empty when unknown or longer than 15 characters.
QString userName(const Machine &m = machine());
// Dotted IPv4: the first the host name resolves to, else the first of the adapters (loopback
// skipped in both), else "127.0.0.1".
QString internalIp(const Machine &m = machine());
// First non-zero adapter address as "00-1A-2B-3C-4D-5E"; "00-00-00-00-00-00" when all are
// zero; empty when there is no adapter.
QString macAddress(const Machine &m = machine());
// First disk's serial in upper case. Throws std::runtime_error when it can't be read.
QString diskSerial(const Machine &m = machine());
// The ID the server registers the workstation under: the disk serial, else the adapter
// address, with every blank removed and aliases applied. May be empty.
QString computerId(const IdAliases &aliases, const Machine &m = machine());
// <per-user config>/Varnel, created owner-only (0700) when missing and tightened to 0700 when
// it exists with other modes. No trailing separator; empty when the base folder is unknown.
QString settingsFolder(const Machine &m = machine());
// The user's documents folder, not created, no trailing separator; empty when unknown.
QString documentsFolder(const Machine &m = machine());

// Creates `path` (and missing parents) with the last level owner-only, or tightens an existing
// one to 0700. False when it is not a usable folder afterwards.
bool ensurePrivateFolder(const QString &path);

} // namespace varnel
