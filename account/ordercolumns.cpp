/*
 * Defines the column sets of the account pages' order grids. previousOrderColumns is a fixed list;
 * the others form a chain: orderLineColumns edits the basket's columns, balanceColumns edits
 * orderLineColumns and movementColumns edits balanceColumns. A change higher in the chain
 * therefore reaches every set below it. The edit helpers find columns by field name and expect
 * that name to be present.
 */
#include "ordercolumns.h"

#include "ordering/basketcolumns.h"
#include "widgets/datagrid.h"

namespace varnel {

namespace {

using D = ColumnDisplay;

// Linear search by field name; gives -1 when the field is absent.
qsizetype indexOf(const GridColumns &columns, const QString &field) {
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].field == field)
            return i;
    return -1;
}

GridColumn &at(GridColumns &columns, const QString &field) {
    // The field must be present: the index from indexOf is used directly.
    return columns[indexOf(columns, field)];
}

void remove(GridColumns &columns, const QString &field) { columns.removeAt(indexOf(columns, field)); }

// Puts `column` right after the column of `after`.
void insertAfter(GridColumns &columns, const QString &after, const GridColumn &column) {
    // Inserts at the anchor's index plus one; an absent anchor gives -1 + 1 = 0, which inserts at
    // the front.
    columns.insert(indexOf(columns, after) + 1, column);
}

void moveAfter(GridColumns &columns, const QString &field, const QString &after) {
    // The column is copied before removal, since a reference from at would no longer point at it
    // after removeAt.
    const GridColumn column = at(columns, field);
    remove(columns, field);
    insertAfter(columns, after, column);
}

} // namespace

GridColumns previousOrderColumns() {
    // field, caption, weight, shown, offered, display
    return {
        {"CARINO", "", 1, false, false, D::Number},
        {"IDNO", "Sipariş No", 1, true, true, D::Number},
        {"TARIH", "Tarih", 1, true, true, D::Text},
        {"KUR", "Kur", 1, false, false, D::Text},
        {"KURTL", "Kur TL", 1, false, false, D::Number},
        {"VERENIDNO", "", 1, false, false, D::Number},
        {"KARGO", "Kargo Türü", 1, true, true, D::Text},
        {"TESLIM", "Teslim", 1, true, true, D::Text},
        {"VEREN", "Veren", 1, true, true, D::Text},
        {"CARIKOD", "Cari Kod", 1, false, true, D::Text},
        {"CARIADI", "Cari Adı", 1, false, true, D::Text},
        {"VERGI", "Vergi Tutarı", 1, true, true, D::Number},
        {"NETTUTAR", "Net Tutar", 1, true, true, D::Number},
        {"TUTAR", "Tutar", 1, true, true, D::Number},
        {"DURUM", "Durum", 1, true, true, D::Text},
        {"KARGOADI", "Kargo Adı", 1, true, true, D::Text},
        {"VERENINNOTU", "Verenin Notu", 1, true, true, D::Text},
        {"ALANNOTU", "Alanın Notu", 1, true, true, D::Text},
    };
}

GridColumns orderLineColumns() {
    GridColumns c = basketColumns();
    // The basket's mark, status and remaining columns are dropped; KALAN is added back further
    // down with its own caption and place.
    remove(c, "SEC");
    remove(c, "DURUM");
    remove(c, "KALAN");
    at(c, "INDIRIMYAZI").caption = QStringLiteral("İn.Oranı%");
    at(c, "INDIRIMORANI1").caption = QStringLiteral("İn.Oranı%");
    // Puts rate 4 right after rate 3 before all four rates are hidden but kept offered.
    moveAfter(c, "INDIRIMORANI4", "INDIRIMORANI3");
    at(c, "INDIRIMORANI4").weight = 1;
    for (const char *rate : {"INDIRIMORANI1", "INDIRIMORANI2", "INDIRIMORANI3", "INDIRIMORANI4"}) {
        at(c, rate).shown = false;
        at(c, rate).offered = true;
    }
    at(c, "KDV").shown = true;
    // Each insert anchors on the one before it, so after PKOD the order becomes TESLIM, KARGO,
    // TESLIMEDILEN, KALAN.
    insertAfter(c, "PKOD", {"TESLIM", "", 0, false, false, D::Text});
    insertAfter(c, "TESLIM", {"KARGO", "", 0, false, false, D::Text});
    insertAfter(c, "KARGO", {"TESLIMEDILEN", "Teslim Edilen", 1, true, true, D::Number});
    insertAfter(c, "TESLIMEDILEN", {"KALAN", "Kalan Bakiye", 1, true, true, D::Number});
    return c;
}

GridColumns balanceColumns() {
    GridColumns c = orderLineColumns();
    at(c, "SIPARISNO").offered = false;
    // The customer number column is dropped only from the balance set and the sets built from it.
    remove(c, "CARINO");
    insertAfter(c, "BIRIMFIYAT", {"ILKFIYAT", "İlk Fiyat", 1, false, false, D::Number});
    // Puts OEM3 right after OEM1.
    moveAfter(c, "OEM3", "OEM1");
    // The order number is there already (hidden); the lines need no second copy of it.
    insertAfter(c, "KALAN", {"STOKHAR_NO", "", 0, false, false, D::Number});
    // Chains after KALAN: STOKHAR_NO, ELDEKI, DURUM with a status icon, ALINANSIPARIS,
    // VERILENSIPARIS; DURUM was removed in orderLineColumns, so it does not appear twice.
    insertAfter(c, "STOKHAR_NO", {"ELDEKI", "Eldeki", 1, false, false, D::Text});
    insertAfter(c, "ELDEKI", {"DURUM", "Durum", 1, true, true, D::StatusIcon});
    insertAfter(c, "DURUM", {"ALINANSIPARIS", "", 1, false, false, D::Number});
    insertAfter(c, "ALINANSIPARIS", {"VERILENSIPARIS", "", 1, false, false, D::Number});
    return c;
}

GridColumns movementColumns() {
    GridColumns c = balanceColumns();
    // Drops the discount text and the fourth rate, then shows rate 1 and takes rates 2 and 3 out
    // of the offered columns; they were already hidden.
    remove(c, "INDIRIMYAZI");
    remove(c, "INDIRIMORANI4");
    at(c, "INDIRIMORANI1").shown = true;
    for (const char *rate : {"INDIRIMORANI2", "INDIRIMORANI3"})
        at(c, rate).offered = false;
    return c;
}

void addOrderLineFooter(DataGrid &grid) {
    // A count under the delivery date column and sums under the quantity and the balance left.
    grid.setFooterSummary(QStringLiteral("VERILISTARIHI"), DataGrid::Summary::Count);
    grid.setFooterSummary(QStringLiteral("MIKTAR"), DataGrid::Summary::Sum);
    grid.setFooterSummary(QStringLiteral("KALAN"), DataGrid::Summary::Sum);
}

} // namespace varnel
