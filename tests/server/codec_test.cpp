// Every value and result kind written in its wire form and read back.

#include "json.h"
#include "marshal.h"
#include "methodcall.h"
#include "wirecodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace varnel;

namespace {

// Parses the text first and then reads a T from the parsed value, so every case below goes through
// the same two steps that a value arriving from the server takes.
template <class T> T throughWire(const std::string &text) {
    return call::read<T>(json::parse(text));
}

// Formats v with the codec's own double writer, giving the text that the round trips below read
// back.
std::string written(double v) {
    std::string out;
    json::appendDouble(out, v);
    return out;
}

} // namespace

TEST(CodecTest, DoublesReadBackToTheSameBits) {
    const double cases[] = {0.0,
                            -0.0,
                            0.1,
                            2.345,
                            1.005,
                            1e-300,
                            5e-324, // smallest subnormal
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(),
                            1234567.891,
                            9007199254740993.0,
                            0.30000000000000004,
                            -17.5,
                            18.0};
    for (double v : cases) {
        SCOPED_TRACE(written(v));
        const double back = throughWire<double>(written(v));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v));
    }
    // Texts other writers produce must read to the nearest double too.
    EXPECT_EQ(throughWire<double>("2.345"), 2.345);
    // The exponent form and the integer form are not what the writer produced above, yet both must
    // still read as doubles.
    EXPECT_EQ(throughWire<double>("0.1e1"), 1.0);
    EXPECT_EQ(throughWire<double>("7"), 7.0);
}

TEST(CodecTest, NonFiniteNumbersAreRefused) {
    // NaN and both infinities have no JSON number form, so writing them throws instead of
    // producing text that the other side could not parse.
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
        EXPECT_THROW(written(v), ProtocolError);
    // The text is well formed but overflows a double, and it is refused at parse time rather than
    // read as infinity.
    EXPECT_THROW(json::parse("1e999"), ProtocolError);
}

