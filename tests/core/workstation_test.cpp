// Workstation identity rules on fixed machine facts, the disk serial read from made-up sysfs
// trees, and one pass over the real machine.

#include "core/linuxmachine.h"
#include "core/workstation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

#include <sys/stat.h>

using namespace varnel;

namespace {

// Selects which of the three outcomes `FakeMachine::firstDiskSerial` produces.
enum class Disk { Serial, Unreadable, Throws };

// Each `Machine` query returns a public field, so a test sets only what the rule under test reads.
// By default all fields are empty, the disk is unreadable and `resolved` is empty, which models a
// host name that does not resolve.
struct FakeMachine : Machine {
    QString computer;
    QString user;
    std::optional<QList<QHostAddress>> resolved;
    QList<QHostAddress> interfaces;
    QList<HardwareAddress> adapters;
    Disk disk = Disk::Unreadable;
    QString serial;
    QString roaming;
    QString documents;

    QString computerName() const override { return computer; }
    QString userName() const override { return user; }
    std::optional<QList<QHostAddress>> hostAddresses() const override { return resolved; }
    QList<QHostAddress> interfaceAddresses() const override { return interfaces; }
    QList<HardwareAddress> adapterAddresses() const override { return adapters; }
    // Throwing, returning `nullopt` and returning a value are three separate cases, and the rules
    // must handle each one.
    std::optional<QString> firstDiskSerial() const override {
        if (disk == Disk::Throws)
            throw std::runtime_error("no access to the disk");
        if (disk == Disk::Unreadable)
            return std::nullopt;
        return serial;
    }
    QString roamingDataLocation() const override { return roaming; }
    QString documentsLocation() const override { return documents; }
};

// Each string must hold twelve hex digits, giving the six bytes read by index. For example,
// "001a2b3c4d5e" becomes the bytes 00 1a 2b 3c 4d 5e.
QList<HardwareAddress> adaptersFromHex(const QStringList &hex) {
    QList<HardwareAddress> result;
    for (const QString &h : hex) {
        const QByteArray bytes = QByteArray::fromHex(h.toLatin1());
        HardwareAddress a{};
        for (int i = 0; i < 6; ++i)
            a[i] = static_cast<std::uint8_t>(bytes.at(i));
        result.append(a);
    }
    return result;
}

QList<QHostAddress> addresses(const QStringList &texts) {
    QList<QHostAddress> result;
    for (const QString &t : texts)
        result.append(QHostAddress(t));
    return result;
}

// The same helper as in the settings file test: mode bits, or all ones when `stat` fails.
unsigned modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0xFFFFFFFF;
    return st.st_mode & 07777;
}

// "dir/", "file=percent-encoded content" or "link->target", all relative to `root`.
void buildTree(const QString &root, const QStringList &entries) {
    // Entries are handled in list order. A trailing "/" makes a folder, a "->" after the first
    // character makes a symlink, and anything else must contain "=" and becomes a file. Missing
    // parent folders are made each time.
    for (const QString &entry : entries) {
        if (entry.endsWith(u'/')) {
            // `QVERIFY` in this void helper returns only from the helper, so the caller checks
            // `currentTestFailed` afterwards.
            QVERIFY(QDir().mkpath(root + u'/' + entry));
        } else if (const qsizetype arrow = entry.indexOf(QLatin1String("->")); arrow > 0) {
            const QString link = root + u'/' + entry.left(arrow);
            QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
            // The link target is an absolute path under `root`, not a path relative to the link's
            // own folder.
            QVERIFY(QFile::link(root + u'/' + entry.mid(arrow + 2), link));
        } else {
            const qsizetype eq = entry.indexOf(u'=');
            QVERIFY(eq > 0);
            const QString path = root + u'/' + entry.left(eq);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Contents are percent-decoded, so rows can write newlines and raw bytes; for example,
            // "8:0%0A" becomes "8:0" followed by a newline.
            file.write(QByteArray::fromPercentEncoding(entry.mid(eq + 1).toUtf8()));
        }
    }
}

} // namespace

