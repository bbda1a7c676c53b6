#pragma once

#include "server/datatable.h"

namespace varnel {

// The totals box of the basket: money of the lines marked for ordering.
struct SepetToplami {
    double toplam = 0;  // Σ TUTAR
    double indirim = 0; // Σ INDIRIMTUTAR
    double ara = 0;     // toplam − indirim
    double vergi = 0;   // Σ VERGITUTARI
    double genel = 0;   // ara + vergi

    // The discount and tax rows are shown only above one lira.
    bool indirimGoster() const { return indirim > 1; }
    bool vergiGoster() const { return vergi > 1; }
};

// Sums the lines whose SEC is 1 in table order, rounding each running sum to the kuruş after
// every line as the server does, so the box shows what the order will carry.
SepetToplami SepetToplamHesapla(const DataTable &sepet);

} // namespace varnel
