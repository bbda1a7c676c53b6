/*
 * Reads each account-window answer through the server client and checks it against a fixed list of
 * expected columns before handing it out as a read-only shared table. Most readers call one client
 * method, pass the result and that method's name to checkAnswer, and then wrap the table. The
 * statement reader also writes a running balance into the table between the check and the wrap.
 * The readers that combine two answers fill a struct in order, so a throw from the first check
 * means the second call is never made.
 */
#include "accountreads.h"

#include "statement.h"

#include "server/errors.h"
#include "server/servermethods1client.h"

#include <string>

namespace varnel {

namespace {

// Short aliases keep the shape table below readable; each names the kind that expectColumnAt
// checks a declared column against.
constexpr auto I = CellRead::Integer;
constexpr auto N = CellRead::Number;
constexpr auto T = CellRead::Text;

// Moves the answer into a shared pointer to const, so every later holder shares one table that
// none of them can change.
SharedTable shared(DataTable table) {
    return std::make_shared<const DataTable>(std::move(table));
}

// Checks before sharing: a malformed answer throws DataError out of checkAnswer, and no
// SharedTable is made.
SharedTable checked(std::string_view method, DataTable table) {
    checkAnswer(method, table);
    return shared(std::move(table));
}

} // namespace

// Built once on first use and returned by reference. checkAnswer scans it in order by exact method
// name, so only the first entry for a name is ever used.
const std::vector<AnswerShape> &accountAnswerShapes() {
    // The keys the windows act on, the amounts they total and the texts they decide by; the
    // grids show any other column as it comes.
    static const std::vector<AnswerShape> shapes = {
        {"OncekiSiparisler", {{"IDNO", I}, {"VERGI", N}, {"NETTUTAR", N}, {"TUTAR", N}}},
        {"SiparisAyrintisi2",
         {{"TUTAR", N}, {"INDIRIMTUTAR", N}, {"VERGITUTARI", N}, {"MIKTAR", N}, {"KALAN", N}}},
        {"BakiyelerVer2",
         {{"STOK_STOKNO", I},
          {"SIRANO", I},
          {"STOKHAR_NO", I},
          {"IDNO", I},
          {"MIKTAR", N},
          {"KALAN", N},
          {"TESLIMEDILEN", N},
          {"BIRIMFIYAT", N},
          {"INDIRIMORANI1", N},
          {"TUTAR", N},
          {"INDIRIMTUTAR", N},
          {"VERGITUTARI", N}}},
        {"TumSiparislerVer", {{"MIKTAR", N}, {"KALAN", N}}},
        {"CariEkstreVer", {{"IDNO", I}, {"TURADI", T}, {"BORC", N}, {"ALACAK", N}}},
        {"FaturaGetir", {{"STOKHAR_MIKTAR", N}, {"STOKHAR_TLTUTAR", N}, {"STOKHAR_NETTLTUTAR", N}}},
        {"FaturaAltGetir",
         {{"TOPLAM", N}, {"TOPLAMINDIRIM", N}, {"MATRAH", N}, {"KDVTUTAR", N}, {"KDVDAHIL", N}}},
        {"Tahsilat", {{"Tutar", N}}},
        {"RaporAlinanSiparisler", {{"TUTAR", N}, {"SATICIADI", T}}},
        {"RaporEnCokSatilanStoklar",
         {{"MIKTAR", N}, {"NETTUTAR", N}, {"TLVERGI", N}, {"TUTAR", N}}},
    };
    return shapes;
}

// Only the declared columns are checked; any other columns in the table pass as they are. For
// example, a CariEkstreVer answer without ALACAK throws "CariEkstreVer: column ALACAK is missing".
void checkAnswer(std::string_view method, const DataTable &table) {
    for (const AnswerShape &shape : accountAnswerShapes()) {
        if (shape.method != method)
            continue;
        for (const ExpectedColumn &column : shape.columns) {
            // A missing column would read as 0 or empty text, as if the server had said so.
            if (!table.columnIndex(column.name))
                throw DataError(std::string(method) + ": column " + std::string(column.name) +
                                " is missing");
            // The test above has proved the column present, so dereferencing the second lookup
            // cannot hit an empty result.
            expectColumnAt(table, *table.columnIndex(column.name), column.read);
        }
        return;
    }
    // A name with no entry is an error, not a pass, so a new reader also needs an entry in
    // accountAnswerShapes.
    throw DataError(std::string(method) + ": no declared columns");
}

SharedTable readPreviousOrders(TServerMethods1Client &client, std::int32_t customer) {
    return checked("OncekiSiparisler", client.OncekiSiparisler(customer));
}

SharedTable readOrderLines(TServerMethods1Client &client, std::int32_t customer,
                           std::int32_t order) {
    return checked("SiparisAyrintisi2", client.SiparisAyrintisi2(customer, order));
}

std::optional<TSiparisDipAyrinti> readOrderFooter(TServerMethods1Client &client,
                                                  std::int32_t order) {
    // Not run through checkAnswer: this answer is a transfer object, not a table, and an empty
    // optional is passed on as "no footer".
    return client.SiparisAytintisiDip(0, order);
}

OrderDetail readOrderDetail(TServerMethods1Client &client, std::int32_t customer,
                            std::int32_t order) {
    OrderDetail detail;
    // The lines are read first; if their check throws, the footer is never asked for.
    detail.lines = readOrderLines(client, customer, order);
    detail.footer = readOrderFooter(client, order);
    return detail;
}

SharedTable readBalanceLines(TServerMethods1Client &client, std::int32_t customer) {
    return checked("BakiyelerVer2", client.BakiyelerVer2(customer));
}

SharedTable readOrderMovements(TServerMethods1Client &client, std::int32_t customer,
                               std::int32_t part) {
    return checked("TumSiparislerVer", client.TumSiparislerVer(customer, part));
}

SharedTable readStatement(TServerMethods1Client &client, std::int32_t customer) {
    DataTable rows = client.CariEkstreVer(customer);
    // Checked before the running balance is written, so that balance is only worked out on a table
    // whose declared columns are present and of their kind.
    checkAnswer("CariEkstreVer", rows);
    writeRunningBalance(rows);
    return shared(std::move(rows));
}

Invoice readInvoice(TServerMethods1Client &client, std::int32_t customer, std::int32_t id) {
    Invoice invoice;
    // Lines before totals; a failed lines check stops before FaturaAltGetir is called.
    invoice.lines = checked("FaturaGetir", client.FaturaGetir(customer, id));
    invoice.totals = checked("FaturaAltGetir", client.FaturaAltGetir(id));
    return invoice;
}

Collection readCollection(TServerMethods1Client &client, std::int32_t id) {
    Collection collection;
    collection.rows = checked("Tahsilat", client.Tahsilat(id));
    // The serial goes in as the server returns it; the struct reads 0 as no card payment.
    collection.cardPayment = client.SanalposSiranoVer(id);
    return collection;
}

SharedTable readReport(TServerMethods1Client &client, Report report, const TSonucBilgisi &user,
                       double from, double to) {
    // Every value other than OrdersTaken reads the best-selling stock report, so any new Report
    // value would fall through to it.
    if (report == Report::OrdersTaken)
        return checked("RaporAlinanSiparisler", client.RaporAlinanSiparisler(user, from, to));
    return checked("RaporEnCokSatilanStoklar", client.RaporEnCokSatilanStoklar(user, from, to));
}

} // namespace varnel