// Lets `Disk` serve as a `QTest` column type.
Q_DECLARE_METATYPE(Disk)

class WorkstationTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test, so `QStandardPaths` lookups, including the one in `realMachine`, use
    // test locations instead of the user's folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void computerIdRule_data();
    void computerIdRule();
    void macAddressRule_data();
    void macAddressRule();
    void diskSerialRule_data();
    void diskSerialRule();
    void names_data();
    void names();
    void internalIpRule_data();
    void internalIpRule();
    void settingsFolderRule_data();
    void settingsFolderRule();
    void documentsFolderRule_data();
    void documentsFolderRule();
    void firstDiskSerialFromSysfs_data();
    void firstDiskSerialFromSysfs();
    void processMachineCanBeReplaced();
    void realMachine();
};

// Computer ID rule: the disk serial is upper-cased and stripped of every blank. If that leaves
// nothing, or the serial is unreadable or throws, the adapter address is used instead. The result
// is then replaced when it exactly equals alias 1 or alias 2.
void WorkstationTest::computerIdRule_data() {
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("adapters");
    QTest::addColumn<QString>("alias1");
    QTest::addColumn<QString>("alias2");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    const QStringList nic{"001a2b3c4d5e"};
    QTest::newRow("serial in upper case") << Disk::Serial << "wd-wx12ab" << nic << "" << "" << "" << "WD-WX12AB";
    QTest::newRow("outer and inner blanks removed")
        << Disk::Serial << "  S4EW NF0M 1234\t " << nic << "" << "" << "" << "S4EWNF0M1234";
    QTest::newRow("serial of blanks falls back to the adapter")
        << Disk::Serial << "    " << nic << "" << "" << "" << "00-1A-2B-3C-4D-5E";
    QTest::newRow("unreadable serial falls back to the adapter")
        << Disk::Unreadable << "" << nic << "" << "" << "" << "00-1A-2B-3C-4D-5E";
    QTest::newRow("serial that throws falls back to the adapter")
        << Disk::Throws << "" << nic << "" << "" << "" << "00-1A-2B-3C-4D-5E";
    QTest::newRow("zero first adapter skipped")
        << Disk::Unreadable << "" << QStringList{"000000000000", "0a0b0c0d0e0f", "111111111111"} << "" << ""
        << "" << "0A-0B-0C-0D-0E-0F";
    QTest::newRow("all adapters zero")
        << Disk::Unreadable << "" << QStringList{"000000000000", "000000000000"} << "" << "" << ""
        << "00-00-00-00-00-00";
    QTest::newRow("no adapter and no serial") << Disk::Throws << "" << QStringList{} << "" << "" << "" << "";
    // The serial "alias-two" is upper-cased to "ALIAS-TWO" before it is compared, so it matches
    // alias 2.
    QTest::newRow("alias 1 replaced") << Disk::Serial << "ALIAS-ONE" << nic << "ALIAS-ONE" << "ALIAS-TWO"
                                      << "KAYITLI-01" << "KAYITLI-01";
    QTest::newRow("alias 2 replaced") << Disk::Serial << "alias-two" << nic << "ALIAS-ONE" << "ALIAS-TWO"
                                      << "KAYITLI-01" << "KAYITLI-01";
    QTest::newRow("alias compared after blanks are removed")
        << Disk::Serial << "ALIAS ONE" << nic << "ALIAS ONE" << "" << "KAYITLI-01" << "KAYITLI-01";
    // Aliases are not upper-cased: "ALIAS-ONE" matches neither "alias-one" nor "Alias-One", so the
    // ID is kept.
    QTest::newRow("alias compare is case-sensitive")
        << Disk::Serial << "alias-one" << nic << "alias-one" << "Alias-One" << "KAYITLI-01" << "ALIAS-ONE";
    // The adapter fallback goes through the same alias step as a serial does.
    QTest::newRow("adapter address aliased")
        << Disk::Unreadable << "" << nic << "" << "00-1A-2B-3C-4D-5E" << "KAYITLI-02" << "KAYITLI-02";
    // With no serial and no adapter the ID is empty, and an empty alias still does not turn it
    // into the replacement.
    QTest::newRow("empty alias does not match an empty ID")
        << Disk::Unreadable << "" << QStringList{} << "" << "" << "KAYITLI-03" << "";
    // Only a whole-string match counts; a serial that merely starts with an alias is kept.
    QTest::newRow("other serial kept") << Disk::Serial << "ALIAS-ONEX" << nic << "ALIAS-ONE" << "ALIAS-TWO"
                                       << "KAYITLI-01" << "ALIAS-ONEX";
}

