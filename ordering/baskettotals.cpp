#include "baskettotals.h"

#include "core/formats.h"
#include "core/tablecells.h"

namespace varnel {

SepetToplami SepetToplamHesapla(const DataTable &sepet) {
    SepetToplami t;
    const auto sec = sepet.columnIndex("SEC");
    if (!sec)
        return t;
    for (std::size_t row = 0; row < sepet.rowCount(); ++row) {
        if (sepet.isNull(row, *sec) || sepet.integer(row, *sec) != 1)
            continue;
        t.toplam = Yuvarla(t.toplam + cellNumber(sepet, row, "TUTAR"));
        t.indirim = Yuvarla(t.indirim + cellNumber(sepet, row, "INDIRIMTUTAR"));
        t.vergi = Yuvarla(t.vergi + cellNumber(sepet, row, "VERGITUTARI"));
    }
    t.ara = Yuvarla(t.toplam - t.indirim);
    t.genel = Yuvarla(t.ara + t.vergi);
    return t;
}

} // namespace varnel
