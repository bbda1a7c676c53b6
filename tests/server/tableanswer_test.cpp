// Table answers decoded straight from their text, against the decoder over a JSON tree: the same
// tables, the same doubles bit for bit, and the same answers refused.

#include "json.h"
#include "methodcall.h"
#include "tableanswer.h"
#include "wirecodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace varnel;

namespace {

// Every path that needs a method spec reads the answer as one to StokAraGetir, and the lookup
// result is dereferenced, so that name must be registered before any test runs.
const MethodSpec &stockSearch() { return *methods::find("StokAraGetir"); }

// Wraps one encoded table as the only element of the result list, the shape all three readers
// take; for example "{}" becomes {"result":[{}]}.
std::string answerWith(const std::string &table) { return R"({"result":[)" + table + "]}"; }

// Straight from the text, nothing else.
DataTable direct(std::string text) { return wire::decodeTableAnswer(text); }

// Through the JSON tree, as every answer was read before.
DataTable throughTree(const std::string &text) {
    // The status and the text go in as one pair, as a received answer would, and the table is read
    // from the first element of the returned result list.
    const boost::json::array results = call::readAnswer(stockSearch(), {200, text});
    return call::read<DataTable>(results.at(0));
}

// What a method call does with the answer.
DataTable asCalled(const std::string &text, unsigned status = 200) {
    // The status defaults to 200 so most cases vary only the body; a 500 with a valid table is
    // tried once in the envelope test.
    return call::readTableAnswer(stockSearch(), {status, text});
}

// Builds a one-column table named K whose single data list holds the cells exactly as written, so
// each cell's text reaches the decoder unchanged; for example column("int32", {"1","2"}) gives
// {"columns":[["K","int32"]],"rows":2,"data":[[1,2]]}.
std::string column(const char *type, const std::vector<std::string> &cells) {
    std::string table = std::string(R"({"columns":[["K",")") + type + R"("]],"rows":)" +
                        std::to_string(cells.size()) + R"(,"data":[[)";
    // A comma goes only between cells: i is 0 for the first cell, so nothing precedes it.
    for (std::size_t i = 0; i < cells.size(); ++i)
        table += (i ? "," : "") + cells[i];
    return table + "]]}";
}

// Doubles are compared as bit patterns so that -0.0 and +0.0, or two values one unit apart in the
// last place, count as different.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Forty rows over all seven column types with values at the ends of their ranges; rows where i % 7
// == 3 (3, 10, 17, 24, 31, 38) stay wholly null, and the name is also null where i % 5 == 1 (1, 6,
// 11, …).
DataTable everyColumnType() {
    DataTable table;
    const auto no = table.addColumn("STOK_STOKNO", ColumnType::Int32);
    const auto big = table.addColumn("BOY", ColumnType::Int64);
    const auto price = table.addColumn("FIYAT", ColumnType::Float64);
    const auto flag = table.addColumn("SEC", ColumnType::Bool);
    const auto name = table.addColumn("ADI", ColumnType::String);
    const auto day = table.addColumn("TARIH", ColumnType::Date);
    const auto stamp = table.addColumn("ZAMAN", ColumnType::DateTime);
    for (int i = 0; i < 40; ++i) {
        const std::size_t r = table.appendRow();
        if (i % 7 == 3)
            continue; // a row of nulls
        // Odd rows write INT32_MIN + i and even rows INT32_MAX - i, so both ends of the range
        // appear; i never exceeds 39, so neither sum overflows.
        table.setInteger(r, no, i % 2 ? INT32_MIN + i : INT32_MAX - i);
        table.setInteger(r, big, i % 2 ? INT64_MIN + i : INT64_MAX - i);
        // When i % 3 == 0 the price is 1e308 / (i + 1), which is 1e308 at i = 0; otherwise it is
        // -0.1 * i, for example -0.1 at i = 1, a value with no exact binary form.
        table.setNumber(r, price, i % 3 ? -0.1 * i : 1e308 / (i + 1));
        table.setInteger(r, flag, i % 2);
        if (i % 5 != 1) // some cells null in otherwise full rows
            table.setText(r, name, i % 4 ? "FREN \"Ş\"\\\n\t" + std::to_string(i) : "");
        // Each row's date lies one day after the previous row's, counted from a fixed day.
        table.setNumber(r, day, wire::dayCountFromIso("2026-12-11") + i);
        // Through the text, so that the day count is one a text can name exactly.
        table.setNumber(r, stamp, wire::dayCountFromIso(wire::isoDateTime(
                                      wire::dayCountFromIso("1999-02-28T23:59:59.250") - i * 1.5)));
    }
    return table;
}

} // namespace

TEST(TableAnswerTest, EveryColumnTypeRoundTripsWithNulls) {
    const DataTable table = everyColumnType();
    // The table is encoded once and wrapped, and each of the three readers must give back a table
    // equal to the original.
    const std::string text = answerWith(wire::encodeTable(table));
    EXPECT_EQ(direct(text), table);
    EXPECT_EQ(asCalled(text), table);
    EXPECT_EQ(throughTree(text), table);
    // Row 3 is one of the all-null rows, since 3 % 7 == 3; row 1 keeps its number but has a null
    // name, since 1 % 5 == 1.
    EXPECT_TRUE(direct(text).isNull(3, 4));
    EXPECT_TRUE(direct(text).isNull(1, 4));
    EXPECT_FALSE(direct(text).isNull(1, 0));

    DataTable noRows;
    noRows.addColumn("ADI", ColumnType::String);
    noRows.addColumn("FIYAT", ColumnType::Float64);
    // A table with no columns and one with columns but no rows must both come back unchanged from
    // direct decoding.
    for (const DataTable &empty : {DataTable{}, noRows})
        EXPECT_EQ(direct(answerWith(wire::encodeTable(empty))), empty);
}

TEST(TableAnswerTest, OneParserServesLargeAndSmallAnswersInTurn) {
    DataTable large;
    const auto no = large.addColumn("NO", ColumnType::Int32);
    const auto name = large.addColumn("ADI", ColumnType::String);
    // 20000 rows make this answer far larger than the small one; decoding large, small, then large
    // again makes any state carried from one decode to the next show up as a wrong table.
    for (int i = 0; i < 20000; ++i) {
        const std::size_t r = large.appendRow();
        large.setInteger(r, no, i);
        large.setText(r, name, "BUJİ " + std::to_string(i));
    }
    const DataTable small = everyColumnType();
    const std::string largeText = answerWith(wire::encodeTable(large));
    const std::string smallText = answerWith(wire::encodeTable(small));
    EXPECT_EQ(direct(largeText), large);
    EXPECT_EQ(direct(smallText), small);
    EXPECT_EQ(direct(largeText), large);
    // An answer whose text has no spare capacity gets it, and keeps its content.
    std::string exact = smallText;
    // shrink_to_fit is only a request; where it is granted, the capacity equals the size and the
    // text has no room past its end.
    exact.shrink_to_fit();
    EXPECT_EQ(wire::decodeTableAnswer(exact), small);
    // The caller's string is compared with an untouched copy, so whatever room decoding needs must
    // not change its content.
    EXPECT_EQ(exact, smallText);
}

TEST(TableAnswerTest, DoublesReadAsTheTreeDecoderReadsThem) {
    // Texts as our server writes them and as other writers could: each either reads to the
    // same bits on both paths or is refused by both.
    const std::vector<std::string> texts = {
        "0.1", "-0.1", "1e308", "-1e308", "1.7976931348623157e308", "1.7976931348623158e308",
        "1e309", "-1e309", "5e-324", "-5e-324", "4.9406564584124654e-324", "3e-324", "2e-324",
        "2.4703282292062328e-324", "1e-400", "-1e-400", "2.2250738585072014e-308",
        "2.2250738585072011e-308", "2.225073858507201e-308", "0", "-0", "0.0", "-0.0", "0e0",
        "-0e5", "0E-999", "0.30000000000000004",
        "0.3000000000000000444089209850062616169452667236328125",
        "1.00000000000000011102230246251565404236316680908203125", "9007199254740993",
        "9007199254740993.0", "1.0", "18.0", "1", "-1", "7", "2.345", "1.005", "0.1e1", "-1.5E-3",
        "9223372036854775807", "9223372036854775808", "-9223372036854775808",
        "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "123456789012345678901234567890", "1234567890123456789012345678901234567890e-30",
        "0.000000000000000000000000000000000000000000001", "12345678901234567", "1234567.891",
        "8.98846567431158e307", "4.35e-5", "0.95000000000000000000", "1000000000.000000001",
        "0.30000000000000004440892098500626", "-0.000000000000000000000000000000000000000000000",
        "0.0000000000000000000000000000000000000000000000000000000000000000000000001e-300"};
    // The tree path decides for each text: if it refuses, the direct path must refuse too; if it
    // accepts, both must give the same bits.
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        // Each text becomes the single cell of a float64 column, so it is read as a number and not
        // as an integer.
        const std::string answer = answerWith(column("float64", {text}));
        std::optional<DataTable> tree;
        try {
            tree = throughTree(answer);
        } catch (const ProtocolError &) {
        }
        if (!tree) {
            EXPECT_THROW(direct(answer), ProtocolError);
            continue;
        }
        const DataTable straight = direct(answer);
        EXPECT_EQ(bits(straight.number(0, 0)), bits(tree->number(0, 0)));
    }
    // The refusals in the list above must be the ones expected, not all of them.
    EXPECT_EQ(bits(direct(answerWith(column("float64", {"-0"}))).number(0, 0)), bits(0.0));
    // "-0" above has no fraction or exponent and reads as integer zero, giving +0.0, while "-0.0"
    // is read as a double and keeps its sign bit.
    EXPECT_EQ(bits(direct(answerWith(column("float64", {"-0.0"}))).number(0, 0)), bits(-0.0));
    // 5e-324 is the smallest positive subnormal double, so it must not be flushed to zero.
    EXPECT_EQ(direct(answerWith(column("float64", {"5e-324"}))).number(0, 0),
              std::numeric_limits<double>::denorm_min());
    // 1e309 exceeds the largest double and is refused rather than read as infinity.
    EXPECT_THROW(direct(answerWith(column("float64", {"1e309"}))), ProtocolError);
}

