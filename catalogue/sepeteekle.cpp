/*
 * Adds a stock list row to the basket, or edits the basket line that already holds that item,
 * through the Tstokayarinti dialog. stokListesindenSec makes sure the basket is loaded and then
 * picks a path: SepetSatirDegistir when lineOf finds the stock number, and StokListesindenEkle
 * otherwise. Each path fills the dialog from a table row and runs it modally. On acceptance it
 * sends SepetEkle2 or SepetGuncelle2 over m_bagc, which BaglantiAc opens and which is closed after
 * the call. A successful add, or any update, is followed by SepetGetir, so m_sepet shows what the
 * server now holds.
 */
#include "sepeteekle.h"

#include "stokayrinti.h"

#include "app/async.h"
#include "app/core/formats.h"
#include "app/mesajgoster.h"
#include "app/sepet.h"
#include "server/servermethods1client.h"
#include "widgets/amountbox.h"

#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace varnel {

namespace {

// Column readers that tolerate a missing column or a null cell, as the grids do.
double number(const DataTable &t, std::size_t row, const char *field) {
    // A missing column or a null cell reads as 0, so a row without "K" counts as having no
    // campaign.
    const auto c = t.columnIndex(field);
    return c && !t.isNull(row, *c) ? t.number(row, *c) : 0.0;
}

QString text(const DataTable &t, std::size_t row, const char *field) {
    const auto c = t.columnIndex(field);
    if (!c || t.isNull(row, *c))
        return QString();
    // Only string columns come back as text; a number column is written out by QString::number, so
    // 1234 gives "1234".
    if (t.column(*c).type == ColumnType::String)
        return QString::fromStdString(t.text(row, *c));
    return QString::number(t.number(row, *c));
}

// Rounds half away from zero before narrowing, so 2.5 gives 3 and 2.4 gives 2.
std::int32_t whole(double value) { return static_cast<std::int32_t>(std::lround(value)); }

} // namespace

// Only customer types 1 and 2 may change the unit price; any other value leaves it read-only in
// the dialog.
bool SepeteEkle::priceEditable() const {
    return m_sbilgi.FMusteriTipi == 1 || m_sbilgi.FMusteriTipi == 2;
}

void SepeteEkle::stokListesindenSec(const DataTable &stok, std::size_t row) {
    if (row >= stok.rowCount())
        return;
    const auto stokno = static_cast<std::int64_t>(number(stok, row, "STOK_STOKNO"));
    // lineOf can only find an existing line in a loaded basket, so the basket is fetched first; if
    // that fetch fails, no dialog opens.
    if (!m_sepet.open() && !m_sepet.SepetGetir(m_bagc, m_sbilgi))
        return;
    // An item already in the basket is edited in place rather than added as a second line.
    if (const auto line = m_sepet.lineOf(stokno))
        SepetSatirDegistir(*line);
    else
        StokListesindenEkle(stok, row);
}