void WorkstationTest::computerIdRule() {
    QFETCH(Disk, disk);
    QFETCH(QString, serial);
    QFETCH(QStringList, adapters);
    QFETCH(QString, alias1);
    QFETCH(QString, alias2);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);

    FakeMachine m;
    m.disk = disk;
    m.serial = serial;
    m.adapters = adaptersFromHex(adapters);
    // `IdAliases` takes alias 1, alias 2 and the replacement in that order.
    QCOMPARE(computerId(IdAliases{alias1, alias2, replacement}, m), expected);
}

// Address rule: the first adapter with any non-zero byte wins, written as six upper-case hex pairs
// joined by "-". If every adapter is zero, the first zero address is used; with no adapter the
// result is empty.
void WorkstationTest::macAddressRule_data() {
    QTest::addColumn<QStringList>("adapters");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one adapter, upper-case pairs") << QStringList{"a1b2c3d4e5f6"} << "A1-B2-C3-D4-E5-F6";
    QTest::newRow("first non-zero wins") << QStringList{"aaaaaaaaaaaa", "bbbbbbbbbbbb"} << "AA-AA-AA-AA-AA-AA";
    QTest::newRow("a single non-zero byte is not zero")
        << QStringList{"000000000000", "000000000001"} << "00-00-00-00-00-01";
    // One non-zero byte is enough, so the first adapter wins and the later zero one is never
    // considered.
    QTest::newRow("zero after non-zero not reached")
        << QStringList{"0000000000ff", "000000000000"} << "00-00-00-00-00-FF";
    QTest::newRow("only zero") << QStringList{"000000000000"} << "00-00-00-00-00-00";
    QTest::newRow("no adapter") << QStringList{} << "";
}

void WorkstationTest::macAddressRule() {
    QFETCH(QStringList, adapters);
    QFETCH(QString, expected);

    FakeMachine m;
    m.adapters = adaptersFromHex(adapters);
    QCOMPARE(macAddress(m), expected);
}

// Unlike `computerId`, `diskSerial` only upper-cases, keeping every blank, and throws
// `runtime_error` when no serial can be read instead of falling back.
void WorkstationTest::diskSerialRule_data() {
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper-cased, blanks kept") << Disk::Serial << " wd-1 x " << false << " WD-1 X ";
    QTest::newRow("Turkish letters upper-cased") << Disk::Serial << "çğıöşü" << false << "ÇĞIÖŞÜ";
    QTest::newRow("unreadable throws") << Disk::Unreadable << "" << true << "";
    QTest::newRow("machine error throws") << Disk::Throws << "" << true << "";
}

void WorkstationTest::diskSerialRule() {
    QFETCH(Disk, disk);
    QFETCH(QString, serial);
    QFETCH(bool, throws);
    QFETCH(QString, expected);

    FakeMachine m;
    m.disk = disk;
    m.serial = serial;
    if (throws)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, diskSerial(m));
    else
        QCOMPARE(diskSerial(m), expected);
}

