#include "linefigures.h"

#include "core/formats.h"

namespace varnel {

SatirHesabi Hesapla(double birimFiyat, int adet, const std::array<double, 4> &oranlar,
                    double kdvOrani) {
    // Extended precision until a figure is rounded, so that chained rates lose nothing.
    const long double brut = static_cast<long double>(birimFiyat) * adet;
    long double kalan = brut;
    for (double oran : oranlar)
        if (oran > 0)
            kalan -= kalan * oran / 100.0L;
    SatirHesabi s;
    s.indirimTutari = static_cast<double>(brut - kalan);
    s.netToplam = Yuvarla(static_cast<double>(kalan));
    s.netBirimFiyat = adet == 0 ? 0.0 : Yuvarla(s.netToplam / adet);
    s.kdvDahil = Yuvarla(static_cast<double>(s.netBirimFiyat * (kdvOrani / 100.0L + 1.0L)));
    s.tutar = Yuvarla(s.kdvDahil * adet);
    return s;
}

} // namespace varnel