TEST(CodecTest, ScalarsKeepTheirRange) {
    EXPECT_EQ(throughWire<std::int64_t>("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(throughWire<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(throughWire<std::int32_t>("-2147483648"), INT32_MIN);
    // One past INT32_MAX must throw instead of wrapping to INT32_MIN, and the next line checks the
    // same for 64 bits.
    EXPECT_THROW(throughWire<std::int32_t>("2147483648"), ProtocolError);
    EXPECT_THROW(throughWire<std::int64_t>("9223372036854775808"), ProtocolError);
    // A fraction is refused for an integer type even if it could be truncated, and a bool reads
    // only from a JSON boolean, so 1 throws.
    EXPECT_THROW(throughWire<std::int32_t>("1.5"), ProtocolError);
    EXPECT_THROW(throughWire<bool>("1"), ProtocolError);
    EXPECT_EQ(throughWire<std::string>("\"ŞİĞÜÖÇ şığüöç \\u0000x\""),
              std::string("ŞİĞÜÖÇ şığüöç \0x", 28));
}

TEST(CodecTest, TableRoundTripKeepsTypesNullsAndTurkishText) {
    DataTable table;
    const auto no = table.addColumn("STOK_STOKNO", ColumnType::Int32);
    const auto big = table.addColumn("BOY", ColumnType::Int64);
    const auto price = table.addColumn("FIYAT", ColumnType::Float64);
    const auto flag = table.addColumn("SEC", ColumnType::Bool);
    const auto name = table.addColumn("ADI", ColumnType::String);
    const auto day = table.addColumn("TARIH", ColumnType::Date);
    const auto stamp = table.addColumn("ZAMAN", ColumnType::DateTime);
    // Row 0 fills every column, row 1 stays null in every column, and row 2 holds the opposite
    // limits, so the trip covers both ends of each integer type, a negative fraction, an empty
    // string and day zero.
    std::size_t r = table.appendRow();
    table.setInteger(r, no, 1);
    table.setInteger(r, big, INT64_MIN);
    table.setNumber(r, price, 2.345);
    // The Bool column is set through setInteger, with 1 for true and 0 for false.
    table.setInteger(r, flag, 1);
    table.setText(r, name, "FREN BALATASI ÖN \"Ş\"\n");
    table.setNumber(r, day, wire::dayCountFromIso("2026-12-11"));
    table.setNumber(r, stamp, wire::dayCountFromIso("2026-12-11T14:30:05.250"));
    // appendRow returns the new row's index; it is not used here because nothing is set on row 1.
    r = table.appendRow(); // all null
    r = table.appendRow();
    table.setInteger(r, no, INT32_MAX);
    table.setInteger(r, big, INT64_MAX);
    table.setNumber(r, price, -0.1);
    table.setInteger(r, flag, 0);
    table.setText(r, name, "");
    table.setNumber(r, day, wire::dayCountFromIso("1899-12-30"));
    table.setNumber(r, stamp, wire::dayCountFromIso("1999-02-28T23:59:59"));

    // Encoding to text and parsing again is the whole wire path, and the equality covers column
    // names, types, null marks and values at once.
    const DataTable back = wire::decodeTable(json::parse(wire::encodeTable(table)));
    EXPECT_EQ(back, table);
    // A null string cell reads as "", so isNull is the only way to tell row 1 apart from the empty
    // text stored in row 2.
    EXPECT_TRUE(back.isNull(1, name));
    EXPECT_EQ(back.text(1, name), "");
    // Date columns keep their day count in the column's reals vector, and 1899-12-30 must come
    // back as exactly 0.0 rather than as null.
    EXPECT_EQ(back.column(day).reals[2], 0.0);
    // The quarter second survives the trip as part of the day fraction and is written again with
    // three decimals.
    EXPECT_EQ(wire::isoDateTime(back.number(0, stamp)), "2026-12-11T14:30:05.250");
    EXPECT_EQ(back.requireColumn("adi"), name); // case-insensitive, as the grids address it
}

TEST(CodecTest, EmptyTablesRoundTrip) {
    DataTable noRows;
    noRows.addColumn("ADI", ColumnType::String);
    EXPECT_EQ(wire::decodeTable(json::parse(wire::encodeTable(noRows))), noRows);
    // An empty table still writes all three keys, with zero rows and empty lists, and it reads
    // back with no columns.
    EXPECT_EQ(wire::encodeTable(DataTable{}), R"({"columns":[],"rows":0,"data":[]})");
    EXPECT_EQ(wire::decodeTable(json::parse(wire::encodeTable(DataTable{}))).columnCount(), 0u);
}

TEST(CodecTest, DatesFollowTheDayCountFrom1899) {
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2, and the time of day is the fraction: noon adds
    // 0.5.
    EXPECT_EQ(wire::dayCountFromIso("1899-12-30"), 0.0);
    EXPECT_EQ(wire::dayCountFromIso("1900-01-01"), 2.0);
    EXPECT_EQ(wire::dayCountFromIso("2026-12-11T12:00:00"), 46367.5);
    // isoDate drops the fraction, so 46367.75 is still 2026-12-11. A negative value counts down
    // with the fraction running forward: -1.25 is day -2 plus 0.75, which is 18:00 on 1899-12-28.
    EXPECT_EQ(wire::isoDate(46367.75), "2026-12-11");
    EXPECT_EQ(wire::isoDateTime(-1.25), "1899-12-28T18:00:00");
    // Each bad text breaks one rule: month 13, 29 February outside a leap year, a space instead of
    // T, a one-digit month, hour 24, empty text, and a zone suffix.
    for (const char *bad : {"2026-13-01", "2026-02-29", "2026-12-11 10:00:00", "2026-1-01",
                            "2026-12-11T24:00:00", "", "2026-12-11T10:00:00Z"})
        EXPECT_THROW(wire::dayCountFromIso(bad), ProtocolError) << bad;
}

TEST(CodecTest, StreamsRoundTripEveryByte) {
    std::string bytes;
    // Every byte value from 0 to 255 appears once, so NUL and high bytes must survive the base64
    // form.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    // Lengths 0 to 4 give each remainder of n mod 3, and with it each padding case; 255 and 256
    // cover a long payload.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
        std::string out;
        wire::appendStream(out, bytes.substr(0, n));
        const Bytes back = throughWire<Bytes>(out);
        EXPECT_EQ(std::string(back.begin(), back.end()), bytes.substr(0, n));
    }
    // These are refused: an unpadded length, too much padding, data after padding, padding in the
    // middle, a space, and a trailing newline.
    for (const char *bad : {"QQ", "Q===", "QQ=Q", "QQ==QQ==", "Q Q=", "QUJD\n"})
        EXPECT_THROW(wire::base64Decode(bad), ProtocolError) << bad;
}

TEST(CodecTest, TransferObjectsRoundTripWithDefaultsAndNesting) {
    const TSonucBilgisi defaults;
    const auto json = json::serialize(marshal::toJson(defaults));
    // Searching the serialized text checks the exact value each default field is written with,
    // such as 1 for FMusteriTipi and an empty string for FSIFRE.
    EXPECT_NE(json.find(R"("FMusteriTipi":1)"), std::string::npos);
    EXPECT_NE(json.find(R"("FVersion":1)"), std::string::npos);
    EXPECT_NE(json.find(R"("FVarmi":false)"), std::string::npos);
    EXPECT_NE(json.find(R"("FSIFRE":"")"), std::string::npos);
    EXPECT_LT(json.find("FBILGISAYARID"), json.find("FVersion")); // declaration order

    TSonucBilgisi session;
    session.FADI = "AHMET ÇELİK";
    // A quote inside a string and INT32_MAX must both survive serialize, parse and fromJson
    // unchanged.
    session.FSIFRE = "şifre\"1";
    session.FCARINO = INT32_MAX;
    session.FVarmi = true;
    EXPECT_EQ(marshal::fromJson<TSonucBilgisi>(json::parse(json::serialize(marshal::toJson(session)))),
              session);

    // A default-constructed TMobilStok already holds its declared defaults, with no reading
    // involved.
    const TMobilStok stock;
    EXPECT_EQ(stock.FBirim, "ADET");
    EXPECT_EQ(stock.FKDV, 18.0);

    TAcilisEkranlariki screens;
    // Nested objects in a list, one of them with an empty FResim, must come back equal element by
    // element.
    screens.FEkranlar.push_back({1, "FFD8FF", "Kampanya", "FREN"});
    screens.FEkranlar.push_back({2, "", "Duyuru", "#duyurular"});
    EXPECT_EQ(marshal::fromJson<TAcilisEkranlariki>(
                  json::parse(json::serialize(marshal::toJson(screens)))),
              screens);

    TMobilSepet line;
    line.FTARIH = wire::dayCountFromIso("2026-12-11T10:15:00");
    line.FIDNO = 1234567.0;
    TMobilSepetler lines;
    lines.FItems = {line, line};
    EXPECT_EQ(marshal::fromJson<TMobilSepetler>(json::parse(json::serialize(marshal::toJson(lines)))),
              lines);
}

TEST(CodecTest, RefsStandForObjectsReadEarlier) {
    // The second list item carries only "ref":2, which points at the object with "id":2 read just
    // before it.
    const std::string text = R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[
        {"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":7,"FResim":"","FBaslik":"A","FArama":"X"}},
        {"type":"mobilstokunit.TAcilisEkran","ref":2}]}})";
    const auto screens = marshal::fromJson<TAcilisEkranlariki>(json::parse(text));
    ASSERT_EQ(screens.FEkranlar.size(), 2u);
    EXPECT_EQ(screens.FEkranlar[1], screens.FEkranlar[0]);
}