TEST(TableAnswerTest, ManyDoublesReadBackToTheirBitsOnBothPaths) {
    // Random bit patterns written as our server writes them (shortest form), with 17 digits,
    // with 25, and plainly with 30 decimals, in one column; the awkward ones sit among them.
    std::mt19937_64 random(20261211);
    // The awkward values come first; the random ones are drawn from a fixed seed, so every run
    // reads the same texts.
    std::vector<double> values = {0.1, 1e308, 5e-324, -0.0, 0.30000000000000004, 1.0,
                                  9007199254740992.0, std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(), 1.0 / 3.0};
    // Each pass adds one whole number, plus one random double when its bit pattern is finite, so
    // the list ends at 20000 or 20001 values.
    while (values.size() < 20000) {
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v))
            values.push_back(v);
        // An arithmetic shift of a random signed 64-bit value by 0 to 63 bits gives whole numbers
        // of every magnitude up to 2^63, and those above 2^53 are rounded when converted to
        // double.
        values.push_back(double(std::int64_t(random()) >> (random() % 64))); // whole numbers
    }
    std::vector<std::string> shortest, digits17, digits25, decimals30;
    for (double v : values) {
        std::string text;
        json::appendDouble(text, v);
        shortest.push_back(text);
        char buffer[64];
        // 17 significant digits are enough for any double to read back to its exact bits.
        std::snprintf(buffer, sizeof buffer, "%.17g", v);
        digits17.emplace_back(buffer);
        // %.25e writes 26 significant digits, more than needed, so the readers must round long
        // mantissas correctly.
        std::snprintf(buffer, sizeof buffer, "%.25e", v);
        digits25.emplace_back(buffer);
        // A value near 1e308 written with %.30f needs over 300 characters and would be cut at 63,
        // so values of magnitude 1e6 or more are written as 0.5 instead; 999999.5 takes 37
        // characters.
        std::snprintf(buffer, sizeof buffer, "%.30f", std::fabs(v) < 1e6 ? v : 0.5);
        decimals30.emplace_back(buffer);
    }
    // Each list of texts becomes one column of about 20000 rows, read on both paths.
    for (const auto *texts : {&shortest, &digits17, &digits25, &decimals30}) {
        const std::string answer = answerWith(column("float64", *texts));
        const DataTable straight = direct(answer);
        const DataTable tree = throughTree(answer);
        // ASSERT stops the test before the loop could index past a shorter table.
        ASSERT_EQ(straight.rowCount(), values.size());
        std::size_t differ = 0, lost = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // differ counts rows where the two paths disagree, and lost counts rows that do not
            // match the original value.
            differ += bits(straight.number(i, 0)) != bits(tree.number(i, 0));
            // "%.17g" of -0.0 is "-0", an integer, which reads as +0 on both paths.
            // "%.30f" keeps 30 decimals only, so it is checked against the other path alone.
            lost += texts != &decimals30 && bits(straight.number(i, 0)) != bits(values[i]) &&
                    !(values[i] == 0.0 && (*texts)[i] == "-0");
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(lost, 0u);
    }
}

