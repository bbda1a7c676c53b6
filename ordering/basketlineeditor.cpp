/*
 * Adds a stock-list item to the customer's basket, or changes an existing basket line, through the
 * stock detail dialog. chooseFromStockList loads the basket if needed and looks up the item's
 * stock number to pick between the two paths. Each path sends its call behind the busy state,
 * expecting 0 or 1. It then reloads the basket quietly, so that an answer lost in transit is
 * settled by what the server actually holds. Only salespeople may edit the unit price in the
 * dialog.
 */
#include "basketlineeditor.h"

#include "catalogue/stockdetaildialog.h"
#include "core/tablecells.h"

#include "core/formats.h"
#include "core/userkind.h"
#include "ordering/basket.h"
#include "shell/messagedialog.h"
#include "shell/servercall.h"
#include "widgets/amountbox.h"

#include <QLabel>
#include <QSpinBox>

#include <array>
#include <cmath>

namespace varnel {

namespace {

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t whole(double value) { return static_cast<std::int32_t>(std::lround(value)); }

// What the user is told when the server's answer does not say it, or says no.
const QString kAdded = QStringLiteral("Parça sepete eklendi.");
const QString kNotAdded = QStringLiteral("Parça sepete eklenemedi !");
const QString kChanged = QStringLiteral("Sepet satırı güncellendi.");
const QString kNotChanged = QStringLiteral("Sepet satırı güncellenemedi !");

// Whether basket line `line` holds the quantity and the unit price that were sent.
bool lineHolds(const DataTable &basket, std::int32_t line, double quantity, double price) {
    // The first row with the line number decides. The quantity must match exactly, and the price
    // must match after both sides pass through roundToCents.
    for (std::size_t row = 0; row < basket.rowCount(); ++row)
        if (whole(cellNumber(basket, row, "SIRANO")) == line)
            return cellNumber(basket, row, "MIKTAR") == quantity &&
                   roundToCents(cellNumber(basket, row, "BIRIMFIYAT")) == roundToCents(price);
    return false;
}

} // namespace

// True for user kinds 1 and 2, so dealers' staff see the price read-only.
bool BasketLineEditor::priceEditable() const {
    return UserKind::of(m_context.session).isSalesperson();
}

void BasketLineEditor::chooseFromStockList(const DataTable &stock, std::size_t row) {
    if (row >= stock.rowCount())
        return;
    // The list's columns were checked when its search was read (readStockSearch).
    const auto stockNumber = static_cast<std::int64_t>(cellNumber(stock, row, "STOK_STOKNO"));
    // A failed reload has already shown its error, so this returns without telling the user more.
    if (!m_basket.open() && !m_basket.reload())
        return;
    // An item already in the basket opens its existing line for change instead of adding a second
    // line.
    if (const auto line = m_basket.lineOf(stockNumber))
        changeLine(*line);
    else
        addFromStockList(stock, row);
}

void BasketLineEditor::addFromStockList(const DataTable &stock, std::size_t row) {
    // The dialog is filled from the stock list's own column names. Any column that is absent comes
    // through as 0 or empty text.
    StockDetailDialog dialog(m_context.app, m_owner);
    dialog.vatRate = cellNumber(stock, row, "KDV");
    dialog.setItem(cellText(stock, row, "BARKOD"), cellText(stock, row, "ADI"), cellText(stock, row, "FINISHKOD"),
                   cellText(stock, row, "MARKA"), cellText(stock, row, "MODEL"));
    dialog.stockNumber = whole(cellNumber(stock, row, "STOK_STOKNO"));
    dialog.unitPrice->setEditable(priceEditable());
    dialog.unitPrice->setValue(cellNumber(stock, row, "FIYAT"));
    dialog.priceWithVatBox->setValue(cellNumber(stock, row, "KDVDAHIL"));
    dialog.discountRates = {cellNumber(stock, row, "IND1"), cellNumber(stock, row, "IND2"), cellNumber(stock, row, "IND3"),
                  cellNumber(stock, row, "IND4")};
    dialog.discountAmountBox->setValue(cellNumber(stock, row, "NETFIYAT"));
    // A positive K switches both captions to the campaign wording.
    if (cellNumber(stock, row, "K") > 0) {
        dialog.priceCaption->setText(QStringLiteral("Kampanyalı Fiyat:"));
        dialog.discountCaption->setText(QStringLiteral("Kampanyalı ") + cellText(stock, row, "INDIRIMYAZI"));
    } else {
        // The server's discount text starts with its own "%".
        dialog.discountCaption->setText(QStringLiteral("İndirim: ") + cellText(stock, row, "INDIRIMYAZI"));
    }
    // Cancelling sends nothing and leaves the basket as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    sendNewLine(stock, row, dialog.quantity->value(), dialog.unitPrice->value());
}

void BasketLineEditor::changeLine(std::size_t row) {
    if (!m_basket.open())
        return;
    // Holding this pointer keeps `t` valid even after the reload inside sendChangedLine installs a
    // new table.
    const std::shared_ptr<const DataTable> lines = m_basket.table(); // kept while the dialog runs
    const DataTable &t = *lines;
    StockDetailDialog dialog(m_context.app, m_owner);
    dialog.stockNumber = whole(cellNumber(t, row, "STOKNO"));
    dialog.setItem(cellText(t, row, "BARKOD"), cellText(t, row, "STOKADI"), cellText(t, row, "FINISHKOD"),
                   cellText(t, row, "MARKA"), cellText(t, row, "MODEL"));
    dialog.vatRate = cellNumber(t, row, "KDV");
    dialog.discountRates = {cellNumber(t, row, "INDIRIMORANI1"), cellNumber(t, row, "INDIRIMORANI2"),
                  cellNumber(t, row, "INDIRIMORANI3"), cellNumber(t, row, "INDIRIMORANI4")};
    dialog.discountCaption->setText(QStringLiteral("İndirim: ") + cellText(t, row, "INDIRIMYAZI"));
    dialog.unitPrice->setEditable(priceEditable());
    dialog.unitPrice->setValue(cellNumber(t, row, "BIRIMFIYAT"));
    // For example, NETBIRIMFIYAT 100 with KDV 20 gives 100 × 1.2 = 120, then roundToCents.
    const double unitPriceWithVat =
        roundToCents(cellNumber(t, row, "NETBIRIMFIYAT") * (dialog.vatRate / 100.0 + 1.0));
    dialog.priceWithVatBox->setValue(unitPriceWithVat);
    dialog.discountAmountBox->setValue(cellNumber(t, row, "INDIRIMTUTAR"));
    // The basket quantity is rounded to a whole number for the dialog.
    dialog.quantity->setValue(whole(cellNumber(t, row, "MIKTAR")));
    if (dialog.exec() == QDialog::Accepted)
        sendChangedLine(t, row, dialog.quantity->value(), dialog.unitPrice->value());
}

void BasketLineEditor::sendNewLine(const DataTable &source, std::size_t row, double quantity,
                                   double price) {
    // Read before the call so that, after the reload, lineOf can look for the same stock number.
    const std::int32_t stockNumber = whole(cellNumber(source, row, "STOK_STOKNO"));
    // Read here: the call runs off the UI thread.
    const auto answer = m_context.calls.whileBusy(
        {m_owner, m_context.busy},
        [session = m_context.session, stockNumber, quantity, price,
         barcode = cellText(source, row, "BARKOD").toStdString(),
         name = cellText(source, row, "ADI").toStdString(),
         vat = whole(cellNumber(source, row, "KDV")), campaign = whole(cellNumber(source, row, "K")),
         rates = std::array{cellNumber(source, row, "IND1"), cellNumber(source, row, "IND2"),
                            cellNumber(source, row, "IND3"), cellNumber(source, row, "IND4")}](
            TServerMethods1Client &client) {
            return zeroOrOne(client.SepetEkle2(session, session.FCARINO, stockNumber, barcode,
                                               name, quantity, vat, price, rates[0],
                                               session.FSirano, campaign, rates[1], rates[2],
                                               rates[3]),
                             "SepetEkle2");
        });
    // An unreachable server, or a definite error, is reported at once. Only an unknown outcome
    // goes on to the read-back below.
    if (answer.isUnreachable() || (answer.error() && !answer.isOutcomeUnknown()))
        return m_context.calls.report(answer);
    if (answer && *answer == 0) {
        // The server refused the line: say so rather than close as if it were added.
        showMessage(kNotAdded, MessageKind::Error, MessageButton::Ok, MessageFocus::Ok, m_owner);
        return;
    }
    // Stored, or not known: the basket read back shows whether the line is there.
    const bool reloaded = m_basket.reload(OnFailure::Quiet);
    // The server confirmed the line, so the refreshed basket shows it and no message is needed.
    if (answer)
        return;
    if (!reloaded)
        return m_context.calls.report(answer);
    // Since chooseFromStockList adds only stock that the basket lacked, finding the stock number
    // now means the line was stored.
    logFailure(messageOf(answer.error()));
    const bool added = m_basket.lineOf(stockNumber).has_value();
    showMessage(added ? kAdded : kNotAdded, added ? MessageKind::Information : MessageKind::Error,
                MessageButton::Ok, MessageFocus::Ok, m_owner);
}

void BasketLineEditor::sendChangedLine(const DataTable &t, std::size_t row, double quantity,
                                       double price) {
    // The line number names the row to change. The stock-number argument is sent as 0.
    const std::int32_t line = whole(cellNumber(t, row, "SIRANO"));
    const auto answer = m_context.calls.whileBusy(
        {m_owner, m_context.busy},
        [session = m_context.session, quantity, price, line,
         barcode = cellText(t, row, "BARKOD").toStdString(),
         name = cellText(t, row, "STOKADI").toStdString(), vat = whole(cellNumber(t, row, "KDV")),
         rates = std::array{cellNumber(t, row, "INDIRIMORANI1"), cellNumber(t, row, "INDIRIMORANI2"),
                            cellNumber(t, row, "INDIRIMORANI3"), cellNumber(t, row, "INDIRIMORANI4")}](
            TServerMethods1Client &client) {
            return zeroOrOne(client.SepetGuncelle2(session, session.FCARINO, 0, barcode, name,
                                                   quantity, vat, price, rates[0], session.FSirano,
                                                   line, rates[1], rates[2], rates[3]),
                             "SepetGuncelle2");
        });
    // Unlike an add, a definite error still reloads the basket, so the grid shows what the server
    // kept.
    if (answer.isUnreachable())
        return m_context.calls.report(answer);
    // The basket is reloaded whatever the server answered: it shows what the server holds.
    const bool reloaded = m_basket.reload(OnFailure::Quiet);
    if (answer && *answer == 1)
        return;
    const bool unknown = answer.isOutcomeUnknown();
    // A definite error is reported. An unknown outcome is reported only when the basket could not
    // be read back to settle it.
    if (answer.error() && (!unknown || !reloaded))
        return m_context.calls.report(answer);
    // Refused, or not known: the user is told once what the basket read back holds, so that the
    // closed dialog promises nothing the basket does not hold.
    if (unknown)
        logFailure(messageOf(answer.error()));
    // If the read-back holds the sent values, an unknown outcome is shown as a success, while a
    // refusal whose line holds them anyway shows nothing. Otherwise the user is told the change
    // failed.
    const bool changed = reloaded && lineHolds(*m_basket.table(), line, quantity, price);
    if (changed && unknown)
        showMessage(kChanged, MessageKind::Information, MessageButton::Ok, MessageFocus::Ok,
                    m_owner);
    else if (!changed)
        showMessage(kNotChanged, MessageKind::Error, MessageButton::Ok, MessageFocus::Ok, m_owner);
}

} // namespace varnel