TEST(CodecTest, ObjectsThatDoNotFitAreRefusedWhole) {
    // Serializes a default session and overwrites the named entries of its fields object, so each
    // case breaks one thing in an otherwise valid object.
    auto session = [](const std::string &fieldsPatch) {
        boost::json::value v = marshal::toJson(TSonucBilgisi{});
        boost::json::object patch = json::parse(fieldsPatch).as_object();
        for (auto &m : patch)
            v.as_object()["fields"].as_object()[m.key()] = m.value();
        return v;
    };
    // Each case must throw: a string where an integer is due, 4294967296 beyond 32 bits, a
    // fraction in an integer, 1 for a flag, an unexpected class name, an empty fields object, no
    // id, an array, and a ref to an id never read.
    const struct {
        const char *name;
        boost::json::value value;
    } cases[] = {
        {"wrong field type", session(R"({"FCARINO":"12"})")},
        {"integer out of range", session(R"({"FCARINO":4294967296})")},
        {"fraction in an integer", session(R"({"FSirano":1.5})")},
        {"flag as number", session(R"({"FVarmi":1})")},
        {"unknown class", json::parse(R"({"type":"baglantiu.TBaska","id":1,"fields":{}})")},
        {"missing fields", json::parse(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{}})")},
        {"no id", json::parse(R"({"type":"baglantiu.TSonucBilgisi","fields":{}})")},
        {"not an object", json::parse(R"([1,2])")},
        {"dangling ref", json::parse(R"({"type":"baglantiu.TSonucBilgisi","ref":5})")},
    };
    for (const auto &c : cases)
        EXPECT_THROW(marshal::fromJson<TSonucBilgisi>(c.value), ProtocolError) << c.name;

    auto missing = marshal::toJson(TSonucBilgisi{});
    // Removing one field is refused even though the type has a default for it, so every field must
    // be present.
    missing.as_object()["fields"].as_object().erase("FVersion");
    EXPECT_THROW(marshal::fromJson<TSonucBilgisi>(missing), ProtocolError);

    // The ref names id 1, which is the outer object still being read, so it cannot stand for a
    // finished object and is refused.
    const auto selfRef = json::parse(R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,
        "fields":{"FEkranlar":[{"type":"mobilstokunit.TAcilisEkranlariki","ref":1}]}})");
    EXPECT_THROW(marshal::fromJson<TAcilisEkranlariki>(selfRef), ProtocolError);
}

TEST(CodecTest, KopyalaCopiesEveryFieldByValue) {
    TSonucBilgisi source;
    source.FADI = "BAYI";
    source.FCARINO = 42;
    TSonucBilgisi copy;
    copy.FCariAdi = "ESKİ";
    // The target starts with FCariAdi set and the source leaves it empty, so equality afterwards
    // shows that every field was overwritten.
    copy.Kopyala(source);
    EXPECT_EQ(copy, source);
    EXPECT_EQ(copy.FCariAdi, ""); // empty source strings clear the target
    // Changing the source after the copy leaves the copy untouched.
    source.FADI = "DEĞİŞTİ";
    EXPECT_EQ(copy.FADI, "BAYI");
}