TEST(TableAnswerTest, MalformedTablesAreRefusedOnEveryPath) {
    // Two valid column definitions shared by many cases, so each of those cases differs from a
    // valid table in only one place.
    const std::string ok = R"("columns":[["NO","int32"],["ADI","string"]])";
    const struct {
        const char *name;
        std::string table;
    } cases[] = {
        {"not an object", "5"},
        {"an array", "[]"},
        {"no columns", R"({"rows":0,"data":[]})"},
        {"no rows", R"({"columns":[],"data":[]})"},
        {"no data", R"({"columns":[],"rows":0})"},
        {"columns not a list", R"({"columns":{},"rows":0,"data":[]})"},
        {"data not a list", R"({"columns":[],"rows":0,"data":{}})"},
        {"negative rows", "{" + ok + R"(,"rows":-1,"data":[[],[]]})"},
        {"fractional rows", "{" + ok + R"(,"rows":1.0,"data":[[1],["A"]]})"},
        {"rows as text", "{" + ok + R"(,"rows":"1","data":[[1],["A"]]})"},
        {"rows beyond 64 bits", "{" + ok + R"(,"rows":18446744073709551615,"data":[[],[]]})"},
        {"rows far beyond the data", "{" + ok + R"(,"rows":4000000000,"data":[[1],["A"]]})"},
        {"fewer data lists", "{" + ok + R"(,"rows":0,"data":[[]]})"},
        {"more data lists", "{" + ok + R"(,"rows":0,"data":[[],[],[]]})"},
        {"definition not a pair", R"({"columns":["NO"],"rows":0,"data":[[]]})"},
        {"definition of one", R"({"columns":[["NO"]],"rows":0,"data":[[]]})"},
        {"definition of three", R"({"columns":[["NO","int32","x"]],"rows":0,"data":[[]]})"},
        {"name not text", R"({"columns":[[1,"int32"]],"rows":0,"data":[[]]})"},
        {"empty name", R"({"columns":[["","int32"]],"rows":0,"data":[[]]})"},
        {"unknown type", R"({"columns":[["NO","int16"]],"rows":0,"data":[[]]})"},
        {"type in capitals", R"({"columns":[["NO","INT32"]],"rows":0,"data":[[]]})"},
        {"same name twice",
         R"({"columns":[["NO","int32"],["no","int64"]],"rows":0,"data":[[],[]]})"},
        {"column short", "{" + ok + R"(,"rows":2,"data":[[1],["A","B"]]})"},
        {"column long", "{" + ok + R"(,"rows":1,"data":[[1],["A","B"]]})"},
        {"column not a list", "{" + ok + R"(,"rows":1,"data":[1,["A"]]})"},
        {"rows without columns", R"({"columns":[],"rows":3,"data":[]})"},
        {"int32 too large", column("int32", {"2147483648"})},
        {"int32 too small", column("int32", {"-2147483649"})},
        {"int64 too large", column("int64", {"9223372036854775808"})},
        {"fraction in an integer", column("int32", {"1.5"})},
        {"integer written as 1.0", column("int64", {"1.0"})},
        {"integer with exponent", column("int32", {"1e2"})},
        {"integer as text", column("int32", {"\"7\""})},
        {"flag as number", column("bool", {"1"})},
        {"flag as text", column("bool", {"\"true\""})},
        {"number as text", column("float64", {"\"1.5\""})},
        {"number too large", column("float64", {"1e999"})},
        {"number as list", column("float64", {"[1]"})},
        {"text as number", column("string", {"5"})},
        {"text as object", column("string", {"{}"})},
        {"impossible date", column("date", {"\"2026-13-01\""})},
        {"date as day count", column("date", {"46000"})},
        {"hour 24", column("datetime", {"\"2026-12-11T24:00:00\""})},
        {"date with a zone", column("datetime", {"\"2026-12-11T10:00:00Z\""})},
        {"misspelt null", column("int32", {"nul"})},
        {"leading zero", column("int32", {"01"})},
        {"bare word", column("string", {"abc"})},
        {"lone surrogate", column("string", {R"("\ud800")"})},
        {"bad escape", column("string", {R"("\x41")"})},
        {"raw control character", column("string", {"\"a\x01\""})},
        {"invalid UTF-8", column("string", {"\"\xc3\x28\""})},
        {"same member twice", "{" + ok + R"(,"rows":0,"rows":0,"data":[[],[]]})"},
        {"truncated", "{" + ok + R"(,"rows":1,"data":[[1],["A")"},
    };
    // Each case must be refused by all three readers; for example "rows":1.0 is refused although
    // it equals 1, and column names that differ only by case count as the same name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = answerWith(c.table);
        EXPECT_THROW(direct(answer), ProtocolError);
        EXPECT_THROW(throughTree(answer), ProtocolError);
        EXPECT_THROW(asCalled(answer), ProtocolError);
    }
}

