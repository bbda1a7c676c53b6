#pragma once

// The customer's account: the statement, the invoices with their lines, collections and
// payments, virtual-POS card payments, and what the reports read (over these documents and
// over the orders).

#include "pool.h"
#include "store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::store {

struct Caller;

// Whose documents a report covers: a dealer's own customer or the customers a salesperson
// serves. Exactly one of the two is set; a scope with neither covers nobody.
struct CustomerScope {
    std::int32_t customer = 0;
    std::int32_t salesperson = 0;
    static CustomerScope of(const Caller &caller);
};

// Days as the wire gives them (day counts from 1899-12-30), as the bounds of stored local
// times: [from, until). The second day is covered whole; a first day after the second gives a
// range that holds nothing.
struct DayRange {
    std::string from;
    std::string until;
};
// At most this many days apart; longer ranges, days that are not finite or lie outside
// 1900–9999 have no range.
inline constexpr double kMaxReportDays = 3660;
std::optional<DayRange> dayRange(double firstDay, double lastDay);

// A report never lists more rows than this.
inline constexpr std::int64_t kMaxReportRows = 5000;

// A virtual-POS card payment as its receipt shows it. Money in kuruş.
struct CardReceipt {
    std::int32_t serial = 0;
    std::int32_t customer = 0;
    std::string customerCode;
    std::string customerName;
    std::string documentNo;
    std::string paidAt; // local time "YYYY-MM-DDTHH:MM:SS"
    std::int64_t amountCents = 0;
    std::string cardHolder;
    std::string maskedNumber;
    std::string approvalCode;
    std::int32_t installments = 1;
};

// One statement row. Money in kuruş.
struct Movement {
    std::string datedAt;
    std::string kind;
    std::string documentNo;
    std::int64_t debitCents = 0;
    std::int64_t creditCents = 0;
    std::string note;
};

// An order with lines still to deliver.
struct OpenOrder {
    std::int32_t id = 0;
    std::string placedAt;
    std::string status;
    std::int64_t totalCents = 0; // net + VAT of the whole order
    std::int64_t openLines = 0;
};

// One customer's account as of the end of a day.
struct CustomerSummary {
    std::string code;
    std::string name;
    std::string salesperson;
    std::int64_t debitCents = 0;
    std::int64_t creditCents = 0;
    std::int64_t balanceCents = 0; // debit − credit; above 0 the customer owes
    std::vector<OpenOrder> openOrders;
    std::vector<Movement> recent; // oldest first, the last kSummaryMovements
};
inline constexpr std::int64_t kSummaryMovements = 30;

// What a customer owes as of a day, by when it falls due: debits are paid by the credits in
// date order, so what stays open is the newest part, each with its invoice's due date.
struct DueBalance {
    std::string code;
    std::string name;
    std::string salesperson;
    std::int64_t balanceCents = 0;
    std::int64_t overdueCents = 0;  // due before the day
    std::int64_t within30Cents = 0; // due on the day or in the 30 days after it
    std::int64_t within60Cents = 0; // in the 31st to 60th day
    std::int64_t laterCents = 0;
};

// A customer's purchases and sales in a range, as the wholesaler books them.
struct PurchaseSale {
    std::string salesperson;
    std::string code;
    std::string name;
    std::int64_t salesCents = 0;       // sales invoices
    std::int64_t returnsCents = 0;     // return invoices
    std::int64_t collectionsCents = 0; // collections (Tahsilat)
    std::int64_t paymentsCents = 0;    // payments to the customer (Tediye)
};

class DocumentStore {
  public:
    explicit DocumentStore(Pool &pool) : m_pool(pool) {}

    // The customer's documents oldest first (by date, then number): CARINO int32, TARIH date,
    // TURADI, EVRAK strings, BORC, ALACAK float64, KUR string "TL", BAKIYE float64 0 and
    // D string " " (the client works them out), IDNO int32 (the document), ACIKLAMA string.
    // No customer: the columns without rows.
    DataTable statement(std::optional<std::int32_t> customer);

    // The customer a document belongs to; nullopt for an unknown document.
    std::optional<std::int32_t> customerOf(std::int32_t document);

    // The lines of an invoice of `customer` with the invoice lines grid's columns; no rows for
    // no customer, another customer's invoice or a document that is no invoice.
    DataTable invoiceLines(std::optional<std::int32_t> customer, std::int32_t document);
    // One row, the sums of those lines: TOPLAM (gross), TOPLAMINDIRIM, MATRAH (net),
    // KDVTUTAR, KDVDAHIL (net + VAT); no row when invoiceLines has none.
    DataTable invoiceFooter(std::optional<std::int32_t> customer, std::int32_t document);

    // The items of a collection or payment of `customer`; no rows otherwise.
    DataTable collectionItems(std::optional<std::int32_t> customer, std::int32_t document);
    // The virtual-POS serial of a document of `customer`, 0 when it has none.
    std::int32_t cardSerial(std::optional<std::int32_t> customer, std::int32_t document);
    std::optional<CardReceipt> cardReceipt(std::int32_t serial);

    // The orders placed by the scope's customers in the range, grouped by their salesperson
    // (SATICIADI ascending), and the parts sold in them, most sold first. See
    // docs/protocol.md for the columns.
    DataTable receivedOrders(const CustomerScope &scope, const DayRange &range);
    DataTable soldParts(const CustomerScope &scope, const DayRange &range);

    // One customer's account up to the end of `range.until`'s day; nullopt when unknown.
    std::optional<CustomerSummary> summary(std::int32_t customer, const std::string &until);
    // The scope's customers whose salesperson is `salesperson` (empty: any), with what they owe
    // up to `until` by due date; customers that owe nothing are left out.
    std::vector<DueBalance> dueBalances(const CustomerScope &scope, std::string_view salesperson,
                                        const std::string &until);
    // The same customers' documents in the range, by salesperson and customer code.
    std::vector<PurchaseSale> purchasesAndSales(const CustomerScope &scope,
                                                std::string_view salesperson,
                                                const DayRange &range);

  private:
    Pool &m_pool;
};

} // namespace varnel::store
