#include "documentpdf.h"
#include "servermethods.h"

#include "server/wirecodec.h"

#include <cmath>

namespace varnel::appserver {

namespace {

// The customer-selection window's report menu.
constexpr std::int32_t kCustomerReport = 6; // a customer's summary, or all due dates (carino 0)
constexpr std::int32_t kPurchaseSaleReport = 7;

// Salesperson names are short; anything longer names nobody.
constexpr std::size_t kMaxNameBytes = 200;

store::DayRange reportRange(double tarih1, double tarih2) {
    const auto range = store::dayRange(tarih1, tarih2);
    if (!range)
        throw store::Refused("Tarih aralığı geçersiz ya da 10 yıldan uzun.");
    return *range;
}

// The tabular reports are the salespeople's: a dealer is told so.
store::CustomerScope salespersonScope(const Caller &caller) {
    if (!caller.isSalesperson())
        throw store::Refused("Bu rapor için yetkiniz yok.");
    return store::CustomerScope::of(caller);
}

// "." or empty asks for every salesperson's customers; so does a salesperson's own user name,
// which the client sends for its kind 1 users (the scope holds only their customers anyway).
std::string salespersonFilter(const Caller &caller, const std::string &saticiadi) {
    if (saticiadi == "." || equalsIgnoringAsciiCase(saticiadi, caller.name))
        return {};
    return saticiadi;
}

std::string reportPdf(store::Stores &stores, const Caller &caller, std::int32_t report,
                      std::int32_t carino, const std::string &saticiadi, double tarih1,
                      double tarih2) {
    const auto range = store::dayRange(tarih1, tarih2);
    if (!range || saticiadi.size() > kMaxNameBytes)
        return {};
    const std::string firstDay = range->from.substr(0, 10);
    const std::string lastDay = wire::isoDate(std::floor(tarih2));
    const auto scope = store::CustomerScope::of(caller);
    if (report == kCustomerReport && carino > 0) {
        const auto customer = stores.accounts.customerFor(caller, carino);
        const auto summary = customer ? stores.documents.summary(*customer, range->until)
                                      : std::nullopt;
        return summary ? customerSummaryPdf(*summary, lastDay) : std::string();
    }
    const std::string filter = salespersonFilter(caller, saticiadi);
    if (report == kCustomerReport && carino == 0)
        return dueBalancesPdf(stores.documents.dueBalances(scope, filter, range->until), lastDay,
                              filter);
    if (report == kPurchaseSaleReport)
        return purchaseSalesPdf(stores.documents.purchasesAndSales(scope, filter, *range),
                                firstDay, lastDay);
    return {};
}

} // namespace

void registerReportMethods(MethodRouter &router, store::Stores &stores) {
    router.on<"RaporAlinanSiparisler">([&stores](const Caller &caller,
                                                 const std::optional<TSonucBilgisi> &,
                                                 double tarih1, double tarih2) {
        return stores.documents.receivedOrders(salespersonScope(caller),
                                               reportRange(tarih1, tarih2));
    });
    router.on<"RaporEnCokSatilanStoklar">([&stores](const Caller &caller,
                                                    const std::optional<TSonucBilgisi> &,
                                                    double tarih1, double tarih2) {
        return stores.documents.soldParts(salespersonScope(caller), reportRange(tarih1, tarih2));
    });
    // bolum repeats the report number and idno the session's user; the caller decides both.
    // Unknown reports, bad dates and customers out of the caller's reach answer size 0.
    router.on<"RaporGetir">([&stores](const Caller &caller, std::int32_t raporno, std::int32_t,
                                      std::int32_t, std::int32_t carino,
                                      const std::string &saticiadi, double tarih1, double tarih2,
                                      std::int64_t &size) {
        StreamBytes pdf{reportPdf(stores, caller, raporno, carino, saticiadi, tarih1, tarih2)};
        size = static_cast<std::int64_t>(pdf.bytes.size());
        return pdf;
    });
}

} // namespace varnel::appserver
