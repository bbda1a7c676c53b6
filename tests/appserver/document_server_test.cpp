// The statement, its documents, the receipts and the reports over real sockets: each caller
// reads its own customers' documents and nobody else's; the PDFs read back with poppler.

#include "appserver.h"
#include "server/wirecodec.h"
#include "servermethods1client.h"
#include "support/demostore.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace varnel;

namespace {

// The demo year of documents.
const double kFirstDay = wire::dayCountFromIso("2025-12-01");
// Day counts rather than ISO strings, because RaporGetir and RaporAlinanSiparisler take their
// dates as doubles; the bad-date cases are built by arithmetic on these, as kFirstDay - 4000,
// which makes a range of 4364 days, nearly twelve years.
const double kLastDay = wire::dayCountFromIso("2026-11-30");

// A demo customer's documents the tests reach for.
struct Documents {
    // Each id stays 0 until documentsOf finds a matching row, and documentsOf treats 0 as not
    // found.
    std::int32_t invoice = 0;
    std::int32_t collection = 0; // without a card payment
    // Set together with serial, from the first collection whose cardSerial is nonzero, so serial
    // is the receipt number of this document.
    std::int32_t cardDocument = 0;
    std::int32_t serial = 0;
};

// Each test gets a fresh demo store of 500 and an in-process server, three signed-in connections,
// and customer 2's document ids read straight from the server's stores rather than through a call.
class DocumentServerTest : public ::testing::Test {
  protected:
    // The order matters: connections are pointed at the server before signing in, and documentsOf
    // reads m_server's stores, so it must run after startTestServer.
    void SetUp() override {
        m_db = std::make_unique<test::DemoStore>(500);
        m_server = test::startTestServer(m_db->path());
        for (auto *c : {&m_bayi, &m_bayi4, &m_satici})
            test::pointAt(*c, *m_server);
        // BAYI's session is not kept; its tests only need the signed-in connection.
        test::signInAs(m_bayi, "BAYI");
        m_bayi4Session = test::signInAs(m_bayi4, "BAYI4");
        m_saticiSession = test::signInAs(m_satici, "SATICI");
        m_customer2 = documentsOf(2);
    }

    // Scans the statement in row order and keeps the first match of each kind, because a field is
    // only set while it is still 0.
    Documents documentsOf(std::int32_t customer) {
        auto &store = m_server->stores().documents;
        const DataTable t = store.statement(customer);
        Documents d;
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            const auto id = static_cast<std::int32_t>(t.integer(r, t.requireColumn("IDNO")));
            const std::string &kind = t.text(r, t.requireColumn("TURADI"));
            if (kind == "Satış Faturası" && !d.invoice)
                d.invoice = id;
            // A collection row splits on cardSerial: nonzero makes it the card document, zero
            // makes it the plain collection.
            if (kind == "Tahsilat") {
                const std::int32_t serial = store.cardSerial(customer, id);
                if (serial && !d.serial)
                    d.cardDocument = id, d.serial = serial;
                if (!serial && !d.collection)
                    d.collection = id;
            }
        }
        // EXPECT rather than ASSERT, since ASSERT cannot compile in a function that returns a
        // value; a missing document records a failure and the test runs on with 0 ids.
        EXPECT_TRUE(d.invoice && d.collection && d.serial) << "demo customer " << customer;
        return d;
    }

    // Declared before m_server, so the server is destroyed first and never outlives the store it
    // reads.
    std::unique_ptr<test::DemoStore> m_db;
    std::unique_ptr<appserver::AppServer> m_server;
    ServerConnection m_bayi, m_bayi4, m_satici;
    // Kept for the report methods that take a session argument.
    TSonucBilgisi m_bayi4Session, m_saticiSession;
    Documents m_customer2;
};

// Runs a shell command and answers what it printed.
std::string output(const std::string &command) {
    // Reads until fread returns 0; a failed popen answers an empty string, which then fails the
    // word checks in the rendering test.
    std::string out;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The text of a PDF's pages, and whether its first page renders to something not blank.
struct ReadBack {
    std::string text;
    bool inked = false;
};

// Writes the PDF to the folder, takes its text from pdftotext on stdout, and renders only page 1
// in grayscale at 40 dpi with pdftoppm, whose output is read back as page-1.pgm.
ReadBack readBack(const std::string &pdf, const std::filesystem::path &folder) {
    const auto file = folder / "document.pdf";
    std::ofstream(file, std::ios::binary) << pdf;
    ReadBack r;
    r.text = output("pdftotext -q -enc UTF-8 '" + file.string() + "' -");
    output("pdftoppm -q -f 1 -l 1 -r 40 -gray '" + file.string() + "' '" +
           (folder / "page").string() + "'");
    std::ifstream page(folder / "page-1.pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    // Parses the binary PGM header; the get() below consumes the single whitespace byte between
    // the header and the pixels.
    page >> magic >> width >> height >> maxValue;
    page.get();
    // One byte per pixel, as P5 stores when maxValue is below 256.
    std::string pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), '\0');
    page.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    std::size_t dark = 0;
    for (const char p : pixels)
        dark += static_cast<unsigned char>(p) < 128;
    // A 300 by 400 page has 120000 pixels, so it counts as inked with 51 to 59999 pixels below
    // 128: blank and all-black pages both fail. A missing image leaves width and height 0, so dark
    // is 0 and the check fails.
    r.inked = magic == "P5" && page && dark > 50 && dark < pixels.size() / 2;
    return r;
}

} // namespace