TEST(TableAnswerTest, AnswersAroundTheTableAreJudgedAsBefore) {
    const std::string table = wire::encodeTable(everyColumnType());
    const struct {
        const char *name;
        std::string answer;
    } refused[] = {
        {"no result", "{}"},
        {"result not a list", R"({"result":)" + table + "}"},
        {"empty result", R"({"result":[]})"},
        {"two results", R"({"result":[)" + table + "," + table + "]}"},
        {"result twice", R"({"result":[)" + table + R"(],"result":[)" + table + "]}"},
        {"text after the answer", answerWith(table) + " x"},
        {"second answer", answerWith(table) + "{}"},
        {"empty body", ""},
        {"not JSON", "<html>"},
    };
    // These faults lie in the envelope around the table, and the direct reader and the method call
    // must each refuse every one of them.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(direct(c.answer), ProtocolError);
        EXPECT_THROW(asCalled(c.answer), ProtocolError);
    }

    // The server's error wins wherever it stands; the fast path leaves it to the tree reader.
    EXPECT_THROW(direct(R"({"error":"kayıt yok"})"), ProtocolError);
    // A method call must raise ServerError with the server's text whether the error stands alone,
    // follows a valid result, or sits beside a result that is not a table.
    for (const std::string &answer :
         {std::string(R"({"error":"kayıt yok"})"),
          R"({"result":[)" + table + R"(],"error":"kayıt yok"})",
          std::string(R"({"result":[5],"error":"kayıt yok"})")}) {
        try {
            asCalled(answer);
            // ADD_FAILURE records the failure and lets the loop go on; substr keeps the message
            // short.
            ADD_FAILURE() << "accepted " << answer.substr(0, 60);
        } catch (const ServerError &e) {
            EXPECT_STREQ(e.what(), "kayıt yok");
        }
    }
    // A 500 status is refused even when the body holds a valid table.
    EXPECT_THROW(asCalled(answerWith(table), 500), ProtocolError);

    // Valid answers in another order or with more members: the fast path steps aside, the
    // answer is still read.
    const DataTable expected = everyColumnType();
    // Cuts the encoded table into its three members; this relies on encodeTable writing columns,
    // rows and data in that order with no spaces, so columns runs from after the opening brace up
    // to the comma before "rows".
    const std::string columns = table.substr(1, table.find(",\"rows\"") - 1);
    // 40 matches the row count of everyColumnType.
    const std::string rows = R"("rows":40)";
    const std::size_t dataAt = table.find("\"data\"");
    // data runs from its name up to, but not including, the closing brace of the table.
    const std::string data = table.substr(dataAt, table.size() - 1 - dataAt);
    // Rows first, data first, an extra member, and whitespace around the members: each must still
    // be read to the same table.
    for (const std::string &reordered :
         {"{" + rows + "," + columns + "," + data + "}",
          "{" + data + "," + rows + "," + columns + "}",
          "{" + columns + ",\"kind\":\"packet\"," + rows + "," + data + "}",
          " {\n " + columns + " ,\n " + rows + " , " + data + " }\n"}) {
        SCOPED_TRACE(reordered.substr(0, 30));
        EXPECT_EQ(asCalled(answerWith(reordered)), expected);
        // An extra "id" member before result must not stop the answer from being read.
        EXPECT_EQ(asCalled(R"({"id":3,"result":[)" + reordered + "]}"), expected);
    }
}
