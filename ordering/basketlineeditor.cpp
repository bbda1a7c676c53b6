#include "basketlineeditor.h"

#include "catalogue/stockdetaildialog.h"
#include "core/tablecells.h"

#include "core/formats.h"
#include "ordering/basket.h"
#include "shell/messagedialog.h"
#include "shell/servercall.h"
#include "widgets/amountbox.h"

#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace varnel {

namespace {

std::int32_t whole(double value) { return static_cast<std::int32_t>(std::lround(value)); }

} // namespace

bool BasketLineEditor::priceEditable() const {
    return m_context.session.FMusteriTipi == 1 || m_context.session.FMusteriTipi == 2;
}

void BasketLineEditor::chooseFromStockList(const DataTable &stock, std::size_t row) {
    if (row >= stock.rowCount())
        return;
    const auto stockNumber = static_cast<std::int64_t>(cellNumber(stock, row, "STOK_STOKNO"));
    if (!m_basket.open() && !m_basket.reload())
        return;
    if (const auto line = m_basket.lineOf(stockNumber))
        changeLine(*line);
    else
        addFromStockList(stock, row);
}

void BasketLineEditor::addFromStockList(const DataTable &stock, std::size_t row) {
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
    if (cellNumber(stock, row, "K") > 0) {
        dialog.priceCaption->setText(QStringLiteral("Kampanyalı Fiyat:"));
        dialog.discountCaption->setText(QStringLiteral("Kampanyalı ") + cellText(stock, row, "INDIRIMYAZI"));
    } else {
        // The server's discount text starts with its own "%".
        dialog.discountCaption->setText(QStringLiteral("İndirim: ") + cellText(stock, row, "INDIRIMYAZI"));
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    sendNewLine(stock, row, dialog.quantity->value(), dialog.unitPrice->value());
}

void BasketLineEditor::changeLine(std::size_t row) {
    if (!m_basket.open())
        return;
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
    const double unitPriceWithVat =
        roundToCents(cellNumber(t, row, "NETBIRIMFIYAT") * (dialog.vatRate / 100.0 + 1.0));
    dialog.priceWithVatBox->setValue(unitPriceWithVat);
    dialog.discountAmountBox->setValue(cellNumber(t, row, "INDIRIMTUTAR"));
    dialog.quantity->setValue(whole(cellNumber(t, row, "MIKTAR")));
    if (dialog.exec() == QDialog::Accepted)
        sendChangedLine(t, row, dialog.quantity->value(), dialog.unitPrice->value());
}

void BasketLineEditor::sendNewLine(const DataTable &source, std::size_t row, double quantity,
                                   double price) {
    const TSonucBilgisi &session = m_context.session;
    const auto answer = m_context.calls.onMain([&](TServerMethods1Client &client) {
        return client.SepetEkle2(
            session, session.FCARINO, whole(cellNumber(source, row, "STOK_STOKNO")),
            cellText(source, row, "BARKOD").toStdString(), cellText(source, row, "ADI").toStdString(),
            quantity, whole(cellNumber(source, row, "KDV")), price, cellNumber(source, row, "IND1"),
            session.FSirano, whole(cellNumber(source, row, "K")), cellNumber(source, row, "IND2"),
            cellNumber(source, row, "IND3"), cellNumber(source, row, "IND4"));
    });
    if (!answer)
        return;
    if (*answer == 1) {
        m_basket.reload();
        return;
    }
    // The server refused the line: say so rather than close as if it were added.
    showMessage(QStringLiteral("Parça sepete eklenemedi !"), MessageKind::Error, MessageButton::Ok,
                MessageFocus::Ok, m_owner);
}

void BasketLineEditor::sendChangedLine(const DataTable &t, std::size_t row, double quantity,
                                       double price) {
    const TSonucBilgisi &session = m_context.session;
    m_context.calls.onMain([&](TServerMethods1Client &client) {
        client.SepetGuncelle2(session, session.FCARINO, 0, cellText(t, row, "BARKOD").toStdString(),
                              cellText(t, row, "STOKADI").toStdString(), quantity,
                              whole(cellNumber(t, row, "KDV")), price,
                              cellNumber(t, row, "INDIRIMORANI1"), session.FSirano,
                              whole(cellNumber(t, row, "SIRANO")), cellNumber(t, row, "INDIRIMORANI2"),
                              cellNumber(t, row, "INDIRIMORANI3"), cellNumber(t, row, "INDIRIMORANI4"));
    });
    // The basket is reloaded whatever the server answered.
    m_basket.reload();
}

} // namespace varnel