TEST_F(DocumentServerTest, ADealerReadsItsStatementInvoicesCollectionsAndReceipts) {
    TServerMethods1Client bayi4(m_bayi4);
    const DataTable statement = bayi4.CariEkstreVer(2);
    // The table received over the wire must equal the one the store returns directly, so every
    // column and row survives encoding.
    EXPECT_EQ(statement, m_server->stores().documents.statement(2));
    EXPECT_GE(statement.rowCount(), 40u);
    // Customer 0 answers the same number of rows as customer 2 for BAYI4.
    EXPECT_EQ(bayi4.CariEkstreVer(0).rowCount(), statement.rowCount()) << "0 is its own";

    const DataTable lines = bayi4.FaturaGetir(2, m_customer2.invoice);
    ASSERT_GT(lines.rowCount(), 0u);
    const DataTable footer = bayi4.FaturaAltGetir(m_customer2.invoice);
    ASSERT_EQ(footer.rowCount(), 1u);
    double net = 0;
    for (std::size_t r = 0; r < lines.rowCount(); ++r)
        net += lines.number(r, lines.requireColumn("STOKHAR_NETTLTUTAR"));
    // The footer's MATRAH must equal the summed STOKHAR_NETTLTUTAR of the lines to within half a
    // cent.
    EXPECT_NEAR(footer.number(0, footer.requireColumn("MATRAH")), net, 0.005);

    EXPECT_GT(bayi4.Tahsilat(m_customer2.collection).rowCount(), 0u);
    // The plain collection has no virtual-POS serial and answers 0; the card document answers the
    // serial documentsOf found.
    EXPECT_EQ(bayi4.SanalposSiranoVer(m_customer2.collection), 0);
    EXPECT_EQ(bayi4.SanalposSiranoVer(m_customer2.cardDocument), m_customer2.serial);
    // Starts at -1 so the check below proves the call set it to the PDF's byte count.
    std::int64_t boy = -1;
    const Bytes pdf = bayi4.SAnalPosPdfVer(m_customer2.serial, boy);
    EXPECT_EQ(boy, static_cast<std::int64_t>(pdf.size()));
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
}

// Each caller tries eight reads of customer 2's documents; a read counts as refused only when it
// answers an empty table, a 0 serial, or an empty PDF with size 0.
TEST_F(DocumentServerTest, NobodyReadsAnotherCustomersDocumentsOrReports) {
    const Documents &d = m_customer2;
    // BAYI acts for customer 1, SATICI serves customer 1 but not customer 2 (SATICI2's).
    for (ServerConnection *who : {&m_bayi, &m_satici}) {
        TServerMethods1Client c(*who);
        const struct {
            const char *name;
            std::function<bool()> refused;
        } attacks[] = {
            {"statement", [&] { return c.CariEkstreVer(2).rowCount() == 0; }},
            {"invoice lines", [&] { return c.FaturaGetir(2, d.invoice).rowCount() == 0; }},
            {"invoice lines under its own customer",
             [&] { return c.FaturaGetir(1, d.invoice).rowCount() == 0; }},
            {"invoice footer", [&] { return c.FaturaAltGetir(d.invoice).rowCount() == 0; }},
            {"collection", [&] { return c.Tahsilat(d.collection).rowCount() == 0; }},
            {"virtual-POS serial", [&] { return c.SanalposSiranoVer(d.cardDocument) == 0; }},
            {"receipt",
             [&] {
                 std::int64_t boy = -1;
                 return c.SAnalPosPdfVer(d.serial, boy).empty() && boy == 0;
             }},
            {"customer summary report",
             [&] {
                 // Starts at -1 so a refusal must set it to 0 rather than leave it untouched.
                 std::int64_t size = -1;
                 return c.RaporGetir(6, 6, 0, 2, ".", kLastDay, kLastDay, size).empty() &&
                        size == 0;
             }},
        };
        for (const auto &a : attacks) {
            SCOPED_TRACE(std::string(a.name) + (who == &m_bayi ? " by BAYI" : " by SATICI"));
            EXPECT_TRUE(a.refused());
        }
    }
    // The tabular reports are the salespeople's.
    for (const auto &report :
         {std::function<void()>([&] {
              TServerMethods1Client(m_bayi4).RaporAlinanSiparisler(m_bayi4Session, kFirstDay,
                                                                    kLastDay);
          }),
          std::function<void()>([&] {
              TServerMethods1Client(m_bayi4).RaporEnCokSatilanStoklar(m_bayi4Session, kFirstDay,
                                                                       kLastDay);
          })}) {
        // Each report must throw ServerError with exactly this message; a normal return records a
        // failure.
        try {
            report();
            ADD_FAILURE() << "a dealer got a salespeople's report";
        } catch (const ServerError &e) {
            EXPECT_STREQ(e.what(), "Bu rapor için yetkiniz yok.");
        }
    }
}

