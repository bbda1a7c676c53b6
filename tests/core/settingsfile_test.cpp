// ayar.ini: what is read from hand-made files, the exact bytes written, kept content, modes.

#include "core/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

#include <sys/stat.h>

using namespace varnel;

namespace {

// Returns the permission bits of `path`, including the setuid, setgid and sticky bits kept by the
// 07777 mask. If `stat` fails it returns all ones, so a missing path can never equal an expected
// 0600 or 0700.
unsigned modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0xFFFFFFFF;
    return st.st_mode & 07777;
}

// Succeeds only when the file opens and every byte is written. `WriteOnly` on a `QFile` truncates
// an existing file, so `content` replaces the old contents rather than overlaying them.
bool writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A failed open returns a marker instead of an empty array, so comparing a missing file against
// expected empty content fails and shows why.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every mode these tests expect must come from the code, not from a friendly umask.
struct OpenUmask {
    // `umask(0)` returns the old mask, and the destructor puts it back. The mask is therefore zero
    // only while the object lives, and any mode bits the saving code passes when it creates
    // something appear unmasked.
    OpenUmask() : previous(::umask(0)) {}
    ~OpenUmask() { ::umask(previous); }
    mode_t previous;
};

} // namespace

// Lets `RememberedSignIn` serve as a `QTest` column type, which `write_data` and `roundTrip_data`
// need for `QFETCH`.
Q_DECLARE_METATYPE(RememberedSignIn)

class SettingsFileTest : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void roundTrip_data();
    void roundTrip();
    void modes_data();
    void modes();
    void errors_data();
    void errors();
};

// Reading rules, row by row: a missing file gives no value, while an existing file, even an empty
// one, gives a value. A missing or non-numeric remember key reads as true. Blanks around "=" are
// trimmed but inner blanks are kept. Only the first "=" splits a line. Section and key names match
// in any case. Keys outside the section are ignored, and the first of a repeated key wins.
void SettingsFileTest::read_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("isim");
    QTest::addColumn<QString>("sifre");
    QTest::addColumn<bool>("hatirla");

    // With no file the optional is empty, and the three value columns are never compared.
    QTest::newRow("no file") << false << QByteArray() << "" << "" << true;
    QTest::newRow("all keys, hatırla 0")
        << true << QByteArray("[kullanici]\nisim=ali\nsifre=1234\nhat\xC4\xB1rla=0\n") << "ali" << "1234" << false;
    QTest::newRow("hatırla 1") << true << QByteArray("[kullanici]\nisim=ali\nsifre=1234\nhat\xC4\xB1rla=1\n")
                               << "ali" << "1234" << true;
    QTest::newRow("hatırla missing") << true << QByteArray("[kullanici]\nisim=ali\nsifre=1234\n") << "ali"
                                     << "1234" << true;
    // A value that is not a number falls back to remember = true, the same as a missing key.
    QTest::newRow("hatırla not a number") << true << QByteArray("[kullanici]\nhat\xC4\xB1rla=hay\xC4\xB1r\n") << ""
                                          << "" << true;
    QTest::newRow("isim and sifre missing") << true << QByteArray("[kullanici]\nhat\xC4\xB1rla=0\n") << "" << ""
                                            << false;
    QTest::newRow("empty file") << true << QByteArray() << "" << "" << true;
    // The BOM and CR are dropped and the tab after "=" is trimmed, but the blank inside the
    // password survives, so the password reads as "12 34".
    QTest::newRow("CRLF, BOM and blanks around =")
        << true << QByteArray("\xEF\xBB\xBF[kullanici]\r\nisim = ali\r\nsifre=\t12 34\r\nhat\xC4\xB1rla =0\r\n")
        << "ali" << "12 34" << false;
    QTest::newRow("keys of other sections ignored")
        << true << QByteArray("[genel]\nisim=x\nsifre=y\n[kullanici]\nisim=ali\n[son]\nsifre=z\nhat\xC4\xB1rla=0\n")
        << "ali" << "" << true;
    QTest::newRow("names in any case") << true << QByteArray("[KULLANICI]\nIsim=ali\nSIFRE=1\nHATIRLA=0\n") << "ali"
                                       << "1" << false;
    QTest::newRow("Turkish letters and = in values")
        << true
        << QByteArray("[kullanici]\nisim=\xC5\x9E\xC3\xBCkr\xC3\xBC \xC3\x87" "a\xC4\x9Flar\nsifre=a=b;c\n")
        << QString("Şükrü Çağlar") << "a=b;c" << true;
    QTest::newRow("first of a repeated key counts")
        << true << QByteArray("[kullanici]\nisim=ilk\nisim=son\n") << "ilk" << "" << true;
}

