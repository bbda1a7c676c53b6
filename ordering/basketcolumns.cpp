/*
 * Describes the basket grid, one entry per column in grid order. Each entry gives the field name,
 * the caption, the width weight, whether the column is shown at first, whether it is offered, how
 * a cell is drawn and, optionally, whether it is centred.
 */
#include "basketcolumns.h"

namespace varnel {

// Only INDIRIMYAZI sets the trailing centred flag. SEC is the only check box and DURUM the only
// status icon. SIRANO, CARINO and STOKNO have weight 0 and are neither shown nor offered, yet
// Basket still reads SIRANO and STOKNO by name from the table. INDIRIMORANI4 also has weight 0 but
// stays offered. Entries whose caption is empty carry no header text of their own.
GridColumns basketColumns() {
    using D = ColumnDisplay;
    // field, caption, weight, shown, offered, display, centred
    return {
        {"SEC", "Seç", 1, true, false, D::CheckBox}, // never hidden
        {"VERILISTARIHI", "Sipariş Tarihi", 1, true, true, D::Text},
        {"SIRANO", "", 0, false, false, D::Number},
        {"SIPARISNO", "Sipariş No", 0, false, true, D::Text},
        {"CARINO", "", 0, false, false, D::Number},
        {"TARIH", "Tarih", 1, false, true, D::Text},
        {"AKTAR", "", 0, false, false, D::Text},
        {"STOKNO", "", 0, false, false, D::Number},
        {"BARKOD", "Barkod", 2, true, true, D::Text},
        {"FINISHKOD", "FinishKod", 2, true, true, D::Text},
        {"OEMNO", "OEMNo", 2, true, true, D::Text},
        {"STOKADI", "Stok Açıklama", 3, true, true, D::Text},
        {"MIKTAR", "Miktar", 1, true, true, D::Number},
        {"BIRIMFIYAT", "Birim Fiyat", 1, true, true, D::Number},
        {"TUTAR", "Tutar", 1, true, true, D::Number},
        {"INDIRIMYAZI", "İndirim Oran", 2, true, true, D::Text, true},
        {"INDIRIMORANI1", "İndirim Oranı %", 1, false, false, D::Number},
        {"INDIRIMORANI2", "", 1, false, false, D::Number},
        {"INDIRIMORANI3", "", 1, false, false, D::Number},
        {"INDIRIMTUTAR", "İndirim Tutar", 1, false, false, D::Number},
        {"NETBIRIMFIYAT", "Net Fiyat", 1, true, true, D::Number},
        {"KDV", "", 1, false, true, D::Number},
        {"VERGITUTARI", "Vergi Tutarı", 1, true, true, D::Number},
        {"NETTUTAR", "Net Tutar", 1, true, true, D::Number},
        {"KUR", "Kur", 1, false, true, D::Text},
        {"KURTL", "", 1, false, false, D::Number},
        {"VERENIDNO", "", 1, false, false, D::Number},
        {"SAAT", "Saat", 1, false, true, D::Text},
        {"TESLIMID", "", 1, false, false, D::Number},
        {"KARGOID", "", 1, false, false, D::Number},
        {"ACIKLAMA", "Açıklama", 1, false, true, D::Text},
        {"IDNO", "", 1, false, false, D::Number},
        {"VERENSIRANO", "", 1, false, false, D::Number},
        {"VEREN", "Veren", 1, true, true, D::Text},
        {"CARIKOD", "Cari Kod", 1, false, false, D::Text},
        {"CARIADI", "Cari Adı", 1, false, false, D::Text},
        {"OEM1", "", 1, false, true, D::Text},
        {"OEM2", "", 1, false, true, D::Text},
        {"OEM3", "", 1, false, true, D::Text},
        {"OEM4", "", 1, false, true, D::Text},
        {"STOK_STOKNO", "", 1, false, false, D::Number},
        {"URETICIKODU", "", 1, false, false, D::Text},
        {"DIGERADI", "", 1, false, true, D::Text},
        {"DPKOD", "", 1, false, true, D::Text},
        {"MARKA", "Marka", 1, false, true, D::Text},
        {"MODEL", "Model", 1, false, true, D::Text},
        {"ANAGRUP", "Ana Grup", 1, false, true, D::Text},
        {"OZELKOD", "Özel Kod", 1, false, true, D::Text},
        {"PKOD", "", 1, false, true, D::Text},
        {"DURUM", "Durum", 1, true, true, D::StatusIcon},
        {"KALAN", "Kalan", 1, false, false, D::Number},
        {"INDIRIMORANI4", "", 0, false, true, D::Number},
    };
}

} // namespace varnel