// Report numbers 6 and 7 produce PDFs for SATICI; report 8, a negative customer, a range beyond
// ten years and a day of -1e9 must all answer an empty PDF.
TEST_F(DocumentServerTest, ReportsAnswerNothingForUnknownNumbersAndBadDates) {
    TServerMethods1Client satici(m_satici);
    const struct {
        const char *what;
        std::int32_t report;
        std::int32_t carino;
        double first, last;
        bool pdf;
    } cases[] = {
        {"summary of a customer served", 6, 1, kLastDay, kLastDay, true},
        {"collective due dates", 6, 0, kLastDay, kLastDay, true},
        {"purchase and sale table", 7, 0, kFirstDay, kLastDay, true},
        {"unknown report", 8, 1, kFirstDay, kLastDay, false},
        {"negative customer", 6, -1, kLastDay, kLastDay, false},
        {"range over ten years", 7, 0, kFirstDay - 4000, kLastDay, false},
        {"day out of range", 7, 0, -1e9, kLastDay, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t size = -1;
        // The report number is passed twice; size must always equal the byte count, and be nonzero
        // exactly when the case expects a PDF.
        const Bytes pdf = satici.RaporGetir(c.report, c.report, 0, c.carino, ".", c.first, c.last,
                                            size);
        EXPECT_EQ(size, static_cast<std::int64_t>(pdf.size()));
        EXPECT_EQ(size > 0, c.pdf);
    }
    // Unlike RaporGetir, the tabular report throws on an over-long range, while reversed dates
    // answer zero rows instead of throwing.
    EXPECT_THROW(satici.RaporAlinanSiparisler(m_saticiSession, kFirstDay - 4000, kLastDay),
                 ServerError);
    EXPECT_EQ(satici.RaporAlinanSiparisler(m_saticiSession, kLastDay, kFirstDay).rowCount(), 0u)
        << "a first date after the second";
}

TEST_F(DocumentServerTest, ReceiptAndReportsPrintTurkishTextAndRender) {
    // Overwritten by each of the three calls; only the bytes are checked below.
    std::int64_t size = 0;
    const Bytes receipt = TServerMethods1Client(m_bayi4).SAnalPosPdfVer(m_customer2.serial, size);
    const Bytes report = TServerMethods1Client(m_satici).RaporGetir(7, 7, 0, 0, ".", kFirstDay,
                                                                    kLastDay, size);
    const Bytes summary = TServerMethods1Client(m_bayi4).RaporGetir(6, 6, 0, 2, "MEHMET KAYA",
                                                                     kLastDay, kLastDay, size);
    // Named by process id, so concurrent runs of this test binary do not share files.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("varnel-pdf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const struct {
        const Bytes &pdf;
        std::vector<std::string> words;
    } documents[] = {
        {receipt,
         {"Sanal POS Ödeme Dekontu", "KAYA KARDEŞLER OTO YEDEK PARÇA", "Kart Sahibi:",
          "Onay Kodu:", std::to_string(m_customer2.serial)}},
        {report, {"Cari Alış Satış Tablosu (Satıcılı)", "AHMET YILMAZ", "İade", "Genel Toplam"}},
        {summary, {"Cari Özeti", "Açık Siparişler", "Son Hareketler", "Satış Faturası"}},
    };
    for (const auto &d : documents) {
        SCOPED_TRACE(d.words.front());
        // readBack reuses the same file names, so each document overwrites the previous one's
        // files.
        const ReadBack back = readBack(std::string(d.pdf.begin(), d.pdf.end()), folder);
        for (const std::string &word : d.words)
            EXPECT_NE(back.text.find(word), std::string::npos) << word << " in\n" << back.text;
        EXPECT_TRUE(back.inked) << "page 1 renders";
    }
    std::filesystem::remove_all(folder);
}
