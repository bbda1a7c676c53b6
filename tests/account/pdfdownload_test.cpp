// The one download of a server PDF: the copy of the stream against its announced count, the
// target file (folder setting, stale file, name), the whole routine against a scripted server,
// and the day counts the report dates travel as.

#include "shell/datedialog.h"
#include "shell/messagedialog.h"
#include "shell/pdfdownload.h"
#include "shell/servercall.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"

#include <QBuffer>
#include <QDateEdit>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <limits>
#include <optional>

using namespace varnel;

namespace {

// Hands out its bytes in uneven short pieces, as a network stream may.
class ShortReadDevice : public QIODevice {
  public:
    // Tests the PDF download one layer at a time. copyAnnounced copies from a device up to a
    // count, writePdf turns a stream and its count into a PdfOutcome, and preparePdfTarget checks
    // the folder and file name and removes a stale file. The file-name helpers are checked next,
    // then downloadPdf end to end against a ScriptedServer that answers a count and a base64
    // stream. ShortReadDevice hands out bytes in a repeating cycle of piece sizes so that copy
    // loops run many times. pdfBytes makes a buffer of exact size with a PDF header, and
    // download() runs one downloadPdf and waits for its callback. File URLs are routed to
    // m_viewer, which init() clears before each run.
    explicit ShortReadDevice(QByteArray bytes) : m_bytes(std::move(bytes)) { open(ReadOnly); }
    // Counts readData calls; it also picks the next piece size from the cycle.
    int reads = 0;

  protected:
    qint64 readData(char *data, qint64 maxSize) override {
        // Each call returns the smallest of maxSize, the bytes left and the next piece; one cycle
        // of 1, 1023, 7, 300, 1024 and 2 hands out 2357 bytes over six reads.
        static constexpr qint64 pieces[] = {1, 1023, 7, 300, 1024, 2};
        const qint64 left = m_bytes.size() - pos();
        const qint64 n = std::min({maxSize, left, pieces[reads++ % std::size(pieces)]});
        std::memcpy(data, m_bytes.constData() + pos(), size_t(n));
        return n;
    }
    // The device is read-only, so every write fails.
    qint64 writeData(const char *, qint64) override { return -1; }
    // Reports the whole length, which QIODevice uses for bytesAvailable and atEnd on a device that
    // is not sequential.
    qint64 size() const override { return m_bytes.size(); }

  private:
    QByteArray m_bytes;
};

// Starts with "%PDF-1.4\n" and pads with letters chosen by position; the truncate also cuts the
// header when size is below its length.
QByteArray pdfBytes(int size) {
    QByteArray bytes("%PDF-1.4\n");
    while (bytes.size() < size)
        bytes += char('a' + bytes.size() % 26);
    bytes.truncate(size);
    return bytes;
}

// Gives an empty array when the file cannot be opened, so a missing file never equals non-empty
// bytes.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Stands in for the desktop's PDF viewer.
class Viewer : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl &url) { opened << url; }
};

namespace {

// One download run to its end for a window of its own: what it said, or nothing when it did not
// end within 15 s.
std::optional<bool> download(const ServerCalls &calls, const QString &folder, std::int32_t serial) {
    // A local owner window, so whatever downloadPdf shows for it is parented to a widget that ends
    // with this call.
    QWidget owner;
    std::optional<bool> saved;
    downloadPdf(
        calls, &owner, {}, folder, receiptFileName(serial),
        [serial](TServerMethods1Client &client, std::int64_t &count) {
            return client.SAnalPosPdfVer(serial, count);
        },
        [&saved](bool done) { saved = done; });
    // nullopt means the callback never came within 15 s, which is kept apart from a download that
    // reported failure.
    if (!QTest::qWaitFor([&saved] { return saved.has_value(); }, 15000))
        return std::nullopt;
    return saved;
}

} // namespace

class PdfDownloadTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Viewer m_viewer;

  private slots:
    void initTestCase() { QDesktopServices::setUrlHandler("file", &m_viewer, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }
    // init runs before every test function and every data row, so each run sees only the URLs it
    // opened itself.
    void init() { m_viewer.opened.clear(); }

    void shortReadsDoNotEndTheCopy() {
        const QByteArray bytes = pdfBytes(5000);
        ShortReadDevice source(bytes);
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        // The full 5000 bytes must arrive even though most reads return less than asked; more than
        // five reads shows the short pieces really happened.
        QCOMPARE(copyAnnounced(source, target, bytes.size()), qint64(bytes.size()));
        QCOMPARE(target.data(), bytes);
        QVERIFY(source.reads > 5);
    }

    // The copy ends soon after passing the count, whatever the stream still holds.
    void copyStopsPastTheAnnouncedCount() {
        ShortReadDevice source(pdfBytes(100000));
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        const qint64 copied = copyAnnounced(source, target, 2000);
        // The upper bound allows one extra read, because no piece is larger than 1024 bytes.
        QVERIFY(copied > 2000 && copied <= 2000 + 1024);
    }

    void writeKeepsOnlyAnExactPdf_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<int>("outcome");
        const QByteArray pdf = pdfBytes(3000);
        QTest::newRow("exact") << pdf << qint64(3000) << int(PdfOutcome::Saved);
        // Five bytes that match their count and start with "%PDF-" are enough to be saved.
        QTest::newRow("one byte") << QByteArray("%PDF-") << qint64(5) << int(PdfOutcome::Saved);
        QTest::newRow("shorter than announced")
            << pdf << qint64(3001) << int(PdfOutcome::Incomplete);
        QTest::newRow("longer than announced")
            << pdf << qint64(2999) << int(PdfOutcome::Incomplete);
        // A count of 0 or below gives Empty whatever the stream holds.
        QTest::newRow("count 0") << pdf << qint64(0) << int(PdfOutcome::Empty);
        QTest::newRow("count 0, no bytes") << QByteArray() << qint64(0) << int(PdfOutcome::Empty);
        QTest::newRow("negative count") << pdf << qint64(-3000) << int(PdfOutcome::Empty);
        // The stream ends long before the largest qint64 count is reached, so the result is
        // Incomplete.
        QTest::newRow("largest count")
            << pdf << std::numeric_limits<qint64>::max() << int(PdfOutcome::Incomplete);
        // The right count alone is not enough: bytes without the PDF start give NotPdf.
        QTest::newRow("not a PDF")
            << QByteArray(3000, 'x') << qint64(3000) << int(PdfOutcome::NotPdf);
    }
    void writeKeepsOnlyAnExactPdf() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, announced);
        QFETCH(int, outcome);
        const QString path = m_dir.filePath(QStringLiteral("written.pdf"));
        // The folder is shared by all rows, so the previous row's file is removed first.
        QFile::remove(path);
        ShortReadDevice source(bytes);
        QCOMPARE(int(writePdf(path, source, announced)), outcome);
        const bool saved = outcome == int(PdfOutcome::Saved);
        QCOMPARE(QFileInfo::exists(path), saved);
        if (saved) {
            QCOMPARE(fileBytes(path), bytes);
            // A saved file must give no read permission to its group or to others.
            QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                     QFile::Permissions());
        }
        // No half-written file stays behind under another name.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), saved ? 1 : 0);
    }

    void targetNamesArePlain_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("receipt") << receiptFileName(42) << true;
        QTest::newRow("report") << reportFileName(6, 1234) << true;
        // 6 + -10 gives rapor-4.pdf, and the minus sign is still accepted as part of the number.
        QTest::newRow("negative sum") << reportFileName(6, -10) << true;
        // Names with a separator of either kind, an absolute path, no number, another extension or
        // no text at all are all refused as BadName.
        QTest::newRow("parent") << "../rapor1.pdf" << false;
        QTest::newRow("sub folder") << "a/rapor1.pdf" << false;
        QTest::newRow("trailing slash") << "rapor1.pdf/" << false;
        QTest::newRow("backslash") << "..\\rapor1.pdf" << false;
        QTest::newRow("absolute") << "/tmp/rapor1.pdf" << false;
        QTest::newRow("no number") << "rapor.pdf" << false;
        QTest::newRow("other extension") << "rapor1.sh" << false;
        QTest::newRow("empty") << "" << false;
    }
    void targetNamesArePlain() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QString path;
        const PdfOutcome outcome = preparePdfTarget(m_dir.path(), name, &path);
        QCOMPARE(outcome, accepted ? PdfOutcome::Ready : PdfOutcome::BadName);
        if (accepted)
            QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
    }

    void fileNames() {
        QCOMPARE(receiptFileName(7), QStringLiteral("sanalposodeme7.pdf"));
        // The report number and the sum are added: 6 + 1234 = 1240, and 6 + 0 = 6.
        QCOMPARE(reportFileName(6, 1234), QStringLiteral("rapor1240.pdf"));
        QCOMPARE(reportFileName(6, 0), QStringLiteral("rapor6.pdf"));
        QCOMPARE(reportFileName(6, 1), reportFileName(7, 0)); // they share a file, as designed
        const auto most = std::numeric_limits<std::int32_t>::max();
        // Two largest int32 values give 4294967294, so the sum is formed without 32-bit overflow.
        QCOMPARE(reportFileName(most, most), QStringLiteral("rapor4294967294.pdf"));
    }

    void folderSetting() {
        QString path;
        // An empty or blank folder setting gives NoFolder.
        QCOMPARE(preparePdfTarget(QString(), receiptFileName(1), &path), PdfOutcome::NoFolder);
        QCOMPARE(preparePdfTarget(QStringLiteral("  "), receiptFileName(1), &path),
                 PdfOutcome::NoFolder);
        const QString missing = m_dir.filePath(QStringLiteral("yok/Belgeler"));
        // A missing folder, even a nested one, is created and the result is Ready.
        QCOMPARE(preparePdfTarget(missing, receiptFileName(1), &path), PdfOutcome::Ready);
        QVERIFY(QFileInfo(missing).isDir());
        const QString aFile = m_dir.filePath(QStringLiteral("dosya"));
        QFile file(aFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A path that names an ordinary file cannot serve as the folder.
        QCOMPARE(preparePdfTarget(aFile, receiptFileName(1), &path), PdfOutcome::FolderUnusable);
    }

    // An older receipt is gone before the download, so a failed one cannot open it.
    void staleFileIsNeverLeft() {
        const QString folder = m_dir.filePath(QStringLiteral("stale"));
        QDir().mkpath(folder);
        const QString old = QDir(folder).filePath(receiptFileName(9));
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdfBytes(100));
        file.close();
        QString path;
        // Preparing returns the same path and has already removed the old receipt.
        QCOMPARE(preparePdfTarget(folder, receiptFileName(9), &path), PdfOutcome::Ready);
        QCOMPARE(path, old);
        QVERIFY(!QFileInfo::exists(old));
        ShortReadDevice shortStream(pdfBytes(100));
        // Only 100 of the announced 200 bytes arrive, so the write gives Incomplete and leaves no
        // file at that path.
        QCOMPARE(writePdf(path, shortStream, 200), PdfOutcome::Incomplete);
        QVERIFY(!QFileInfo::exists(old));
        // A folder in the file's place cannot be removed: nothing goes on.
        QDir().mkpath(old);
        // A folder with the receipt's name cannot be removed, so preparing stops with StaleKept.
        QCOMPARE(preparePdfTarget(folder, receiptFileName(9), &path), PdfOutcome::StaleKept);
    }

    // The whole routine against a server that answers the scripted bytes and count.
    void downloadOpensOnlyWhatItSaved_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("message");
        const QByteArray pdf = pdfBytes(2500);
        QTest::newRow("whole") << pdf << qint64(2500) << true << QString();
        QTest::newRow("short") << pdf << qint64(4000) << false
                               << pdfOutcomeMessage(PdfOutcome::Incomplete, {});
        QTest::newRow("count 0") << QByteArray() << qint64(0) << false
                                 << pdfOutcomeMessage(PdfOutcome::Empty, {});
    }
    void downloadOpensOnlyWhatItSaved() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, announced);
        QFETCH(bool, saved);
        QFETCH(QString, message);
        std::atomic<int> calls{0};
        // Every request gets the same reply: the announced count followed by an object whose
        // stream holds the bytes as base64.
        test::ScriptedServer server([&](const std::string &) {
            ++calls;
            const std::string body = R"({"result":[)" + std::to_string(announced) +
                                     R"(,{"stream":")" + bytes.toBase64().toStdString() + R"("}]})";
            return test::ScriptedServer::http(body);
        });
        test::PageSurroundings around(test::loopbackContext(server.port(), server.port()), {}, "t");
        const QString folder = m_dir.filePath(QStringLiteral("Belgeler"));
        const QString target = QDir(folder).filePath(receiptFileName(3));
        QDir().mkpath(folder);
        // In the rows that fail, the target is gone afterwards, which shows the stale receipt was
        // removed and not left to be opened.
        QFile old(target); // a stale receipt of the same serial
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(pdfBytes(10));
        old.close();

        test::MessageBoxAnswerer answerer;
        QCOMPARE(download(around.calls, folder, 3), std::optional<bool>(saved));
        // One server call per download, whatever the outcome.
        QCOMPARE(calls.load(), 1);
        QCOMPARE(QFileInfo::exists(target), saved);
        if (saved) {
            QCOMPARE(fileBytes(target), bytes);
            QCOMPARE(m_viewer.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
            QVERIFY(answerer.texts().isEmpty());
        } else {
            QVERIFY(m_viewer.opened.isEmpty());
            QCOMPARE(answerer.texts(), QStringList{message});
        }
    }

    void noFolderMeansNoCall() {
        std::atomic<int> calls{0};
        test::ScriptedServer server([&](const std::string &) {
            ++calls;
            return test::ScriptedServer::http("{}");
        });
        test::PageSurroundings around(test::loopbackContext(server.port(), server.port()), {}, "t");
        test::MessageBoxAnswerer answerer;
        // Without a folder the routine fails before any request, showing only the NoFolder
        // message.
        QCOMPARE(download(around.calls, QString(), 3), std::optional<bool>(false));
        QCOMPARE(calls.load(), 0);
        QCOMPARE(answerer.texts(), QStringList{pdfOutcomeMessage(PdfOutcome::NoFolder, {})});
        QVERIFY(m_viewer.opened.isEmpty());
    }

    void unreachableServerIsTold() {
        // Takes the port of a ScriptedServer that is destroyed at the end of the block.
        quint16 closedPort;
        {
            test::ScriptedServer gone([](const std::string &) { return std::string(); });
            closedPort = gone.port();
        }
        test::PageSurroundings around(test::loopbackContext(closedPort, closedPort), {}, "t");
        test::MessageBoxAnswerer answerer;
        QCOMPARE(download(around.calls, m_dir.path(), 4), std::optional<bool>(false));
        // The download fails, the kCannotConnect text is the only message, and nothing is opened.
        QCOMPARE(answerer.texts(), QStringList{kCannotConnect});
        QVERIFY(m_viewer.opened.isEmpty());
    }

    // Report dates travel as whole day counts from 1899-12-30; the server widens the second to
    // its whole day.
    void dayCounts_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("days");
        QTest::newRow("day zero") << QDate(1899, 12, 30) << 0.0;
        // Days before day zero count as negative, one day earlier giving -1.
        QTest::newRow("the day before") << QDate(1899, 12, 29) << -1.0;
        QTest::newRow("first of March 1900") << QDate(1900, 3, 1) << 61.0;
        QTest::newRow("end of a year") << QDate(2026, 12, 31) << 46387.0;
        // Crossing the year boundary raises the count by exactly one, from 46387 to 46388.
        QTest::newRow("start of the next") << QDate(2027, 1, 1) << 46388.0;
        QTest::newRow("first date there is") << QDate(1, 1, 1) << -693593.0;
        QTest::newRow("last four-digit date") << QDate(9999, 12, 31) << 2958465.0;
    }
    void dayCounts() {
        QFETCH(QDate, date);
        QFETCH(double, days);
        QCOMPARE(dayCount(date), days);
    }

    void dateDialog() {
        const QDate today(2026, 12, 13);
        // Built without a second date, the dialog hides its second picker; built with one, it
        // shows it, and that picker starts at the given day.
        DateDialog one(today, false);
        QCOMPARE(one.windowTitle(), QStringLiteral("Tarih Seç"));
        QCOMPARE(one.first(), today);
        QVERIFY(one.secondPicker()->isHidden());
        DateDialog two(today, true);
        QVERIFY(!two.secondPicker()->isHidden());
        QCOMPARE(two.second(), today);
    }
};

QTEST_MAIN(PdfDownloadTest)
#include "pdfdownload_test.moc"