void SepeteEkle::StokListesindenEkle(const DataTable &stok, std::size_t row) {
    Tstokayarinti dialog(m_owner);
    dialog.kdvoran = number(stok, row, "KDV");
    dialog.setItem(text(stok, row, "BARKOD"), text(stok, row, "ADI"), text(stok, row, "FINISHKOD"),
                   text(stok, row, "MARKA"), text(stok, row, "MODEL"));
    dialog._stokno = whole(number(stok, row, "STOK_STOKNO"));
    dialog.birimfiyat->setEditable(priceEditable());
    dialog.birimfiyat->setValue(number(stok, row, "FIYAT"));
    dialog.kdvdahiltutar->setValue(number(stok, row, "KDVDAHIL"));
    dialog.ind = {number(stok, row, "IND1"), number(stok, row, "IND2"), number(stok, row, "IND3"),
                  number(stok, row, "IND4")};
    dialog.indtutar->setValue(number(stok, row, "NETFIYAT"));
    dialog.kdvlifiyat = number(stok, row, "KDVDAHIL");
    // K above 0 marks a campaign row: the price caption and the discount text then say so.
    if (number(stok, row, "K") > 0) {
        dialog.Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
        dialog.indirimoran->setText(QStringLiteral("Kampanyalı ") + text(stok, row, "INDIRIMYAZI"));
    } else {
        dialog.indirimoran->setText(QStringLiteral("İndirim: %") + text(stok, row, "INDIRIMYAZI"));
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only the quantity and the unit price come from the dialog; SepetSatiriEkle reads every other
    // field again from the same stock row.
    SepetSatiriEkle(stok, row, dialog.adet->value(), dialog.birimfiyat->value());
}

void SepeteEkle::SepetSatirDegistir(std::size_t row) {
    if (!m_sepet.open())
        return;
    const std::shared_ptr<const DataTable> sepet = m_sepet.table(); // kept while the dialog runs
    const DataTable &t = *sepet;
    Tstokayarinti dialog(m_owner);
    dialog._stokno = whole(number(t, row, "STOKNO"));
    dialog.setItem(text(t, row, "BARKOD"), text(t, row, "STOKADI"), text(t, row, "FINISHKOD"),
                   text(t, row, "MARKA"), text(t, row, "MODEL"));
    dialog.kdvoran = number(t, row, "KDV");
    dialog.ind = {number(t, row, "INDIRIMORANI1"), number(t, row, "INDIRIMORANI2"),
                  number(t, row, "INDIRIMORANI3"), number(t, row, "INDIRIMORANI4")};
    dialog.indirimoran->setText(QStringLiteral("İndirim: %") + text(t, row, "INDIRIMYAZI"));
    dialog.birimfiyat->setEditable(priceEditable());
    dialog.birimfiyat->setValue(number(t, row, "BIRIMFIYAT"));
    // The VAT-inclusive price is worked out from the net unit price, for example NETBIRIMFIYAT 100
    // with KDV 20 gives 100 × 1.2 = 120, passed through Yuvarla.
    const double kdvDahil =
        Yuvarla(number(t, row, "NETBIRIMFIYAT") * (dialog.kdvoran / 100.0 + 1.0));
    dialog.kdvdahiltutar->setValue(kdvDahil);
    dialog.indtutar->setValue(number(t, row, "INDIRIMTUTAR"));
    dialog.kdvlifiyat = kdvDahil;
    // The basket's MIKTAR may be fractional; the spin box takes it rounded by whole.
    dialog.adet->setValue(whole(number(t, row, "MIKTAR")));
    if (dialog.exec() == QDialog::Accepted)
        SepetSatiriGuncelle(t, row, dialog.adet->value(), dialog.birimfiyat->value());
}

void SepeteEkle::SepetSatiriEkle(const DataTable &source, std::size_t row, double miktar,
                                 double fiyat) {
    // Without a connection nothing is sent and the basket is not fetched again.
    if (!BaglantiAc(m_bagc, 1))
        return;
    std::int32_t answer = 0;
    try {
        TServerMethods1Client client(m_bagc);
        // The stock row supplies the stock number, barcode, name, VAT, the four discount rates and
        // the campaign flag K, in the order SepetEkle2 takes them.
        answer = client.SepetEkle2(
            m_sbilgi, m_sbilgi.FCARINO, whole(number(source, row, "STOK_STOKNO")),
            text(source, row, "BARKOD").toStdString(), text(source, row, "ADI").toStdString(),
            miktar, whole(number(source, row, "KDV")), fiyat, number(source, row, "IND1"),
            m_sbilgi.FSirano, whole(number(source, row, "K")), number(source, row, "IND2"),
            number(source, row, "IND3"), number(source, row, "IND4"));
    } catch (...) {
        m_bagc.close();
        // Any exception closes the connection first and leaves the basket unreloaded.
        return showGeneralError(std::current_exception());
    }
    m_bagc.close();
    // 1 is the only answer taken as success.
    if (answer == 1) {
        m_sepet.SepetGetir(m_bagc, m_sbilgi);
        return;
    }
    // The server refused the line: say so rather than close as if it were added.
    MesajGoster(QStringLiteral("Parça sepete eklenemedi !"), MesajTuru::Hata, Dugme::Tamam,
                Odak::Tamam, m_owner);
}

void SepeteEkle::SepetSatiriGuncelle(const DataTable &t, std::size_t row, double miktar,
                                     double fiyat) {
    if (BaglantiAc(m_bagc, 1)) {
        try {
            TServerMethods1Client client(m_bagc);
            // The line is named by the basket row's SIRANO, and the stock number goes as 0.
            client.SepetGuncelle2(m_sbilgi, m_sbilgi.FCARINO, 0, text(t, row, "BARKOD").toStdString(),
                                  text(t, row, "STOKADI").toStdString(), miktar,
                                  whole(number(t, row, "KDV")), fiyat,
                                  number(t, row, "INDIRIMORANI1"), m_sbilgi.FSirano,
                                  whole(number(t, row, "SIRANO")), number(t, row, "INDIRIMORANI2"),
                                  number(t, row, "INDIRIMORANI3"), number(t, row, "INDIRIMORANI4"));
        } catch (...) {
            m_bagc.close();
            showGeneralError(std::current_exception());
        }
        m_bagc.close();
    }
    // The basket is reloaded whatever the server answered.
    m_sepet.SepetGetir(m_bagc, m_sbilgi);
}

} // namespace varnel