// Writes the row's bytes under the fixed file name in a fresh folder, then reads back through the
// folder path only.
void SettingsFileTest::read() {
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(QString, isim);
    QFETCH(QString, sifre);
    QFETCH(bool, hatirla);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    if (present)
        QVERIFY(writeFile(tmp.path() + "/ayar.ini", content));

    const std::optional<RememberedSignIn> giris = readRememberedSignIn(tmp.path());
    // A value must exist exactly when a file exists, whatever its contents.
    QCOMPARE(giris.has_value(), present);
    if (!present)
        return;
    QCOMPARE(giris->name, isim);
    QCOMPARE(giris->password, sifre);
    QCOMPARE(giris->remember, hatirla);
}

// Expected output, compared byte for byte. The three keys are written first in their section, in a
// fixed order, with LF endings. Other keys in that section follow them, a differently cased old
// key is replaced rather than duplicated, and other sections and comments are copied unchanged.
void SettingsFileTest::write_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<RememberedSignIn>("giris");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << false << QByteArray() << RememberedSignIn{"ali", "1234", true}
                              << QByteArray("[kullanici]\nisim=ali\nsifre=1234\nhat\xC4\xB1rla=1\n");
    QTest::newRow("hatırla 0 and Turkish letters")
        << false << QByteArray() << RememberedSignIn{QString("Şükrü"), QString("ğüşiöç"), false}
        << QByteArray("[kullanici]\nisim=\xC5\x9E\xC3\xBCkr\xC3\xBC\nsifre=\xC4\x9F\xC3\xBC\xC5\x9Fi\xC3\xB6\xC3\xA7\n"
                      "hat\xC4\xB1rla=0\n");
    QTest::newRow("empty values") << false << QByteArray() << RememberedSignIn{"", "", true}
                                  << QByteArray("[kullanici]\nisim=\nsifre=\nhat\xC4\xB1rla=1\n");
    // Each CR and each LF becomes one blank, so "c\r\nd" is written with two blanks between the
    // letters.
    QTest::newRow("line breaks become blanks")
        << false << QByteArray() << RememberedSignIn{"a\nb", "c\r\nd", true}
        << QByteArray("[kullanici]\nisim=a b\nsifre=c  d\nhat\xC4\xB1rla=1\n");
    QTest::newRow("empty file") << true << QByteArray() << RememberedSignIn{"ali", "1", false}
                                << QByteArray("[kullanici]\nisim=ali\nsifre=1\nhat\xC4\xB1rla=0\n");
    QTest::newRow("section rewritten in place, the rest kept")
        << true
        << QByteArray("; Varnel\n[genel]\nsunucu=10.0.0.1\n\n[kullanici]\nsifre=eski\nisim=eski\ntema=koyu\n"
                      "HATIRLA=0\n[son]\nx=1\n")
        << RememberedSignIn{"ali", "1234", true}
        << QByteArray("; Varnel\n[genel]\nsunucu=10.0.0.1\n\n[kullanici]\nisim=ali\nsifre=1234\nhat\xC4\xB1rla=1\n"
                      "tema=koyu\n[son]\nx=1\n");
    // The existing file has no final newline, so one is added before the appended section.
    QTest::newRow("section appended when missing")
        << true << QByteArray("[genel]\nsunucu=a") << RememberedSignIn{"ali", "1234", true}
        << QByteArray("[genel]\nsunucu=a\n[kullanici]\nisim=ali\nsifre=1234\nhat\xC4\xB1rla=1\n");
    QTest::newRow("BOM dropped, CRLF lines kept as lines")
        << true << QByteArray("\xEF\xBB\xBF[kullanici]\r\nisim=eski\r\n[genel]\r\nx=1\r\n")
        << RememberedSignIn{"ali", "", false}
        << QByteArray("[kullanici]\nisim=ali\nsifre=\nhat\xC4\xB1rla=0\n[genel]\nx=1\n");
}

// Besides the exact bytes, requires the folder to hold only the settings file once the save
// returns.
void SettingsFileTest::write() {
    QFETCH(bool, present);
    QFETCH(QByteArray, before);
    QFETCH(RememberedSignIn, giris);
    QFETCH(QByteArray, after);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.path() + "/ayar.ini";
    if (present)
        QVERIFY(writeFile(path, before));

    saveRememberedSignIn(tmp.path(), giris);
    QCOMPARE(readFile(path), after);
    // `Hidden` is included so that a dot-named temporary or backup file left behind would also
    // fail the test.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"ayar.ini"});
}

