/*
 * Turns store records into PDF bytes with PdfWriter. Each function opens a writer with a title and
 * adds labelled fields; the reports also add headings and tables row by row. Each then returns
 * what finish produces. Times are shown through turkishTime and money through turkishAmount, with
 * amount adding the currency. The report functions take rows already selected and print them in
 * the order given.
 */
#include "documentpdf.h"

#include "pdfwriter.h"

#include "server/money.h"

namespace varnel::appserver {

namespace {

// "2026-03-14T09:30:00" as Turkish documents write it: "14.03.2026 09:30"; a date alone
// without the time.
std::string turkishTime(std::string_view iso) {
    // Shorter text cannot hold a date and is printed as it came.
    if (iso.size() < 10)
        return std::string(iso);
    std::string out = std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." +
                      std::string(iso.substr(0, 4));
    // "YYYY-MM-DD" has become "DD.MM.YYYY"; the time, characters 11 to 15, is added only when the
    // text reaches 16 characters, so a bare date gets no time part.
    if (iso.size() >= 16)
        out += " " + std::string(iso.substr(11, 5));
    return out;
}

std::string amount(std::int64_t cents) {
    return turkishAmount(cents) + " TL";
}

} // namespace

std::string receiptPdf(const store::CardReceipt &r) {
    PdfWriter pdf("Sanal POS Ödeme Dekontu");
    pdf.space(6);
    pdf.field("Cari Kodu:", r.customerCode);
    pdf.field("Cari Adı:", r.customerName);
    pdf.field("İşlem Tarihi:", turkishTime(r.paidAt));
    pdf.field("Tutar:", amount(r.amountCents));
    // Installment counts of 0 and 1 both print as a single payment.
    pdf.field("Taksit:", r.installments > 1 ? std::to_string(r.installments) : "Tek Çekim");
    pdf.field("Kart Sahibi:", r.cardHolder);
    pdf.field("Kart Numarası:", r.maskedNumber);
    pdf.field("Sıra No:", std::to_string(r.serial));
    pdf.field("Onay Kodu:", r.approvalCode);
    pdf.field("Evrak No:", r.documentNo);
    pdf.space(12);
    pdf.text("Bu belge sanal POS ile yapılan kredi kartı tahsilatının dekontudur.");
    return pdf.finish();
}

std::string customerSummaryPdf(const store::CustomerSummary &s, std::string_view day) {
    PdfWriter pdf("Cari Özeti");
    pdf.field("Cari Kodu:", s.code);
    pdf.field("Cari Adı:", s.name);
    pdf.field("Satıcısı:", s.salesperson);
    pdf.field("Tarih:", turkishTime(day));
    pdf.field("Toplam Borç:", amount(s.debitCents));
    pdf.field("Toplam Alacak:", amount(s.creditCents));
    // A positive balance is marked (B) and a negative one (A); zero gets no mark.
    pdf.field("Bakiye:", amount(s.balanceCents) + (s.balanceCents > 0   ? " (B)"
                                                   : s.balanceCents < 0 ? " (A)"
                                                                        : ""));
    pdf.space(8);
    pdf.heading("Açık Siparişler");
    // An empty list prints a sentence instead of a table with only a header.
    if (s.openOrders.empty())
        pdf.text("Açık sipariş yok.");
    else {
        pdf.table({{"Sipariş No", 70}, {"Tarih", 100}, {"Durum", 140}, {"Açık Satır", 70, true},
                   {"Tutar", 110, true}});
        for (const store::OpenOrder &o : s.openOrders)
            pdf.row({std::to_string(o.id), turkishTime(o.placedAt), o.status,
                     std::to_string(o.openLines), amount(o.totalCents)});
    }
    pdf.space(8);
    pdf.heading("Son Hareketler");
    if (s.recent.empty())
        pdf.text("Hareket yok.");
    else {
        pdf.table({{"Tarih", 70}, {"Tür", 95}, {"Evrak No", 80}, {"Borç", 85, true},
                   {"Alacak", 85, true}, {"Açıklama", 100}});
        // Movements show their date only, and a zero debit or credit leaves its cell blank rather
        // than printing zero.
        for (const store::Movement &m : s.recent)
            pdf.row({turkishTime(m.datedAt.substr(0, 10)), m.kind, m.documentNo,
                     m.debitCents ? turkishAmount(m.debitCents) : "",
                     m.creditCents ? turkishAmount(m.creditCents) : "", m.note});
    }
    return pdf.finish();
}

std::string dueBalancesPdf(const std::vector<store::DueBalance> &rows, std::string_view day,
                           std::string_view salesperson) {
    PdfWriter pdf("Cari Toplu Alacak Vadeleri", PdfWriter::Orientation::Landscape);
    pdf.field("Tarih:", turkishTime(day));
    // An empty salesperson means the report covers all of them.
    pdf.field("Satıcı:", salesperson.empty() ? "Tümü" : std::string(salesperson));
    pdf.space(6);
    pdf.table({{"Cari Kodu", 70}, {"Cari Adı", 200}, {"Satıcısı", 100}, {"Bakiye", 80, true},
               {"Vadesi Geçmiş", 80, true}, {"0-30 Gün", 80, true}, {"31-60 Gün", 80, true},
               {"60+ Gün", 70, true}});
    store::DueBalance total;
    for (const store::DueBalance &r : rows) {
        pdf.row({r.code, r.name, r.salesperson, turkishAmount(r.balanceCents),
                 turkishAmount(r.overdueCents), turkishAmount(r.within30Cents),
                 turkishAmount(r.within60Cents), turkishAmount(r.laterCents)});
        total.balanceCents += r.balanceCents;
        total.overdueCents += r.overdueCents;
        total.within30Cents += r.within30Cents;
        total.within60Cents += r.within60Cents;
        total.laterCents += r.laterCents;
    }
    // The totals row is written even when rows is empty, then reading "Toplam (0 cari)"; with
    // three rows it reads "Toplam (3 cari)".
    pdf.row({"", "Toplam (" + std::to_string(rows.size()) + " cari)", "",
             turkishAmount(total.balanceCents), turkishAmount(total.overdueCents),
             turkishAmount(total.within30Cents), turkishAmount(total.within60Cents),
             turkishAmount(total.laterCents)},
            true);
    return pdf.finish();
}

std::string purchaseSalesPdf(const std::vector<store::PurchaseSale> &rows,
                             std::string_view firstDay, std::string_view lastDay) {
    PdfWriter pdf("Cari Alış Satış Tablosu (Satıcılı)", PdfWriter::Orientation::Landscape);
    pdf.field("Tarih Aralığı:", turkishTime(firstDay) + " - " + turkishTime(lastDay));
    pdf.space(6);
    pdf.table({{"Cari Kodu", 70}, {"Cari Adı", 220}, {"Satış", 85, true}, {"İade", 80, true},
               {"Net Satış", 85, true}, {"Tahsilat", 85, true}, {"Tediye", 80, true}});
    store::PurchaseSale group, total;
    const auto sumRow = [&](std::string_view caption, const store::PurchaseSale &t) {
        pdf.row({"", std::string(caption), turkishAmount(t.salesCents),
                 turkishAmount(t.returnsCents), turkishAmount(t.salesCents - t.returnsCents),
                 turkishAmount(t.collectionsCents), turkishAmount(t.paymentsCents)},
                true);
    };
    const auto add = [](store::PurchaseSale &to, const store::PurchaseSale &r) {
        to.salesCents += r.salesCents;
        to.returnsCents += r.returnsCents;
        to.collectionsCents += r.collectionsCents;
        to.paymentsCents += r.paymentsCents;
    };
    // A group breaks wherever the salesperson differs from the previous row, so rows must arrive
    // ordered by salesperson; one salesperson in two separate runs gets two groups and two
    // subtotals. For salespeople A, A, B the table shows header A, two rows, "A Toplamı", header
    // B, one row, "B Toplamı", then the grand total.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const store::PurchaseSale &r = rows[i];
        if (i == 0 || rows[i - 1].salesperson != r.salesperson) {
            // Each group starts over at a salesperson change, while total keeps summing across all
            // groups.
            group = {};
            pdf.row({"Satıcı:", r.salesperson.empty() ? "(satıcısız)" : r.salesperson}, false);
        }
        // Net sales is sales minus returns, worked out per row: 10000 and 2500 cents give 7500.
        pdf.row({r.code, r.name, turkishAmount(r.salesCents), turkishAmount(r.returnsCents),
                 turkishAmount(r.salesCents - r.returnsCents), turkishAmount(r.collectionsCents),
                 turkishAmount(r.paymentsCents)});
        add(group, r);
        add(total, r);
        // Looking at the next row closes the group on its own last row, the table's final row
        // included.
        if (i + 1 == rows.size() || rows[i + 1].salesperson != r.salesperson)
            sumRow(r.salesperson + " Toplamı", group);
    }
    // With no rows the table holds only this grand-total row.
    sumRow("Genel Toplam", total);
    return pdf.finish();
}

} // namespace varnel::appserver
