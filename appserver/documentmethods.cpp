#include "documentpdf.h"
#include "servermethods.h"

namespace varnel::appserver {

namespace {

// The methods that name only a document: its customer must be one the caller may act for.
std::optional<std::int32_t> visibleOwner(store::Stores &stores, const Caller &caller,
                                         std::int32_t document) {
    const auto owner = stores.documents.customerOf(document);
    return owner ? stores.accounts.customerFor(caller, *owner) : std::nullopt;
}

} // namespace

void registerDocumentMethods(MethodRouter &router, store::Stores &stores) {
    router.on<"CariEkstreVer">([&stores](const Caller &caller, std::int32_t carino) {
        return stores.documents.statement(stores.accounts.customerFor(caller, carino));
    });
    router.on<"FaturaGetir">([&stores](const Caller &caller, std::int32_t carino,
                                       std::int32_t idnosu) {
        return stores.documents.invoiceLines(stores.accounts.customerFor(caller, carino), idnosu);
    });
    router.on<"FaturaAltGetir">([&stores](const Caller &caller, std::int32_t idnosu) {
        return stores.documents.invoiceFooter(visibleOwner(stores, caller, idnosu), idnosu);
    });
    router.on<"Tahsilat">([&stores](const Caller &caller, std::int32_t idnosu) {
        return stores.documents.collectionItems(visibleOwner(stores, caller, idnosu), idnosu);
    });
    router.on<"SanalposSiranoVer">([&stores](const Caller &caller, std::int32_t idnosu) {
        return stores.documents.cardSerial(visibleOwner(stores, caller, idnosu), idnosu);
    });
    // An unknown serial, or a payment of a customer the caller may not act for, answers length
    // 0 and an empty stream: the client then writes no file.
    router.on<"SAnalPosPdfVer">([&stores](const Caller &caller, std::int32_t sirano,
                                          std::int64_t &boy) {
        StreamBytes pdf;
        const auto receipt = stores.documents.cardReceipt(sirano);
        if (receipt && stores.accounts.customerFor(caller, receipt->customer))
            pdf.bytes = receiptPdf(*receipt);
        boy = static_cast<std::int64_t>(pdf.bytes.size());
        return pdf;
    });
}

} // namespace varnel::appserver