// The computer name is cut to 15 characters, while a user name longer than 15 becomes empty.
// Length is counted in `QChar`s, and each letter here is one `QChar`.
void WorkstationTest::names_data() {
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expectedComputer");
    QTest::addColumn<QString>("expectedUser");

    QTest::newRow("short") << "PC1" << "ali" << "PC1" << "ali";
    QTest::newRow("15 characters kept") << "ABCDEFGHIJKLMNO" << "abcdefghijklmno" << "ABCDEFGHIJKLMNO"
                                        << "abcdefghijklmno";
    // At 16 characters the computer name loses its last character, but the user name is refused
    // entirely.
    QTest::newRow("16 characters: computer cut, user refused")
        << "ABCDEFGHIJKLMNOP" << "abcdefghijklmnop" << "ABCDEFGHIJKLMNO" << "";
    QTest::newRow("Turkish letters count as one character each")
        << QString("ÇAĞRI-ÖĞÜŞİ-PC01") << QString("çağrıöğüşişçöğü") << QString("ÇAĞRI-ÖĞÜŞİ-PC0")
        << QString("çağrıöğüşişçöğü");
    QTest::newRow("unknown") << "" << "" << "" << "";
}

void WorkstationTest::names() {
    QFETCH(QString, computer);
    QFETCH(QString, user);
    QFETCH(QString, expectedComputer);
    QFETCH(QString, expectedUser);

    FakeMachine m;
    m.computer = computer;
    m.user = user;
    QCOMPARE(computerName(m), expectedComputer);
    QCOMPARE(userName(m), expectedUser);
}

// IP rule: the first IPv4 address from resolving the host name that is not loopback. Failing that,
// the first such address from the interfaces. Failing both, the loopback address as text. IPv6
// entries are skipped in both lists.
void WorkstationTest::internalIpRule_data() {
    QTest::addColumn<bool>("resolves");
    QTest::addColumn<QStringList>("resolved");
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QString>("expected");

    QTest::newRow("host name resolves") << true << QStringList{"192.168.1.20", "10.0.0.5"}
                                        << QStringList{"10.0.0.9"} << "192.168.1.20";
    QTest::newRow("IPv6 of the host name skipped")
        << true << QStringList{"fe80::1", "192.168.1.21"} << QStringList{"10.0.0.9"} << "192.168.1.21";
    QTest::newRow("host name does not resolve: first adapter")
        << false << QStringList{} << QStringList{"10.0.0.9", "10.0.0.10"} << "10.0.0.9";
    QTest::newRow("host name has no IPv4: first adapter")
        << true << QStringList{"2001:db8::5"} << QStringList{"2001:db8::6", "172.16.0.2"} << "172.16.0.2";
    QTest::newRow("loopback of the hosts file skipped")
        << true << QStringList{"127.0.1.1", "192.168.1.30"} << QStringList{"10.0.0.9"} << "192.168.1.30";
    QTest::newRow("host name only on loopback: first adapter")
        << true << QStringList{"127.0.1.1"} << QStringList{"10.0.0.9"} << "10.0.0.9";
    QTest::newRow("loopback adapter entries skipped")
        << false << QStringList{} << QStringList{"127.0.0.1", "172.16.0.3"} << "172.16.0.3";
    QTest::newRow("nothing known") << false << QStringList{} << QStringList{} << "127.0.0.1";
}

void WorkstationTest::internalIpRule() {
    QFETCH(bool, resolves);
    QFETCH(QStringList, resolved);
    QFETCH(QStringList, interfaces);
    QFETCH(QString, expected);

    FakeMachine m;
    // Leaving `resolved` empty models a host name that does not resolve, which differs from
    // resolving to a list with no usable address.
    if (resolves)
        m.resolved = addresses(resolved);
    m.interfaces = addresses(interfaces);
    QCOMPARE(internalIp(m), expected);
}

// Settings folder rule: a fixed subfolder under the roaming location, created together with any
// missing parents and left at mode 0700, with an existing folder tightened to that mode.
void WorkstationTest::settingsFolderRule_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("existingMode");
    QTest::addColumn<QString>("expected");

    // Relative to a temporary folder; existingMode < 0: the Varnel folder is not there yet.
    QTest::newRow("created owner-only") << "cfg" << -1 << "cfg/Varnel";
    // A trailing separator on the base still yields a single separator before the subfolder.
    QTest::newRow("missing base created too") << "home/u/.config/" << -1 << "home/u/.config/Varnel";
    QTest::newRow("open folder tightened") << "cfg" << 0755 << "cfg/Varnel";
    QTest::newRow("owner-only folder kept") << "cfg" << 0700 << "cfg/Varnel";
}

