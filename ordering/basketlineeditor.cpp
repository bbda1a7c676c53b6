#include "basketlineeditor.h"

#include "catalogue/stockdetaildialog.h"
#include "core/tablecells.h"

#include "shell/async.h"
#include "core/formats.h"
#include "shell/messagedialog.h"
#include "ordering/basket.h"
#include "server/servermethods1client.h"
#include "widgets/amountbox.h"

#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace varnel {

namespace {

std::int32_t whole(double value) { return static_cast<std::int32_t>(std::lround(value)); }

} // namespace

bool SepeteEkle::priceEditable() const {
    return m_sbilgi.FMusteriTipi == 1 || m_sbilgi.FMusteriTipi == 2;
}

void SepeteEkle::stokListesindenSec(const DataTable &stok, std::size_t row) {
    if (row >= stok.rowCount())
        return;
    const auto stokno = static_cast<std::int64_t>(cellNumber(stok, row, "STOK_STOKNO"));
    if (!m_sepet.open() && !m_sepet.SepetGetir(m_bagc, m_sbilgi))
        return;
    if (const auto line = m_sepet.lineOf(stokno))
        SepetSatirDegistir(*line);
    else
        StokListesindenEkle(stok, row);
}

void SepeteEkle::StokListesindenEkle(const DataTable &stok, std::size_t row) {
    Tstokayarinti dialog(m_owner);
    dialog.kdvoran = cellNumber(stok, row, "KDV");
    dialog.setItem(cellText(stok, row, "BARKOD"), cellText(stok, row, "ADI"), cellText(stok, row, "FINISHKOD"),
                   cellText(stok, row, "MARKA"), cellText(stok, row, "MODEL"));
    dialog._stokno = whole(cellNumber(stok, row, "STOK_STOKNO"));
    dialog.birimfiyat->setEditable(priceEditable());
    dialog.birimfiyat->setValue(cellNumber(stok, row, "FIYAT"));
    dialog.kdvdahiltutar->setValue(cellNumber(stok, row, "KDVDAHIL"));
    dialog.ind = {cellNumber(stok, row, "IND1"), cellNumber(stok, row, "IND2"), cellNumber(stok, row, "IND3"),
                  cellNumber(stok, row, "IND4")};
    dialog.indtutar->setValue(cellNumber(stok, row, "NETFIYAT"));
    dialog.kdvlifiyat = cellNumber(stok, row, "KDVDAHIL");
    if (cellNumber(stok, row, "K") > 0) {
        dialog.Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
        dialog.indirimoran->setText(QStringLiteral("Kampanyalı ") + cellText(stok, row, "INDIRIMYAZI"));
    } else {
        dialog.indirimoran->setText(QStringLiteral("İndirim: %") + cellText(stok, row, "INDIRIMYAZI"));
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    SepetSatiriEkle(stok, row, dialog.adet->value(), dialog.birimfiyat->value());
}

void SepeteEkle::SepetSatirDegistir(std::size_t row) {
    if (!m_sepet.open())
        return;
    const std::shared_ptr<const DataTable> sepet = m_sepet.table(); // kept while the dialog runs
    const DataTable &t = *sepet;
    Tstokayarinti dialog(m_owner);
    dialog._stokno = whole(cellNumber(t, row, "STOKNO"));
    dialog.setItem(cellText(t, row, "BARKOD"), cellText(t, row, "STOKADI"), cellText(t, row, "FINISHKOD"),
                   cellText(t, row, "MARKA"), cellText(t, row, "MODEL"));
    dialog.kdvoran = cellNumber(t, row, "KDV");
    dialog.ind = {cellNumber(t, row, "INDIRIMORANI1"), cellNumber(t, row, "INDIRIMORANI2"),
                  cellNumber(t, row, "INDIRIMORANI3"), cellNumber(t, row, "INDIRIMORANI4")};
    dialog.indirimoran->setText(QStringLiteral("İndirim: %") + cellText(t, row, "INDIRIMYAZI"));
    dialog.birimfiyat->setEditable(priceEditable());
    dialog.birimfiyat->setValue(cellNumber(t, row, "BIRIMFIYAT"));
    const double kdvDahil =
        Yuvarla(cellNumber(t, row, "NETBIRIMFIYAT") * (dialog.kdvoran / 100.0 + 1.0));
    dialog.kdvdahiltutar->setValue(kdvDahil);
    dialog.indtutar->setValue(cellNumber(t, row, "INDIRIMTUTAR"));
    dialog.kdvlifiyat = kdvDahil;
    dialog.adet->setValue(whole(cellNumber(t, row, "MIKTAR")));
    if (dialog.exec() == QDialog::Accepted)
        SepetSatiriGuncelle(t, row, dialog.adet->value(), dialog.birimfiyat->value());
}

void SepeteEkle::SepetSatiriEkle(const DataTable &source, std::size_t row, double miktar,
                                 double fiyat) {
    if (!BaglantiAc(m_bagc, 1))
        return;
    std::int32_t answer = 0;
    try {
        TServerMethods1Client client(m_bagc);
        answer = client.SepetEkle2(
            m_sbilgi, m_sbilgi.FCARINO, whole(cellNumber(source, row, "STOK_STOKNO")),
            cellText(source, row, "BARKOD").toStdString(), cellText(source, row, "ADI").toStdString(),
            miktar, whole(cellNumber(source, row, "KDV")), fiyat, cellNumber(source, row, "IND1"),
            m_sbilgi.FSirano, whole(cellNumber(source, row, "K")), cellNumber(source, row, "IND2"),
            cellNumber(source, row, "IND3"), cellNumber(source, row, "IND4"));
    } catch (...) {
        m_bagc.close();
        return showGeneralError(std::current_exception());
    }
    m_bagc.close();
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
            client.SepetGuncelle2(m_sbilgi, m_sbilgi.FCARINO, 0, cellText(t, row, "BARKOD").toStdString(),
                                  cellText(t, row, "STOKADI").toStdString(), miktar,
                                  whole(cellNumber(t, row, "KDV")), fiyat,
                                  cellNumber(t, row, "INDIRIMORANI1"), m_sbilgi.FSirano,
                                  whole(cellNumber(t, row, "SIRANO")), cellNumber(t, row, "INDIRIMORANI2"),
                                  cellNumber(t, row, "INDIRIMORANI3"), cellNumber(t, row, "INDIRIMORANI4"));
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
