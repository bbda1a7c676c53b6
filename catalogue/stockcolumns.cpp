/*
 * Builds the stock list's column set in display order. Each entry gives the answer field, its
 * caption, a relative width weight, whether it starts shown, whether it is offered, and how its
 * cell is drawn. Entries with an empty caption that are neither shown nor offered, such as
 * STOK_STOKNO, KALAN and PKOD, keep values the page reads without putting them in front of the
 * user. The last entry has no field: it is the price block, which the stock list page paints
 * itself.
 */
#include "stockcolumns.h"

namespace varnel {

// The order here is the order on screen. Weights are relative, so ADI at 3 gets three times the
// share of DURUM at 1. FIYAT and LISTEFIYAT1 carry the same caption, and only INDIRIMYAZI sets the
// extra trailing flag.
GridColumns stockListColumns() {
    using D = ColumnDisplay;
    // field, caption, weight, shown, offered, display
    return {
        {"DURUM", "Durum", 1, true, true, D::StatusIcon},
        {"OEM1", "Oem1", 2, false, true, D::Text},
        {"OEM2", "Oem2", 2, false, true, D::Text},
        {"OEM3", "Oem3", 2, false, true, D::Text},
        {"BARKOD", "Barkod", 2, true, true, D::Text},
        {"ADI", "Açıklama", 3, true, true, D::Text},
        {"OEM4", "Oem4", 2, false, true, D::Text},
        {"STOK_STOKNO", "", 1, false, false, D::Number},
        {"FINISHKOD", "Finish Kod", 2, true, true, D::Text},
        {"URETICIKODU", "Üretici Kod", 2, false, true, D::Text},
        {"RESIM", "Resim", 1, true, true, D::PictureIcon},
        {"BARKOD_BARKODNO", "", 1, false, false, D::Text},
        {"DIGERADI", "Diğer Adı", 3, false, true, D::Text},
        {"DPKOD", "", 2, false, false, D::Text},
        {"OEMNO", "Oem No", 2, false, true, D::Text},
        {"BIRIM", "Birim", 1, false, true, D::Text},
        {"MARKA", "Marka", 2, true, true, D::Text},
        {"MODEL", "Model", 2, true, true, D::Text},
        {"ANAGRUP", "Ana Grup", 2, false, true, D::Text},
        {"OZELKOD", "Özel Kod", 2, false, true, D::Text},
        {"KALAN", "", 1, false, false, D::Number},
        {"PKOD", "", 1, false, false, D::Text},
        {"KDV", "", 1, false, true, D::Number},
        {"ALINANSIPARIS", "", 1, false, false, D::Number},
        {"VERILENSIPARIS", "", 1, false, false, D::Number},
        {"LISTEFIYAT1", "Liste Fiyatı", 2, false, true, D::Number},
        {"KAMPFIYAT", "Kampanyalı Fiyat", 2, false, true, D::Number},
        {"FIYAT", "Liste Fiyatı", 2, false, true, D::Number},
        {"Y", "Yeni", 1, true, true, D::NewIcon},
        {"K", "Kampanyalı", 1, true, true, D::CampaignIcon},
        {"INDIRIMYAZI", "İndirim Oran", 2, true, true, D::Text, true},
        {"NETFIYAT", "Net Fiyatı", 2, false, true, D::Number},
        {"KDVDAHIL", "KDV Dahil Fiyat", 3, false, true, D::Number},
        {"", "Fiyat Bilgisi", 2, true, true, D::PriceBlock},
    };
}

} // namespace varnel