void WorkstationTest::settingsFolderRule() {
    QFETCH(QString, base);
    QFETCH(int, existingMode);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path();
    // The folder is made beforehand, and `chmod` gives it the row's exact mode regardless of the
    // umask.
    if (existingMode >= 0) {
        QVERIFY(QDir().mkpath(root + u'/' + expected));
        QCOMPARE(::chmod(QFile::encodeName(root + u'/' + expected).constData(), existingMode), 0);
    }
    FakeMachine m;
    m.roaming = root + u'/' + base;

    const QString folder = settingsFolder(m);
    QCOMPARE(folder, root + u'/' + expected);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(modeOf(folder), 0700u);
}

// Documents rule: one trailing separator is dropped, other paths are returned as given, and an
// empty location stays empty.
void WorkstationTest::documentsFolderRule_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");

    QTest::newRow("trailing separator dropped") << "/home/u/Belgeler/" << "/home/u/Belgeler";
    QTest::newRow("kept as it is") << "/home/u/Documents" << "/home/u/Documents";
    QTest::newRow("unknown") << "" << "";
}

void WorkstationTest::documentsFolderRule() {
    QFETCH(QString, location);
    QFETCH(QString, expected);

    FakeMachine m;
    m.documents = location;
    QCOMPARE(documentsFolder(m), expected);
    // Unlike `settingsFolder`, this rule creates nothing on disk.
    if (!expected.isEmpty())
        QVERIFY(!QFileInfo::exists(expected));
}

// Disk serial rules, as the rows show. Entries are taken in name order. An entry is skipped if it
// has no device link, is of a virtual kind, is marked removable or sits on USB. Only the first
// disk left is read, trying in turn its device serial, its own serial, the unit serial page after
// its header, and then udev data.
void WorkstationTest::firstDiskSerialFromSysfs_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no disk at all") << QStringList{"block/"} << false << "";
    QTest::newRow("virtual devices are not disks")
        << QStringList{"block/loop0/", "block/zram0/device/serial=Z1", "block/dm-0/device/serial=D1",
                       "block/md127/device/serial=M1", "block/sr0/device/serial=CD1", "block/nbd0/device/serial=N1",
                       "block/ram0/device/serial=R1", "block/fd0/device/serial=F1"}
        << false << "";
    QTest::newRow("virtio serial, trimmed")
        << QStringList{"block/loop0/", "block/vda/device/", "block/vda/serial=%20%20BHYVE-1234%20%0A"} << true
        << "BHYVE-1234";
    QTest::newRow("device serial before the block serial")
        << QStringList{"block/nvme0n1/device/serial=S4EWNF0M123456%20%20%20%20%0A", "block/nvme0n1/serial=OTHER"}
        << true << "S4EWNF0M123456";
    QTest::newRow("first by name") << QStringList{"block/vda/device/serial=V1", "block/sda/device/serial=S1"}
                                   << true << "S1";
    QTest::newRow("entry without device link skipped")
        << QStringList{"block/aaa/serial=X", "block/sda/device/serial=S1"} << true << "S1";
    // The page's first four bytes are a header and are skipped; the rest is trimmed.
    QTest::newRow("unit serial page: header skipped")
        << QStringList{"block/sda/device/vpd_pg80=%00%80%00%0C%20%20WD-WX12AB3"} << true << "WD-WX12AB3";
    // The disk's dev file "8:0" selects the udev file "b8:0", where the short serial is preferred
    // over the long one.
    QTest::newRow("udev short serial")
        << QStringList{"block/sda/device/", "block/sda/dev=8:0%0A",
                       "udev/b8:0=S:disk/by-id/x%0AE:ID_SERIAL=Maker_Model_XYZ9%0AE:ID_SERIAL_SHORT=XYZ9%0A"}
        << true << "XYZ9";
    QTest::newRow("udev long serial when no short one")
        << QStringList{"block/sda/device/", "block/sda/dev=8:0%0A", "udev/b8:0=E:ID_SERIAL=Maker_Model_XYZ9%0A"}
        << true << "Maker_Model_XYZ9";
    // The udev file for another device number is never read, so no serial is found.
    QTest::newRow("udev data of another device not used")
        << QStringList{"block/sda/device/", "block/sda/dev=8:0%0A", "udev/b8:16=E:ID_SERIAL_SHORT=OTHER%0A"}
        << false << "";
    // The first disk has no serial, and the second disk is not tried, so the result is none.
    QTest::newRow("first disk has no serial: none")
        << QStringList{"block/sda/device/", "block/sdb/device/serial=B1"} << false << "";
    QTest::newRow("removable media skipped")
        << QStringList{"block/sda/device/serial=STICK", "block/sda/removable=1%0A", "block/sdb/device/serial=B1",
                       "block/sdb/removable=0%0A"}
        << true << "B1";
    // The sda link resolves to a path under a usb folder, so sda is skipped in favour of the disk
    // on the ata path.
    QTest::newRow("disk on USB skipped")
        << QStringList{"devices/pci0/usb2/2-1/sda/device/serial=USB1", "block/sda->devices/pci0/usb2/2-1/sda",
                       "devices/pci0/ata1/sdb/device/serial=ATA1", "block/sdb->devices/pci0/ata1/sdb"}
        << true << "ATA1";
}