// Values that must come back unchanged after a save and a read. Reading trims blanks next to "=",
// so the trailing-blank row checks that the save keeps those blanks readable.
void SettingsFileTest::roundTrip_data() {
    QTest::addColumn<RememberedSignIn>("giris");

    QTest::newRow("plain") << RememberedSignIn{"BAYI", "1234", true};
    QTest::newRow("not remembered") << RememberedSignIn{"BAYI", "", false};
    QTest::newRow("INI characters in the password") << RememberedSignIn{"a=b", "[x];#=\"'", true};
    QTest::newRow("trailing blanks kept") << RememberedSignIn{"ali  ", "pa ss  ", true};
    QTest::newRow("Turkish letters") << RememberedSignIn{QString("İĞDE ığde"), QString("şŞçÇöÖüÜ"), false};
}

void SettingsFileTest::roundTrip() {
    QFETCH(RememberedSignIn, giris);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The first save gives the file an existing section with the opposite flag, so the second save
    // must overwrite it rather than create it.
    saveRememberedSignIn(tmp.path(), RememberedSignIn{"eski", "eski", !giris.remember});
    saveRememberedSignIn(tmp.path(), giris);
    const std::optional<RememberedSignIn> back = readRememberedSignIn(tmp.path());
    QVERIFY(back.has_value());
    QCOMPARE(back->name, giris.name);
    QCOMPARE(back->password, giris.password);
    QCOMPARE(back->remember, giris.remember);
}

// A negative mode means the folder or file does not exist before the save.
void SettingsFileTest::modes_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");

    // < 0: not there before the save.
    QTest::newRow("folder and file made") << -1 << -1;
    QTest::newRow("new file in an owner-only folder") << 0700 << -1;
    QTest::newRow("readable file tightened") << 0700 << 0644;
    QTest::newRow("open folder and file tightened") << 0777 << 0666;
}

// Whatever state they start in, the save must leave the folder at 0700 and the file at 0600 while
// the file stays readable. Because the umask is zero here, these modes must come from the saving
// code itself.
void SettingsFileTest::modes() {
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Created before any folder or file below, so the setup and the save all run with a zero mask.
    const OpenUmask openUmask;
    const QString folder = tmp.path() + "/Varnel";
    const QString file = folder + "/ayar.ini";
    if (folderMode >= 0) {
        QVERIFY(QDir().mkdir(folder));
        // `chmod` sets the exact starting mode, since `mkdir` alone would apply the current mask.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);
    }
    if (fileMode >= 0) {
        QVERIFY(writeFile(file, "[genel]\nx=1\n"));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), fileMode), 0);
    }

    saveRememberedSignIn(folder, RememberedSignIn{"ali", "1234", true});
    QCOMPARE(modeOf(folder), 0700u);
    QCOMPARE(modeOf(file), 0600u);
    QVERIFY(readRememberedSignIn(folder).has_value());
}

// `blocker` is written as a plain file; when it is empty, the settings file itself is made as a
// directory. `readFails` says whether reading then throws or just returns no value.
void SettingsFileTest::errors_data() {
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readFails");

    // `blocker` is made a plain file, so neither root nor anyone else can use it as a folder.
    QTest::newRow("folder is a file") << "Varnel" << "Varnel" << false;
    QTest::newRow("folder inside a file") << "Varnel" << "Varnel/alt" << false;
    QTest::newRow("ayar.ini is a folder") << "" << "Varnel" << true;
}

void SettingsFileTest::errors() {
    QFETCH(QString, blocker);
    QFETCH(QString, folder);
    QFETCH(bool, readFails);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.path() + u'/' + folder;
    // `mkpath` makes the folder together with a directory in the place of the settings file.
    if (blocker.isEmpty())
        QVERIFY(QDir().mkpath(path + "/ayar.ini"));
    else
        QVERIFY(writeFile(tmp.path() + u'/' + blocker, "x"));

    // Each row must make the save throw `runtime_error` rather than fail silently.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, saveRememberedSignIn(path, RememberedSignIn{"ali", "1234", true}));
    if (readFails)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readRememberedSignIn(path));
    else
        QVERIFY(!readRememberedSignIn(path).has_value());
}

// `QTEST_GUILESS_MAIN` runs the tests under a `QCoreApplication`, since no widgets are involved.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "settingsfile_test.moc"
