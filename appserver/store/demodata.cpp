/*
 * Builds a demo store from a seed: invented brands, part groups, customers, users, pictures, parts
 * and overdue balances, with the same seed giving the same file. Writer holds one Random and draws
 * from it in a fixed order, so the order of its calls in fill, and of the draws inside each
 * method, is part of the output. customers must run before users, which read the slugs and active
 * flags it records. fill writes everything in one transaction with triggers off and rebuilds the
 * part search at the end. createDemoDatabase builds under a .partial name and renames it, and for
 * a PostgreSQL location builds a temporary SQLite file and copies that.
 */
#include "copy.h"
#include "demodocuments.h"
#include "demorandom.h"
#include "demopictures.h"
#include "passwords.h"
#include "schema.h"
#include "sqlite.h"
#include "store.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace varnel::store {

namespace {

// Left-pads with zeros to at least `width` digits and never cuts: pad(7, 4) is "0007", pad(12345,
// 4) stays "12345".
std::string pad(std::int64_t value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// ---- catalogue vocabulary (all brand and vehicle names are invented) -----------------------

struct Brand {
    std::string_view name;
    std::string_view prefix; // letters some numbering styles start with
};
// A brand's id is its position plus one; partNumber also chooses a numbering style from the
// position modulo 7.
constexpr auto kBrands = std::to_array<Brand>({
    {"KORVANA", "KV"},
    {"DELMIRO", "DM"},
    {"ZEFRAX", "ZF"},
    {"TARVEL", "TR"},
    {"ORKİSA", "OK"},
    {"BELVANO", "BV"},
    {"MIRTEKS", "MT"},
    {"SOLVENA", "SV"},
    {"ARDENKO", "AR"},
    {"VEKORA", "VK"},
    {"KALMIRA", "KM"},
    {"TUNDRAX", "TX"},
    {"FERMOSA", "FM"},
    {"LİMORA", "LM"},
    {"ZANDEKS", "ZD"},
});

// A group's id is its position plus one, and the same number is the id of the group's shared
// picture.
constexpr auto kGroups = std::to_array<std::string_view>({
    "FREN",
    "MOTOR",
    "SÜSPANSİYON",
    "ELEKTRİK",
    "FİLTRE",
    "DEBRİYAJ",
    "SOĞUTMA",
    "EGZOZ",
    "AYDINLATMA",
    "KAPORTA",
    "ŞANZIMAN",
    "DİREKSİYON",
    "YAĞ VE KİMYASAL",
    "HORTUM VE KABLO",
});

// Price bands in kuruş.
constexpr std::array<std::array<std::int64_t, 2>, 4> kPriceBands{
    {{500, 6000}, {5000, 60000}, {30000, 400000}, {200000, 2500000}}};

// One kind of goods: group indexes kGroups and band indexes kPriceBands, so band must stay between
// 0 and 3.
struct PartKind {
    int group; // index into kGroups
    std::string_view name;
    std::string_view otherName;
    std::string_view unit;
    int band;
    bool fitsModel; // false for universal goods sold without a vehicle
};

// randomPart picks one entry per part; the name, unit, group and price band of the part all come
// from it.
constexpr auto kPartKinds = std::to_array<PartKind>({
    {0, "FREN BALATASI ÖN", "DİSK BALATA ÖN TAKIM", "TAKIM", 1, true},
    {0, "FREN BALATASI ARKA", "DİSK BALATA ARKA TAKIM", "TAKIM", 1, true},
    {0, "FREN DİSKİ ÖN", "BRAKE DISC FRONT", "ADET", 2, true},
    {0, "FREN DİSKİ ARKA", "BRAKE DISC REAR", "ADET", 2, true},
    {0, "FREN KALİPERİ ÖN SOL", "", "ADET", 2, true},
    {0, "FREN KALİPERİ ÖN SAĞ", "", "ADET", 2, true},
    {0, "FREN MERKEZİ", "ANA FREN SİLİNDİRİ", "ADET", 2, true},
    {0, "EL FRENİ TELİ", "", "ADET", 1, true},
    {0, "FREN HORTUMU ÖN", "", "ADET", 1, true},
    {0, "ABS SENSÖRÜ ÖN SAĞ", "ABS SENSOR", "ADET", 1, true},
    {0, "FREN PABUCU ARKA", "KAMPANA BALATASI", "TAKIM", 1, true},
    {1, "TRİGER SETİ", "EKSANTRİK KAYIŞ SETİ", "TAKIM", 2, true},
    {1, "TRİGER KAYIŞI", "TIMING BELT", "ADET", 1, true},
    {1, "SİLİNDİR KAPAK CONTASI", "", "ADET", 1, true},
    {1, "MOTOR KULAĞI SAĞ", "MOTOR TAKOZU SAĞ", "ADET", 1, true},
    {1, "PİSTON SEGMAN SETİ", "", "TAKIM", 3, true},
    {1, "KRANK KEÇESİ ÖN", "", "ADET", 0, true},
    {1, "EKSANTRİK MİLİ", "", "ADET", 3, true},
    {1, "TURBO", "TURBOŞARJ", "ADET", 3, true},
    {1, "YAĞ POMPASI", "", "ADET", 2, true},
    {1, "ENJEKTÖR", "INJECTOR", "ADET", 2, true},
    {1, "SUBAP KAPAK CONTASI", "KÜLBÜTÖR KAPAK CONTASI", "ADET", 1, true},
    {1, "V KAYIŞI", "KANALLI KAYIŞ", "ADET", 1, true},
    {1, "GERGİ RULMANI", "", "ADET", 1, true},
    {2, "AMORTİSÖR ÖN SAĞ", "SHOCK ABSORBER FRONT RIGHT", "ADET", 2, true},
    {2, "AMORTİSÖR ÖN SOL", "SHOCK ABSORBER FRONT LEFT", "ADET", 2, true},
    {2, "AMORTİSÖR ARKA SAĞ", "", "ADET", 2, true},
    {2, "AMORTİSÖR ARKA SOL", "", "ADET", 2, true},
    {2, "SALINCAK ALT SAĞ", "ALT KOL SAĞ", "ADET", 2, true},
    {2, "SALINCAK ALT SOL", "ALT KOL SOL", "ADET", 2, true},
    {2, "HELEZON YAYI ÖN", "HELEZON YAY", "ADET", 1, true},
    {2, "VİRAJ DEMİRİ LASTİĞİ", "", "ADET", 0, true},
    {2, "Z ROT ÖN", "VİRAJ DEMİRİ BAĞLANTI ÇUBUĞU", "ADET", 1, true},
    {2, "AMORTİSÖR TAKOZU ÜST", "", "ADET", 1, true},
    {2, "SALINCAK BURCU", "", "ADET", 0, true},
    {2, "TEKER RULMANI ÖN", "BOTON RULMANI", "ADET", 1, true},
    {3, "MARŞ MOTORU", "STARTER", "ADET", 3, true},
    {3, "ŞARJ DİNAMOSU", "ALTERNATÖR", "ADET", 3, true},
    {3, "AKÜ 60 AH", "", "ADET", 2, false},
    {3, "BUJİ", "SPARK PLUG", "ADET", 0, true},
    {3, "ATEŞLEME BOBİNİ", "", "ADET", 1, true},
    {3, "OKSİJEN SENSÖRÜ", "LAMBDA SONDASI", "ADET", 2, true},
    {3, "CAM KRİKO MOTORU ÖN SOL", "", "ADET", 2, true},
    {3, "SİLECEK MOTORU ÖN", "", "ADET", 2, true},
    {3, "HARARET MÜŞÜRÜ", "SU SICAKLIK SENSÖRÜ", "ADET", 0, true},
    {3, "KRANK SENSÖRÜ", "", "ADET", 1, true},
    {3, "BUJİ KABLOSU SETİ", "", "TAKIM", 1, true},
    {4, "YAĞ FİLTRESİ", "OIL FILTER", "ADET", 0, true},
    {4, "HAVA FİLTRESİ", "AIR FILTER", "ADET", 1, true},
    {4, "YAKIT FİLTRESİ", "MAZOT FİLTRESİ", "ADET", 1, true},
    {4, "POLEN FİLTRESİ", "KABİN FİLTRESİ", "ADET", 0, true},
    {4, "POLEN FİLTRESİ KARBONLU", "", "ADET", 1, true},
    {4, "FİLTRE SETİ", "BAKIM SETİ", "TAKIM", 1, true},
    {5, "DEBRİYAJ SETİ", "KAVRAMA SETİ", "TAKIM", 3, true},
    {5, "DEBRİYAJ BASKI", "", "ADET", 2, true},
    {5, "DEBRİYAJ DİSKİ", "", "ADET", 2, true},
    {5, "DEBRİYAJ RULMANI", "", "ADET", 1, true},
    {5, "DEBRİYAJ TELİ", "", "ADET", 1, true},
    {5, "DEBRİYAJ MERKEZİ ÜST", "", "ADET", 1, true},
    {5, "VOLANT", "ÇİFT KÜTLELİ VOLANT", "ADET", 3, true},
    {6, "RADYATÖR", "MOTOR SU RADYATÖRÜ", "ADET", 2, true},
    {6, "SU POMPASI", "DEVİRDAİM", "ADET", 2, true},
    {6, "TERMOSTAT", "", "ADET", 1, true},
    {6, "RADYATÖR HORTUMU ÜST", "", "ADET", 1, true},
    {6, "RADYATÖR HORTUMU ALT", "", "ADET", 1, true},
    {6, "FAN MOTORU", "", "ADET", 2, true},
    {6, "GENLEŞME KABI", "YEDEK SU DEPOSU", "ADET", 1, true},
    {6, "KLİMA KOMPRESÖRÜ", "", "ADET", 3, true},
    {6, "KALORİFER RADYATÖRÜ", "", "ADET", 2, true},
    {7, "EGZOZ SUSTURUCU ARKA", "", "ADET", 2, true},
    {7, "EGZOZ ORTA BORU", "", "ADET", 2, true},
    {7, "KATALİTİK KONVERTÖR", "", "ADET", 3, true},
    {7, "EGZOZ MANİFOLD CONTASI", "", "ADET", 0, true},
    {7, "EGZOZ ASKI LASTİĞİ", "", "ADET", 0, false},
    {8, "FAR SAĞ", "ÖN FAR SAĞ", "ADET", 3, true},
    {8, "FAR SOL", "ÖN FAR SOL", "ADET", 3, true},
    {8, "STOP LAMBASI SAĞ", "", "ADET", 2, true},
    {8, "STOP LAMBASI SOL", "", "ADET", 2, true},
    {8, "SİS FARI SAĞ", "", "ADET", 1, true},
    {8, "AMPUL H7 12V", "", "ADET", 0, false},
    {8, "AMPUL H4 12V", "", "ADET", 0, false},
    {9, "ÖN TAMPON", "", "ADET", 2, true},
    {9, "ÇAMURLUK ÖN SAĞ", "", "ADET", 2, true},
    {9, "DİKİZ AYNASI SOL", "YAN AYNA SOL", "ADET", 2, true},
    {9, "BAGAJ AMORTİSÖRÜ", "BAGAJ PİSTONU", "ADET", 1, true},
    {10, "ŞANZIMAN KULAĞI", "ŞANZIMAN TAKOZU", "ADET", 1, true},
    {10, "AKS KOMPLE ÖN SAĞ", "", "ADET", 3, true},
    {10, "AKS KÖRÜĞÜ İÇ", "", "TAKIM", 0, true},
    {10, "VİTES TELİ", "", "ADET", 1, true},
    {11, "ROT BAŞI SAĞ", "ROTİL", "ADET", 1, true},
    {11, "ROT BAŞI SOL", "ROTİL", "ADET", 1, true},
    {11, "DİREKSİYON KUTUSU", "KREMAYER", "ADET", 3, true},
    {11, "DİREKSİYON POMPASI", "", "ADET", 3, true},
    {12, "MOTOR YAĞI 10W-40", "", "LİTRE", 1, false},
    {12, "FREN HİDROLİĞİ DOT 4", "", "LİTRE", 0, false},
    {13, "YAKIT HORTUMU 8 MM", "", "METRE", 0, false},
});

// Models, engines and year ranges only reach parts whose kind has fitsModel; the fixed parts in
// fixPart spell their names from these same words.
constexpr auto kModels = std::to_array<std::string_view>({
    "ALVERA",
    "BORENA",
    "KEMRA",
    "LOVAN",
    "VENDA",
    "KARSO",
    "ORLİN",
    "TAVİRA",
    "MEZRA",
    "SOLEN",
    "DORAK",
    "ZİVAN",
    "FERAL",
    "SEMBRA",
    "TELİSA",
    "ULVAN",
    "ZERMA",
    "İLKAR",
});
constexpr auto kEngines = std::to_array<std::string_view>({
    "1.2",
    "1.3",
    "1.4 16V",
    "1.6 16V",
    "1.0 TURBO",
    "1.4 TURBO",
    "1.5 DİZEL",
    "1.6 DİZEL",
    "1.9 DİZEL",
    "2.0 DİZEL",
});
constexpr auto kModelYears = std::to_array<std::string_view>({
    "2004-2010",
    "2008-2014",
    "2012-2018",
    "2016-2022",
    "2019-",
});

// Used by makerCode as the letters before the digits.
constexpr auto kMakerPrefixes = std::to_array<std::string_view>({
    "KRV",
    "ZKV",
    "DLM",
    "TRN",
    "MRS",
    "BLK",
    "ORK",
    "VNT",
    "SLM",
    "ARD",
});
constexpr auto kCustomCodes = std::to_array<std::string_view>({
    "İTHAL",
    "YERLİ",
    "ORİJİNAL",
    "EŞDEĞER",
    "OEM",
});

// ---- people and companies ------------------------------------------------------------------

struct Person {
    std::string_view name;
    std::string_view email;
    std::string_view phone;
};
// Salesperson ids follow list order from 1; users() refers to the first two by index and makes one
// generated user for each of the rest.
constexpr auto kSalespeople = std::to_array<Person>({
    {"AHMET YILMAZ", "ahmet.yilmaz@toptan.example", "0532 555 10 01"},
    {"MEHMET KAYA", "mehmet.kaya@toptan.example", "0533 555 10 02"},
    {"AYŞE DEMİR", "ayse.demir@toptan.example", "0535 555 10 03"},
    {"MUSTAFA ÇELİK", "mustafa.celik@toptan.example", "0542 555 10 04"},
    {"ELİF ŞAHİN", "elif.sahin@toptan.example", "0544 555 10 05"},
    {"HASAN ARSLAN", "hasan.arslan@toptan.example", "0505 555 10 06"},
});

struct Surname {
    std::string_view upper;
    std::string_view slug; // for e-mail domains
};
// The slug builds each customer's e-mail domain, e.g. "kaya" and id 17 give "kayaoto17".
constexpr auto kSurnames = std::to_array<Surname>({
    {"YILMAZ", "yilmaz"},   {"KAYA", "kaya"},       {"DEMİR", "demir"},       {"ŞAHİN", "sahin"},
    {"ÇELİK", "celik"},     {"YILDIZ", "yildiz"},   {"YILDIRIM", "yildirim"}, {"ÖZTÜRK", "ozturk"},
    {"AYDIN", "aydin"},     {"ÖZDEMİR", "ozdemir"}, {"ARSLAN", "arslan"},     {"DOĞAN", "dogan"},
    {"KILIÇ", "kilic"},     {"ASLAN", "aslan"},     {"ÇETİN", "cetin"},       {"KARA", "kara"},
    {"KOÇ", "koc"},         {"KURT", "kurt"},       {"ÖZKAN", "ozkan"},       {"ŞİMŞEK", "simsek"},
    {"POLAT", "polat"},     {"ÖZCAN", "ozcan"},     {"KORKMAZ", "korkmaz"},   {"ÇAKIR", "cakir"},
    {"ERDOĞAN", "erdogan"}, {"GÜNEŞ", "gunes"},     {"AKTAŞ", "aktas"},       {"TEKİN", "tekin"},
    {"KESKİN", "keskin"},   {"ACAR", "acar"},
});
// Drawn only for the " OTOMOTİV" company form, which puts a first name after the surname.
constexpr auto kFirstNames = std::to_array<std::string_view>({
    "ALİ",
    "VELİ",
    "HÜSEYİN",
    "İBRAHİM",
    "OSMAN",
    "EMRE",
    "MURAT",
    "SERKAN",
    "GÖKHAN",
    "ZEYNEP",
});
// Each form starts with a space because it is appended straight to the surname; customers()
// compares " OTOMOTİV" literally, so that entry's text must stay as it is.
constexpr auto kCompanyForms = std::to_array<std::string_view>({
    " OTO YEDEK PARÇA LTD. ŞTİ.",
    " OTOMOTİV SAN. VE TİC. A.Ş.",
    " KARDEŞLER OTO YEDEK PARÇA",
    " MOTORLU ARAÇLAR TİC. LTD. ŞTİ.",
    " OTO ELEKTRİK VE YEDEK PARÇA",
    " OTOMOTİV",
});

struct Place {
    std::string_view city;
    std::string_view district;
    std::string_view areaCode;
};
// The area code starts each customer's phone number; city and district also give the address and
// the tax office text.
constexpr auto kPlaces = std::to_array<Place>({
    {"İSTANBUL", "İKİTELLİ", "0212"}, {"İSTANBUL", "BAYRAMPAŞA", "0212"},
    {"İSTANBUL", "ÜMRANİYE", "0216"}, {"ANKARA", "OSTİM", "0312"},
    {"ANKARA", "SİTELER", "0312"},    {"İZMİR", "BORNOVA", "0232"},
    {"İZMİR", "KARŞIYAKA", "0232"},   {"BURSA", "NİLÜFER", "0224"},
    {"BURSA", "OSMANGAZİ", "0224"},   {"KONYA", "KARATAY", "0332"},
    {"ADANA", "SEYHAN", "0322"},      {"ANTALYA", "KEPEZ", "0242"},
    {"KAYSERİ", "MELİKGAZİ", "0352"}, {"GAZİANTEP", "ŞEHİTKAMİL", "0342"},
    {"KOCAELİ", "İZMİT", "0262"},     {"SAMSUN", "İLKADIM", "0362"},
    {"DİYARBAKIR", "BAĞLAR", "0412"}, {"ESKİŞEHİR", "ODUNPAZARI", "0222"},
    {"TRABZON", "ORTAHİSAR", "0462"}, {"MERSİN", "AKDENİZ", "0324"},
});

// Customer ids run from 1 to this count; users() and overdueBalances() loop to the same bound.
constexpr std::int64_t kCustomers = 300;
// Picture ids: one per part group (the group's id), then the two that show the picture rules.
constexpr std::int64_t kShortPicture = static_cast<std::int64_t>(kGroups.size()) + 1;
// With 14 groups, kShortPicture is 15 and kBrokenPicture is 16, right after the group pictures.
constexpr std::int64_t kBrokenPicture = kShortPicture + 1;
// Parts 1 to 6 are overwritten by fixPart, so createDemoDatabase refuses a smaller part count.
constexpr std::size_t kFixedParts = 6;
constexpr std::string_view kDemoRegistered = "2024-01-15 09:00:00";
constexpr std::int64_t kDemoOverdueCents = 1245075;
constexpr std::int64_t kDemoOverdueDays = 45;

// ---- writing -------------------------------------------------------------------------------

class Writer {
  public:
    // One generator for the whole file: every table after the first depends on how many draws the
    // earlier ones took.
    Writer(SqliteDatabase &db, std::uint64_t seed) : m_db(db), m_rnd(seed) {}

    void salespeople() {
        SqliteStatement st(m_db.handle(), "INSERT INTO salespeople (id, name, email, phone) "
                                    "VALUES (?1, ?2, ?3, ?4)");
        std::int64_t id = 0;
        for (const Person &p : kSalespeople)
            st.bind(1, ++id).bind(2, p.name).bind(3, p.email).bind(4, p.phone).run();
    }

    void customers() {
        SqliteStatement st(m_db.handle(),
                     "INSERT INTO customers (id, code, name, city, district, address, phone, "
                     "email, tax_office, tax_number, extra_discount, salesperson_id, active) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        // An extra discount, when a customer gets one, is one of these percentages.
        static constexpr std::array<double, 5> kExtra{2, 3, 5, 7.5, 10};
        for (std::int64_t id = 1; id <= kCustomers; ++id) {
            const Surname &surname = m_rnd.pick(kSurnames);
            const std::string_view form = m_rnd.pick(kCompanyForms);
            const Place &place = m_rnd.pick(kPlaces);
            std::string name;
            // The " OTOMOTİV" form gives "SURNAME OTOMOTİV - FIRST SURNAME"; every other form is
            // surname plus form.
            if (form == " OTOMOTİV")
                name = std::string(surname.upper) + " OTOMOTİV - " +
                       std::string(m_rnd.pick(kFirstNames)) + " " + std::string(surname.upper);
            else
                name = std::string(surname.upper) + std::string(form);
            std::string slug = std::string(surname.slug) + "oto" + std::to_string(id);
            double extra = m_rnd.percent(50) ? 0 : m_rnd.pick(kExtra);
            std::int64_t salesperson = m_rnd.between(1, kSalespeople.size());
            bool active = m_rnd.percent(95);
            const std::string address = std::string(place.district) + " SANAYİ SİTESİ " +
                                        std::to_string(m_rnd.between(1, 40)) +
                                        ". BLOK NO: " + std::to_string(m_rnd.between(1, 120));
            std::string phone =
                std::string(place.areaCode) + " 555 " + m_rnd.digits(2) + " " + m_rnd.digits(2);
            // All draws for the row are taken before the overrides below, so customers 1 to 3 use
            // as many draws as any other and later rows do not shift.
            const std::string taxNumber = m_rnd.digits(10);
            // The first three carry the documented demo dealers.
            if (id == 1) {
                name = "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.";
                slug = "ozturkoto";
                extra = 5;
                salesperson = 1;
                active = true;
            } else if (id == 2) {
                name = "KAYA KARDEŞLER OTO YEDEK PARÇA";
                slug = "kayaoto";
                extra = 0;
                salesperson = 2;
                active = true;
            } else if (id == 3) {
                // Customer 3 keeps its drawn name but is forced active; the inactive fixed user
                // PASIF belongs to it.
                active = true;
            }
            // Indexed by id - 1; users() reads both lists for the generated dealer users.
            m_customerSlugs.push_back(slug);
            m_customerActive.push_back(active);
            // The code is the id padded to four digits, e.g. id 1 gives "120.01.0001"; the e-mail
            // is built from the slug as "siparis@" + slug + ".example".
            st.bind(1, id)
                .bind(2, "120.01." + pad(id, 4))
                .bind(3, name)
                .bind(4, place.city)
                .bind(5, place.district)
                .bind(6, address)
                .bind(7, phone)
                .bind(8, "siparis@" + slug + ".example")
                .bind(9, std::string(place.district) + " VD.")
                .bind(10, taxNumber)
                .bind(11, extra)
                .bind(12, salesperson)
                .bind(13, active ? 1 : 0)
                .run();
        }
    }

    // User ids follow insertion order: the five fixed users first, then one user for each
    // salesperson from the third on, then one or two per customer from 4 on.
    void users() {
        SqliteStatement st(m_db.handle(),
                     "INSERT INTO users (id, name, password_hash, kind, active, email, customer_id, "
                     "salesperson_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        SqliteStatement ws(m_db.handle(), "INSERT INTO workstations (computer_id, user_id, "
                                    "registered_at) VALUES (?1, ?2, ?3)");
        std::int64_t id = 0;
        // Only the fixed demo users have a password; the generated ones cannot sign in until
        // they are given one. The salt is made from the name, so the same seed gives the same
        // file; the draw that once made a generated password is kept so the rest of the data
        // stays as it was.
        auto add = [&](std::string_view name, bool withPassword, int kind, bool active,
                       std::string_view email, std::int64_t customer, std::int64_t salesperson) {
            std::string hash;
            if (withPassword) {
                // The salt is the name after a fixed text, padded with dots or cut to 16
                // characters: "BAYI" gives "demo-salt-BAYI..".
                std::string salt = "demo-salt-" + std::string(name);
                salt.resize(16, '.');
                hash = hashPasswordWithSalt("1234", salt);
            } else {
                m_rnd.digits(4);
            }
            st.bind(1, ++id).bind(2, name).bind(3, hash).bind(4, kind).bind(5, active ? 1 : 0);
            st.bind(6, email);
            // A user belongs to a customer or to a salesperson, never both: a nonzero customer
            // sets customer_id and leaves salesperson_id null, otherwise the reverse.
            if (customer)
                st.bind(7, customer).bindNull(8);
            else
                st.bindNull(7).bind(8, salesperson);
            st.run();
            return id;
        };
        auto fixed = [&](std::string_view name, int kind, bool active, std::string_view email,
                         std::int64_t customer, std::int64_t salesperson) {
            const std::int64_t user = add(name, true, kind, active, email, customer, salesperson);
            // Each fixed user gets one workstation, named "DEMO-" plus the user's name and
            // registered at kDemoRegistered.
            ws.bind(1, "DEMO-" + std::string(name)).bind(2, user).bind(3, kDemoRegistered).run();
        };
        // Fixed users take ids 1 to 5 in this order, so these calls must stay first and in this
        // order.
        fixed("SATICI", 1, true, kSalespeople[0].email, 0, 1);
        fixed("SATICI2", 2, true, kSalespeople[1].email, 0, 2);
        fixed("BAYI", 3, true, "bayi@ozturkoto.example", 1, 0);
        fixed("BAYI4", 4, true, "bayi4@kayaoto.example", 2, 0);
        fixed("PASIF", 3, false, "", 3, 0);

        std::vector<std::int64_t> others;
        // Users S03 to S06 for salespeople 3 to 6; odd numbers get kind 1, even ones kind 2, e.g.
        // sp 4 gives kind 2.
        for (std::int64_t sp = 3; sp <= static_cast<std::int64_t>(kSalespeople.size()); ++sp)
            others.push_back(add("S" + pad(sp, 2), false, sp % 2 == 1 ? 1 : 2, true,
                                 kSalespeople[static_cast<std::size_t>(sp - 1)].email, 0, sp));
        // Customers 1 to 3 already have fixed users, so generated dealer users start at 4.
        for (std::int64_t c = 4; c <= kCustomers; ++c) {
            const bool customerActive = m_customerActive[static_cast<std::size_t>(c - 1)];
            const int count = m_rnd.percent(30) ? 2 : 1;
            for (int u = 0; u < count; ++u) {
                // A second user of the same customer gets an "A" suffix and no e-mail: customer 42
                // gives "B0042" and "B0042A".
                const std::string name = "B" + pad(c, 4) + (u == 0 ? "" : "A");
                const std::string email =
                    u == 0
                        ? "siparis@" + m_customerSlugs[static_cast<std::size_t>(c - 1)] + ".example"
                        : "";
                const int kind = m_rnd.percent(75) ? 3 : 4;
                // A user can be active only when its customer is; an inactive customer's users are
                // all inactive.
                const bool active = customerActive && m_rnd.percent(95);
                others.push_back(add(name, false, kind, active, email, c, 0));
            }
        }
        // Only some generated users, chosen by a draw, get a workstation with a random computer id
        // and registration time.
        for (std::int64_t user : others) {
            if (!m_rnd.percent(60))
                continue;
            // The day stops at 28 so every month gives a real date; hours run from 8 to 18.
            const std::string registered =
                "2023-" + pad(m_rnd.between(1, 12), 2) + "-" + pad(m_rnd.between(1, 28), 2) + " " +
                pad(m_rnd.between(8, 18), 2) + ":" + pad(m_rnd.below(60), 2) + ":00";
            ws.bind(1, "PC-" + m_rnd.hex(12)).bind(2, user).bind(3, registered).run();
        }
    }

    // Ids start at 1 in list order, matching brand = position + 1 and group = kind.group + 1 in
    // randomPart.
    void brandsAndGroups() {
        SqliteStatement b(m_db.handle(), "INSERT INTO brands (id, name) VALUES (?1, ?2)");
        std::int64_t id = 0;
        for (const Brand &brand : kBrands)
            b.bind(1, ++id).bind(2, brand.name).run();
        SqliteStatement g(m_db.handle(), "INSERT INTO part_groups (id, name) VALUES (?1, ?2)");
        id = 0;
        for (std::string_view group : kGroups)
            g.bind(1, ++id).bind(2, group).run();
    }

    // One part as insert binds it; an empty status or isNew becomes NULL, and picture 0 means no
    // picture.
    struct Part {
        std::int64_t id = 0;
        std::string partNo, name, otherName, oem[4], oemNo, makerCode, finishCode, barcodeNo,
            dpCode, pCode, customCode, model;
        std::string_view unit = "ADET";
        std::int64_t brand = 1, group = 1;
        std::optional<std::int64_t> status = 0;
        double onHand = 0, orderedIn = 0, orderedOut = 0, vat = 20;
        std::int64_t listPrice = 0, campaignPrice = 0;
        double disc[4] = {0, 0, 0, 0};
        std::optional<std::int64_t> isNew = 0;
        std::int64_t picture = 0; // 0: none
    };

    // Drawn once and shared, so a million parts cost no more pictures than a thousand.
    void pictures() {
        SqliteStatement st(m_db.handle(),
                     "INSERT INTO pictures (id, content_type, bytes) VALUES (?1, ?2, ?3)");
        // Group g gets picture id g, so a part that shows its group's picture stores its group id.
        for (std::size_t g = 1; g <= kGroups.size(); ++g)
            st.bind(1, static_cast<std::int64_t>(g))
                .bind(2, "image/jpeg")
                .bindBlob(3, demoGroupPicture(static_cast<int>(g)))
                .run();
        st.bind(1, kShortPicture).bind(2, "image/jpeg").bindBlob(3, demoShortPicture()).run();
        // This picture is stored with a text/html content type instead of an image type.
        st.bind(1, kBrokenPicture)
            .bind(2, "text/html; charset=utf-8")
            .bindBlob(3, demoBrokenPictureBody())
            .run();
    }

    // Part ids run from 1 to count; the fixed parts are drawn like the rest before fixPart
    // overwrites them, so the parts after them come out the same.
    void parts(std::size_t count) {
        SqliteStatement st(m_db.handle(), R"sql(
INSERT INTO parts (id, part_no, name, other_name, oem1, oem2, oem3, oem4, oem_no, maker_code,
                   finish_code, barcode_no, dp_code, p_code, custom_code, unit, brand_id,
                   group_id, model, status, on_hand, ordered_in, ordered_out, vat_rate,
                   list_price_cents, campaign_price_cents, disc1, disc2, disc3, disc4, is_new,
                   has_picture, picture_id)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,
        ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33)
)sql");
        for (std::size_t i = 1; i <= count; ++i) {
            Part p = randomPart(static_cast<std::int64_t>(i));
            if (i <= kFixedParts)
                fixPart(p);
            insert(st, p);
        }
    }

    // Customer 1 owes the documented amount, customer 2 nothing; about one customer in five of
    // the others has something overdue.
    void overdueBalances() {
        SqliteStatement st(m_db.handle(), "INSERT INTO overdue_balances (customer_id, amount_cents, "
                                    "days) VALUES (?1, ?2, ?3)");
        // Customer 1 always gets a row; the loop starts at 3, so customer 2 never has one.
        st.bind(1, 1).bind(2, kDemoOverdueCents).bind(3, kDemoOverdueDays).run();
        for (std::int64_t c = 3; c <= kCustomers; ++c) {
            if (!m_rnd.percent(20))
                continue;
            // Amounts run from 5000 to 25000000 in the same cents column as the fixed row, and
            // days from 1 to 180.
            st.bind(1, c).bind(2, m_rnd.between(5000, 25000000)).bind(3, m_rnd.between(1, 180));
            st.run();
        }
    }

  private:
    // The style depends only on the brand's position: position 9 gives 9 % 7 = 2, the first prefix
    // letter, a dot, three digits, a dot, three digits, e.g. "V.123.456".
    std::string partNumber(std::size_t brand) {
        const std::string_view prefix = kBrands[brand].prefix;
        switch (brand % 7) {
        case 0:
            return m_rnd.digits(1) + " " + m_rnd.digits(3) + " " + m_rnd.digits(3) + " " +
                   m_rnd.digits(3);
        case 1:
            return m_rnd.digits(2) + "-" + m_rnd.digits(4) + "-" + m_rnd.digits(4);
        case 2:
            return std::string(prefix.substr(0, 1)) + "." + m_rnd.digits(3) + "." + m_rnd.digits(3);
        case 3:
            return std::string(prefix) + "/" + m_rnd.digits(5);
        case 4:
            return std::string(prefix) + m_rnd.digits(4);
        case 5:
            return m_rnd.digits(3) + "." + m_rnd.digits(3) + "-" + m_rnd.digits(2);
        default:
            return std::string(prefix) + m_rnd.letters(1) + " " + m_rnd.digits(4);
        }
    }

    // One of six number shapes, chosen by a draw, with digits and letters filled in by further
    // draws.
    std::string oemNumber() {
        switch (m_rnd.below(6)) {
        case 0:
            return m_rnd.digits(4) + " " + m_rnd.digits(3) + " " + m_rnd.digits(3);
        case 1:
            return m_rnd.digits(1) + m_rnd.letters(1) + m_rnd.digits(1) + "-" + m_rnd.digits(3) +
                   "-" + m_rnd.digits(3) + "-" + m_rnd.letters(1);
        case 2:
            return m_rnd.digits(5) + "-" + m_rnd.letters(3) + m_rnd.letters(1) + m_rnd.digits(1);
        case 3:
            return m_rnd.digits(2) + " " + m_rnd.digits(2) + " " + m_rnd.digits(3) + " " +
                   m_rnd.digits(3);
        case 4:
            return m_rnd.digits(1) + m_rnd.letters(1) + m_rnd.digits(1) + " " + m_rnd.digits(3) +
                   " " + m_rnd.digits(3) + " " + m_rnd.letters(1);
        default:
            return m_rnd.digits(2) + "." + m_rnd.digits(3) + "." + m_rnd.digits(3);
        }
    }

    std::string makerCode() {
        const std::string prefix(m_rnd.pick(kMakerPrefixes));
        switch (m_rnd.below(3)) {
        case 0:
            return prefix + " " + m_rnd.digits(5);
        case 1:
            return prefix + "-" + m_rnd.digits(4);
        default:
            return prefix + m_rnd.digits(5);
        }
    }

    // Twelve digits weighted 1, 3, 1, 3 … from the left, then a check digit that brings the sum to
    // a multiple of ten: a sum of 87 gives (10 - 7) % 10 = 3, a sum of 90 gives 0.
    std::string ean13() {
        std::string code = "869" + m_rnd.digits(9);
        int sum = 0;
        for (std::size_t i = 0; i < code.size(); ++i)
            sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
        code += static_cast<char>('0' + (10 - sum % 10) % 10);
        return code;
    }

    // Every field is drawn in a fixed order; adding, removing or reordering a draw changes every
    // part and table written after it.
    Part randomPart(std::int64_t id) {
        Part p;
        p.id = id;
        const auto brand = static_cast<std::size_t>(m_rnd.below(kBrands.size()));
        const PartKind &kind = m_rnd.pick(kPartKinds);
        p.brand = static_cast<std::int64_t>(brand) + 1;
        p.group = kind.group + 1;
        p.unit = kind.unit;
        p.partNo = partNumber(brand);
        p.name = std::string(kind.name);
        if (kind.fitsModel) {
            const std::string model(m_rnd.pick(kModels));
            const std::string engine(m_rnd.pick(kEngines));
            p.name += " " + model + " " + engine;
            p.model = model + " " + engine + " " + std::string(m_rnd.pick(kModelYears));
        }
        // otherName is set only when the kind has one and a draw allows it.
        if (!kind.otherName.empty() && m_rnd.percent(60))
            p.otherName = std::string(kind.otherName);

        const std::int64_t r = m_rnd.below(100);
        // r from 0 to 7 gives no OEM number, 8 to 47 one, 48 to 74 two, 75 to 89 three, 90 and up
        // four, filling oem[0] upward.
        const int oems = r < 8 ? 0 : r < 48 ? 1 : r < 75 ? 2 : r < 90 ? 3 : 4;
        for (int i = 0; i < oems; ++i)
            p.oem[i] = oemNumber();
        if (m_rnd.percent(30))
            p.oemNo = oemNumber();
        if (m_rnd.percent(85))
            p.makerCode = makerCode();
        if (m_rnd.percent(40))
            p.finishCode = m_rnd.digits(7);
        if (m_rnd.percent(80))
            p.barcodeNo = ean13();
        if (m_rnd.percent(50))
            p.dpCode = "R-" + pad(m_rnd.between(1, 60), 2) + "-" + pad(m_rnd.between(1, 12), 2);
        if (m_rnd.percent(40))
            p.pCode = "P" + std::to_string(m_rnd.between(1, 9));
        if (m_rnd.percent(45))
            p.customCode = std::string(m_rnd.pick(kCustomCodes));

        // Most parts are simply available; the other states get rarer the further they are.
        const std::int64_t s = m_rnd.below(100);
        // 0 leaves the status NULL; 1 to 55 gives 0, 56 to 69 gives 1, 70 to 79 gives 2, 80 to 87
        // gives 3, 88 to 93 gives 4, 94 to 97 gives 5, above that 6.
        if (s == 0)
            p.status = std::nullopt;
        else
            p.status = s <= 55   ? 0
                       : s <= 69 ? 1
                       : s <= 79 ? 2
                       : s <= 87 ? 3
                       : s <= 93 ? 4
                       : s <= 97 ? 5
                                 : 6;

        // When this draw fails, on hand stays 0; otherwise a second draw chooses one of four
        // quantity ranges, from 1–20 up to 501–3000.
        if (!m_rnd.percent(15)) {
            const std::int64_t q = m_rnd.below(100);
            p.onHand = static_cast<double>(q < 50   ? m_rnd.between(1, 20)
                                           : q < 80 ? m_rnd.between(21, 100)
                                           : q < 95 ? m_rnd.between(101, 500)
                                                    : m_rnd.between(501, 3000));
            // Only goods sold by the metre or litre can hold half a unit, e.g. 37 becomes 37.5.
            if ((kind.unit == "METRE" || kind.unit == "LİTRE") && m_rnd.percent(30))
                p.onHand += 0.5;
        }
        if (m_rnd.percent(12))
            p.orderedIn = static_cast<double>(m_rnd.between(1, 20));
        // Ordered-out quantities are multiples of ten, from 10 to 300.
        if (m_rnd.percent(20))
            p.orderedOut = static_cast<double>(m_rnd.between(1, 30) * 10);

        const std::int64_t v = m_rnd.below(100);
        // v below 90 gives 20, 90 to 96 gives 10, the rest 1.
        p.vat = v < 90 ? 20 : v < 97 ? 10 : 1;
        const auto &band = kPriceBands[static_cast<std::size_t>(kind.band)];
        p.listPrice = m_rnd.between(band[0], band[1]);
        // Integer arithmetic truncates: a list price of 123450 at 87 gives 10740150 / 100 =
        // 107401.
        if (m_rnd.percent(10))
            p.campaignPrice = p.listPrice * m_rnd.between(80, 95) / 100;

        static constexpr std::array<double, 10> kFirst{5, 10, 15, 20, 25, 30, 35, 40, 45, 50};
        static constexpr std::array<double, 3> kSecond{5, 10, 15};
        static constexpr std::array<double, 3> kSmall{2, 3, 5};
        const std::int64_t d = m_rnd.below(100);
        // Rates fill from the first: 0–39 gives none, 40–69 one, 70–89 two, 90–97 three, the rest
        // four, and each level adds one discount to the ones before.
        const int rates = d < 40 ? 0 : d < 70 ? 1 : d < 90 ? 2 : d < 98 ? 3 : 4;
        if (rates >= 1)
            p.disc[0] = m_rnd.pick(kFirst);
        if (rates >= 2)
            p.disc[1] = m_rnd.pick(kSecond);
        if (rates >= 3)
            p.disc[2] = m_rnd.pick(kSmall);
        if (rates >= 4)
            p.disc[3] = m_rnd.pick(kSmall);

        const std::int64_t n = m_rnd.below(100);
        // n of 0 gives NULL, 1 to 10 marks the part new, the rest not new.
        p.isNew = n == 0 ? std::nullopt : std::optional<std::int64_t>(n <= 10 ? 1 : 0);
        // Parts with a picture share their group's picture instead of having their own.
        if (m_rnd.percent(70))
            p.picture = p.group;
        return p;
    }

    // The parts tests and the documentation name; see createDemoDatabase.
    static void fixPart(Part &p) {
        // Sets the fixed parts' codes and empties the third and fourth OEM numbers and oemNo, so
        // only the codes named here remain.
        const auto setCodes = [&p](std::string partNo, std::string oem1, std::string oem2,
                                   std::string maker) {
            p.partNo = std::move(partNo);
            p.oem[0] = std::move(oem1);
            p.oem[1] = std::move(oem2);
            p.oem[2].clear();
            p.oem[3].clear();
            p.oemNo.clear();
            p.makerCode = std::move(maker);
        };
        // Clears the random values that would change what the fixed parts show; ordered quantities
        // and the finish, barcode, dp, p and custom codes keep what randomPart drew.
        p.campaignPrice = 0;
        p.disc[0] = p.disc[1] = p.disc[2] = p.disc[3] = 0;
        p.vat = 20;
        p.status = 0;
        p.isNew = 0;
        p.otherName.clear();
        p.picture = 0;
        switch (p.id) {
        case 1:
            setCodes("0 986 494 123", "1J0-698-151-G", "7701 208 174", "KRV 20331");
            p.name = "FREN BALATASI ÖN ALVERA 1.4 16V";
            p.otherName = "DİSK BALATA ÖN TAKIM";
            p.model = "ALVERA 1.4 16V 2008-2014";
            p.brand = 1;
            p.group = 1;
            p.unit = "TAKIM";
            p.listPrice = 123450;
            p.disc[0] = 40;
            p.disc[1] = 10;
            p.disc[2] = 5;
            p.onHand = 42;
            break;
        case 2:
            setCodes("13-0460-7106", "04157-KQZB3", "", "DLM-8814");
            p.name = "YAĞ FİLTRESİ KEMRA 1.6 16V";
            p.model = "KEMRA 1.6 16V 2012-2018";
            p.brand = 2;
            // Group 5 is FİLTRE, the fifth entry of kGroups; the group numbers in this switch are
            // ids, one above the list position.
            p.group = 5;
            p.unit = "ADET";
            p.listPrice = 18575;
            p.disc[0] = 25;
            p.onHand = 310;
            break;
        case 3:
            setCodes("A.123.456", "48 713 902", "", "ZKV-7781");
            p.name = "ŞANZIMAN KULAĞI LOVAN 1.5 DİZEL";
            p.model = "LOVAN 1.5 DİZEL 2016-2022";
            p.brand = 3;
            p.group = 11;
            p.unit = "ADET";
            p.listPrice = 74900;
            p.disc[0] = 30;
            p.disc[1] = 10;
            p.disc[2] = 5;
            p.disc[3] = 3;
            p.onHand = 7;
            break;
        case 4:
            setCodes("KX/45821", "9X4 551 207 T", "", "TRN 40781");
            p.name = "DEBRİYAJ SETİ BORENA 1.9 DİZEL";
            p.model = "BORENA 1.9 DİZEL 2004-2010";
            p.brand = 4;
            p.group = 6;
            p.unit = "TAKIM";
            p.listPrice = 689000;
            p.isNew = 1;
            p.onHand = 3;
            break;
        case 5:
            setCodes("FB4512", "82.114.906", "", "MRS44120");
            p.name = "AMORTİSÖR ARKA SOL VENDA 1.3";
            p.model = "VENDA 1.3 2008-2014";
            p.brand = 5;
            p.group = 3;
            p.unit = "ADET";
            p.listPrice = 105000;
            p.campaignPrice = 89990;
            p.onHand = 18;
            break;
        case 6:
            setCodes("BJ 4471", "", "", "");
            p.name = "BUJİ ALVERA 1.4 16V";
            p.model = "ALVERA 1.4 16V 2008-2014";
            p.brand = 6;
            p.group = 4;
            p.unit = "ADET";
            p.listPrice = 520;
            p.campaignPrice = 469;
            p.disc[0] = 50;
            p.onHand = 250;
            break;
        }
        // Parts 1, 4 and 6 show their group picture, 3 the short picture and 5 the broken one, so
        // each picture case has a part to show it.
        switch (p.id) {
        case 1:
        case 4:
        case 6: p.picture = p.group; break;
        case 3: p.picture = kShortPicture; break;
        case 5: p.picture = kBrokenPicture; break;
        default: break; // 2 has none
        }
    }

    // Parameters 1 to 33 follow the column order of the INSERT in parts(); a column added there
    // needs a bind here in the same position.
    static void insert(Statement &st, const Part &p) {
        st.bind(1, p.id).bind(2, p.partNo).bind(3, p.name).bind(4, p.otherName);
        st.bind(5, p.oem[0]).bind(6, p.oem[1]).bind(7, p.oem[2]).bind(8, p.oem[3]);
        st.bind(9, p.oemNo).bind(10, p.makerCode).bind(11, p.finishCode).bind(12, p.barcodeNo);
        st.bind(13, p.dpCode).bind(14, p.pCode).bind(15, p.customCode).bind(16, p.unit);
        st.bind(17, p.brand).bind(18, p.group).bind(19, p.model);
        if (p.status)
            st.bind(20, *p.status);
        else
            st.bindNull(20);
        st.bind(21, p.onHand).bind(22, p.orderedIn).bind(23, p.orderedOut).bind(24, p.vat);
        st.bind(25, p.listPrice).bind(26, p.campaignPrice);
        st.bind(27, p.disc[0]).bind(28, p.disc[1]).bind(29, p.disc[2]).bind(30, p.disc[3]);
        if (p.isNew)
            st.bind(31, *p.isNew);
        else
            st.bindNull(31);
        // has_picture is 1 exactly when picture_id is set.
        st.bind(32, p.picture != 0 ? 1 : 0);
        if (p.picture != 0)
            st.bind(33, p.picture);
        else
            st.bindNull(33);
        st.run();
    }

    SqliteDatabase &m_db;
    Random m_rnd;
    // Filled by customers() in id order; users() reads entry id - 1.
    std::vector<std::string> m_customerSlugs;
    std::vector<bool> m_customerActive;
};

// Triggers stay off for the whole fill and are turned back on after the commit.
void fill(SqliteDatabase &db, std::size_t parts, std::uint64_t seed,
          const DemoStatement &statement) {
    // The search index is built in one go after the parts are in, not row by row.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    Transaction tx(db);
    SqliteStatement setting(db.handle(), "INSERT INTO settings (key, value) VALUES (?1, ?2)");
    // Seed and part count are stored in settings, so a file records what produced it.
    setting.bind(1, "demo_seed").bind(2, std::to_string(seed)).run();
    setting.bind(1, "demo_parts").bind(2, std::to_string(parts)).run();

    Writer writer(db, seed);
    writer.salespeople();
    writer.customers();
    writer.users();
    writer.brandsAndGroups();
    writer.pictures();
    writer.parts(parts);
    writer.overdueBalances();
    // The demo documents are written with the same part count and seed inside the same
    // transaction.
    writeDemoDocuments(db, parts, seed, statement);

    // Builds the search index once over all parts, because the triggers that would keep it current
    // are off.
    rebuildPartSearch(db);
    tx.commit();
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

} // namespace

void createDemoDatabase(const std::string &path, std::size_t parts, std::uint64_t seed,
                        const DemoStatement &statement) {
    namespace fs = std::filesystem;
    // Takes the PostgreSQL branch; the temporary folder name joins the process id and a steady
    // clock reading so concurrent runs get separate folders.
    if (isPostgresLocation(path)) {
        // Built as an SQLite file beside, then copied: one generator for both engines.
        const fs::path folder = fs::temp_directory_path() /
                                ("varnel-demo-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(std::chrono::steady_clock::now()
                                                    .time_since_epoch()
                                                    .count()));
        fs::create_directories(folder);
        try {
            // The recursive call gets a file path, so it takes the SQLite branch below.
            createDemoDatabase((folder / "demo.db").string(), parts, seed, statement);
            copyStore((folder / "demo.db").string(), path);
        } catch (...) {
            // On failure the folder and its partial file are removed before the error goes on; on
            // success they are removed after the copy.
            std::error_code ec;
            fs::remove_all(folder, ec);
            throw;
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
        return;
    }
    // The fixed parts need ids 1 to kFixedParts to exist.
    if (parts < kFixedParts)
        throw StoreError("a demo database needs at least " + std::to_string(kFixedParts) +
                         " parts");
    std::error_code ec;
    // An error while checking is treated like an existing file, so a path that cannot be checked
    // is never written.
    if (fs::exists(path, ec) || ec)
        throw StoreError("refusing to overwrite existing file " + path);

    // Built under another name and renamed at the end, so an interrupted run never leaves a
    // file that looks like a finished database.
    const std::string partial = path + ".partial";
    // Clears a .partial left by an earlier run that was interrupted.
    fs::remove(partial, ec);
    try {
        {
            // The database is closed at the end of this block, before the file is renamed.
            SqliteDatabase db(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            configureConnection(db);
            // Nothing to protect until the file is complete.
            db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                    "PRAGMA cache_size = -262144");
            // Creates the schema the fill writes into.
            migrate(db);
            fill(db, parts, seed, statement);
            // WAL mode is stored in the file, so the finished database opens in WAL mode although
            // it was built without a journal.
            db.exec("PRAGMA journal_mode = WAL");
        }
        // Checked again because another process could have created the path while the file was
        // being built.
        if (fs::exists(path, ec))
            throw StoreError("refusing to overwrite existing file " + path);
        fs::rename(partial, path);
    } catch (...) {
        // Also removes the WAL and shared-memory files SQLite keeps beside a WAL database.
        fs::remove(partial, ec);
        fs::remove(partial + "-wal", ec);
        fs::remove(partial + "-shm", ec);
        throw;
    }
}

} // namespace varnel::store