void WorkstationTest::firstDiskSerialFromSysfs() {
    QFETCH(QStringList, tree);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    buildTree(tmp.path(), tree);
    // Stops here when `buildTree` failed, since its `QVERIFY`s returned only from the helper.
    if (QTest::currentTestFailed())
        return;

    // Both roots point into the temporary tree, so this test never reads the real machine's block
    // or udev data.
    const std::optional<QString> serial = readFirstDiskSerial(tmp.path() + "/block", tmp.path() + "/udev");
    QCOMPARE(serial.has_value(), found);
    if (found)
        QCOMPARE(*serial, expected);
}

// `setMachineForTests` swaps the machine that the overloads without a machine argument use. It is
// reset before any comparison, because a failing `QCOMPARE` returns early and would otherwise
// leave that machine pointing at this destroyed local.
void WorkstationTest::processMachineCanBeReplaced() {
    FakeMachine fake;
    fake.disk = Disk::Serial;
    fake.serial = "fake 1";
    fake.user = "deneme";

    setMachineForTests(&fake);
    const QString id = computerId({});
    const QString user = userName();
    setMachineForTests(nullptr);

    // "fake 1" goes through the ID rule: upper-cased with the blank removed.
    QCOMPARE(id, QString("FAKE1"));
    QCOMPARE(user, QString("deneme"));
    // After the reset, the process machine must be a `LinuxMachine` again.
    QVERIFY(dynamic_cast<const LinuxMachine *>(&machine()));
}

// Values differ per machine; this only shows that every call returns something well formed.
void WorkstationTest::realMachine() {
    // Values vary from machine to machine, so only their shape is checked.
    const LinuxMachine m;
    const QString id = computerId({}, m);
    for (QChar c : id)
        QVERIFY2(!c.isSpace(), qPrintable(id));
    QVERIFY(computerName(m).size() <= 15);
    QVERIFY(userName(m).size() <= 15);
    // Even with no usable address the rule falls back to loopback, so the text always parses as
    // IPv4.
    const QHostAddress ip(internalIp(m));
    QCOMPARE(ip.protocol(), QAbstractSocket::IPv4Protocol);
    const QString mac = macAddress(m);
    QVERIFY2(mac.isEmpty() || QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$").match(mac).hasMatch(),
             qPrintable(mac));
    // Test mode keeps these away from the user's own folders; nothing is created here.
    QVERIFY(QStandardPaths::isTestModeEnabled());
    // The roaming location comes from `QStandardPaths`, which test mode set by `initTestCase`
    // redirects.
    QVERIFY(!m.roamingDataLocation().isEmpty());
}

QTEST_GUILESS_MAIN(WorkstationTest)
#include "workstation_test.moc"
