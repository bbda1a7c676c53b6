#include "servermethods.h"

#include "appserver/store/basket.h"

#include <charconv>

namespace varnel::appserver {

namespace {

// The customer whose order holds `line`, when the caller may change its balance: a dealer
// its own customer's, a salesperson a served customer's; repricing is kind 2's alone.
std::optional<std::int32_t> balanceCustomer(store::Stores &stores, const Caller &caller,
                                            std::int32_t line, bool repricing) {
    if (repricing && caller.kind != 2)
        return std::nullopt;
    const auto owner = stores.orderLines.lineCustomer(line);
    return owner ? stores.accounts.customerFor(caller, *owner) : std::nullopt;
}

// "Varnel-Order-Lines: 3,5,9" and "Varnel-Order-Total: 1328600" (kuruş): what the user
// confirmed. Both or neither; anything malformed is a bad request, never an unchecked order.
std::optional<store::ConfirmedOrder> confirmedOrder(const HttpRequest &request) {
    const auto lines = request.find(kOrderLinesField);
    const auto total = request.find(kOrderTotalField);
    if (lines == request.end() && total == request.end())
        return std::nullopt;
    if (lines == request.end() || total == request.end())
        throw BadRequest("Varnel-Order-Lines and Varnel-Order-Total go together");
    const auto number = [](std::string_view text, auto &value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && value >= 0;
    };
    store::ConfirmedOrder confirmed;
    const std::string_view totalText(total->value().data(), total->value().size());
    if (!number(totalText, confirmed.grandTotal))
        throw BadRequest("Varnel-Order-Total must be a whole number of kuruş");
    std::string_view rest(lines->value().data(), lines->value().size());
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::int32_t line = 0;
        if (!number(rest.substr(0, comma), line) ||
            confirmed.lines.size() >= std::size_t(store::kMaxBasketLines))
            throw BadRequest("Varnel-Order-Lines must list basket line numbers");
        confirmed.lines.push_back(line);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return confirmed;
}

} // namespace

void registerOrderMethods(MethodRouter &router, store::Stores &stores) {
    router.on<"TeslimVer">([&stores](const Caller &) { return stores.orders.deliveryKinds(); });
    router.on<"KargoVer">([&stores](const Caller &) { return stores.orders.cargoKinds(); });
    router.on<"KargolarVer">([&stores](const Caller &, std::int32_t gn) {
        return stores.orders.cargoCompanies(gn);
    });
    router.on<"CariVadeGunGecmismiBul">([&stores](const Caller &caller, std::int32_t carino) {
        const auto customer = stores.accounts.customerFor(caller, carino);
        return customer ? stores.orders.overdueWarning(*customer) : std::string();
    });
    // false covers every refusal; the client shows its own message and keeps the basket. The
    // customer and the placing user are the caller's, not what the call names.
    router.on<"SiparisKaydet">([&stores](const CallerRequest &call,
                                         const std::optional<TSonucBilgisi> &,
                                         std::int32_t carino, std::int32_t teslim,
                                         std::int32_t kargo, const std::string &aciklama,
                                         std::int32_t /*verenid*/, std::int32_t kargoyeni) {
        const Caller &caller = call.caller;
        const auto customer = stores.accounts.customerFor(caller, carino);
        if (!customer)
            return false;
        store::OrderRequest request;
        request.customer = *customer;
        request.deliveryKind = teslim;
        request.cargoKind = kargo;
        request.note = aciklama;
        request.placedBy = caller.user;
        request.cargoCompany = kargoyeni;
        request.confirmed = confirmedOrder(call.request);
        return stores.orders.place(request).has_value();
    });

    router.on<"OncekiSiparisler">([&stores](const Caller &caller, std::int32_t carino) {
        return stores.orders.previousOrders(stores.accounts.customerFor(caller, carino));
    });
    router.on<"SiparisAyrintisi2">(
        [&stores](const Caller &caller, std::int32_t carino, std::int32_t idnosu) {
            return stores.orderLines.lines(stores.accounts.customerFor(caller, carino), idnosu);
        });
    // The client sends 0 for the customer: the order decides, if the caller may see it.
    router.on<"SiparisAytintisiDip">(
        [&stores](const Caller &caller, std::int32_t /*carino*/,
                  std::int32_t siranosu) -> std::optional<TSiparisDipAyrinti> {
            const auto footer = stores.orders.footer(siranosu);
            if (!footer || !stores.accounts.customerFor(caller, footer->customer))
                return std::nullopt;
            return footer->details;
        });
    router.on<"TumSiparislerVer">(
        [&stores](const Caller &caller, std::int32_t carino, std::int32_t stokno) {
            return stores.orderLines.movements(stores.accounts.customerFor(caller, carino), stokno);
        });
    router.on<"BakiyelerVer2">([&stores](const Caller &caller, std::int32_t carino) {
        return stores.orderLines.balances(stores.accounts.customerFor(caller, carino));
    });

    // The balance changes name the order line by siparissirano; the stock number, the basket
    // line number, the quantity and the barcode the client sends beside it are not read, nor is
    // the session object. Each answers the lines changed, 0 for every refusal.
    router.on<"BakiyeDuzenle">([&stores](const Caller &caller, const std::optional<TSonucBilgisi> &,
                                         std::int32_t, std::int32_t, std::int32_t siparissirano,
                                         double, double, const std::string &) -> std::int32_t {
        const auto customer = balanceCustomer(stores, caller, siparissirano, false);
        return customer ? stores.orderLines.closeBalance(*customer, siparissirano) : 0;
    });
    router.on<"BakiyeDegistir">([&stores](const Caller &caller,
                                          const std::optional<TSonucBilgisi> &, std::int32_t,
                                          std::int32_t, std::int32_t siparissirano, double,
                                          double bakiye, const std::string &) -> std::int32_t {
        const auto customer = balanceCustomer(stores, caller, siparissirano, false);
        return customer ? stores.orderLines.setBalance(*customer, siparissirano, bakiye) : 0;
    });
    router.on<"BakiyeFiyatDegistir">(
        [&stores](const Caller &caller, const std::optional<TSonucBilgisi> &, std::int32_t,
                  std::int32_t, std::int32_t siparissirano, double, double, const std::string &,
                  double fiyat, double ind) -> std::int32_t {
            const auto customer = balanceCustomer(stores, caller, siparissirano, true);
            return customer ? stores.orderLines.reprice(*customer, siparissirano, fiyat, ind) : 0;
        });
}

} // namespace varnel::appserver
