#include "appserver.h"
#include "servermethods.h"

#include "appserver/store/passwords.h"

namespace varnel::appserver {

namespace {

// Reverses by characters, not bytes, so Turkish letters survive.
std::string reverseUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        out.append(text.substr(start, end - start));
        end = start;
    }
    return out;
}

// Longer texts are no computer ID, name or password of ours; they fail like a wrong password
// without costing a hash.
constexpr std::size_t kMaxSignInText = 256;

} // namespace

void registerSessionMethods(MethodRouter &router, store::Stores &stores, SignInGuard &guard) {
    // Before the password is proved the answer tells only what the sign-in needs first: is
    // the workstation registered, and which program version the server expects. Everything
    // else comes with OturumAc.
    router.on<"BuyukGetir">([&stores](const std::string &idsi) -> std::optional<TSonucBilgisi> {
        TSonucBilgisi answer;
        answer.FBILGISAYARID = idsi;
        answer.FMusteriTipi = 0;
        if (const auto account = stores.accounts.workstationAccount(idsi)) {
            answer.FVarmi = true;
            answer.FVersion = account->session.FVersion;
        }
        return answer;
    });

    // null for a wrong name or password; the session object without a token for an inactive
    // account (the client remembers the credentials, then refuses the account); the object
    // and a new token otherwise.
    router.on<"OturumAc">([&stores, &guard](const Peer &peer, const std::string &idsi,
                                            const std::string &kullanici, const std::string &sifre,
                                            std::string &anahtar) -> std::optional<TSonucBilgisi> {
        guard.check(idsi, peer.address);
        std::optional<store::WorkstationAccount> account;
        if (idsi.size() <= kMaxSignInText && kullanici.size() <= kMaxSignInText &&
            sifre.size() <= kMaxSignInText)
            account = stores.accounts.workstationAccount(idsi);
        // The name compares exactly, as the client always compared it.
        if (!account || account->session.FADI != kullanici ||
            !store::verifyPassword(account->passwordHash, sifre)) {
            guard.failed(idsi, peer.address);
            return std::nullopt;
        }
        guard.succeeded(idsi);
        if (account->session.FAKTIF == 1)
            anahtar = stores.accounts.openSession(account->session.FSirano);
        return account->session;
    });

    router.on<"EchoString">([](const std::string &value) { return value; }, Work::Inline);
    router.on<"ReverseString">([](const std::string &value) { return reverseUtf8(value); },
                               Work::Inline);
}

std::int32_t pricingCustomer(store::Stores &stores, const Caller &caller, std::int32_t requested) {
    if (!caller.isSalesperson())
        return caller.customer;
    return stores.accounts.customerFor(caller, requested).value_or(0);
}

void registerStockMethods(MethodRouter &router, store::Stores &stores) {
    router.on<"StokAraGetir">([&stores](const Caller &caller, const std::string &kod,
                                        const std::optional<TSonucBilgisi> &bilgi) {
        return stores.catalogue.searchText(kod, pricingCustomer(stores, caller, bilgi ? bilgi->FCARINO : 0));
    });
}

void registerServerMethods(MethodRouter &router, store::Stores &stores, SignInGuard &guard) {
    registerSessionMethods(router, stores, guard);
    registerStockMethods(router, stores);
    registerBasketMethods(router, stores);
    registerOrderMethods(router, stores);
    registerPictureMethods(router, stores);
    registerDocumentMethods(router, stores);
    registerReportMethods(router, stores);
}

} // namespace varnel::appserver
