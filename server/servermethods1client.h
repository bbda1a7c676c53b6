/*
 * Turns each server method into a C++ call on one ServerConnection held by reference. Every body
 * passes call::method the connection, the method name as a string literal and the declared result
 * type, then the arguments in order. Reference parameters that receive values are wrapped in
 * out(), and optional object arguments are moved in. The client keeps no state apart from the
 * connection reference, so calls reach the connection in the order they are made, and the
 * connection must outlive the client.
 */
#pragma once

// One operation per method of the server class, named like the method, parameters in
// declaration order; out parameters are written back through their references. Object
// arguments are passed by value: the call consumes its copy, the caller's object stays as it
// was. Each body only forwards to call::method, which checks it against the method table at
// compile time.

#include "methodcall.h"
#include "transferobjects.h"

namespace varnel {

class TServerMethods1Client {
public:
    // Only the reference is stored. explicit keeps a bare ServerConnection from silently becoming
    // a client where a TServerMethods1Client is expected.
    explicit TServerMethods1Client(ServerConnection &connection) : m_connection(connection) {}

    // The connection the calls go out on, e.g. to give the next call header fields of its own.
    ServerConnection &connection() { return m_connection; }

    // clang-format off
    DataTable StokAraGetir(const std::string &kod, std::optional<TSonucBilgisi> bilgi) {
        // std::move hands the parameter's own copy on as an rvalue, while kod is forwarded as the
        // caller's const reference.
        return call::method<"StokAraGetir", DataTable>(m_connection, kod, std::move(bilgi));
    }
    // Unlike its neighbours it takes no TSonucBilgisi; the two strings and satici are sent in
    // declaration order.
    DataTable StokAra(const std::string &kod, const std::string &carino, std::int32_t satici) {
        return call::method<"StokAra", DataTable>(m_connection, kod, carino, satici);
    }
    // StokAraPilvo through Kelvadan share StokAraGetir's parameter list and result type; only the
    // name literal selects which server method runs.
    DataTable StokAraPilvo(const std::string &kod, std::optional<TSonucBilgisi> bilgi) {
        return call::method<"StokAraPilvo", DataTable>(m_connection, kod, std::move(bilgi));
    }
    DataTable StokAraVelunda(const std::string &kod, std::optional<TSonucBilgisi> bilgi) {
        return call::method<"StokAraVelunda", DataTable>(m_connection, kod, std::move(bilgi));
    }
    DataTable StokAraVelunda2(const std::string &kod, std::optional<TSonucBilgisi> bilgi) {
        return call::method<"StokAraVelunda2", DataTable>(m_connection, kod, std::move(bilgi));
    }
    DataTable StokAraMarsi(const std::string &kod, std::optional<TSonucBilgisi> bilgi) {
        return call::method<"StokAraMarsi", DataTable>(m_connection, kod, std::move(bilgi));
    }
    DataTable Kelvadan(const std::string &kod, std::optional<TSonucBilgisi> bilgi) {
        return call::method<"Kelvadan", DataTable>(m_connection, kod, std::move(bilgi));
    }
    // Takes a single string argument and no TSonucBilgisi.
    DataTable MarsideAra(const std::string &s) {
        return call::method<"MarsideAra", DataTable>(m_connection, s);
    }
    // The result is a std::optional<TMobilStoklar>, so callers must test it before dereferencing.
    std::optional<TMobilStoklar> MobilStokara(const std::string &kod, std::optional<TSonucBilgisi> bilgi, std::int32_t neresi, std::int32_t nekadar) {
        return call::method<"MobilStokara", std::optional<TMobilStoklar>>(m_connection, kod, std::move(bilgi), neresi, nekadar);
    }
    // Takes the same leading arguments as MobilStokara plus ilk and Adet. kalan (bool) and toplam
    // (int32) come back through out(), so the caller must pass variables, not values.
    std::optional<TMobilStoklar> MobilStokaraAdimli(const std::string &kod, std::optional<TSonucBilgisi> bilgi, std::int32_t neresi, std::int32_t nekadar, std::int32_t ilk, std::int32_t Adet, bool &kalan, std::int32_t &toplam) {
        return call::method<"MobilStokaraAdimli", std::optional<TMobilStoklar>>(m_connection, kod, std::move(bilgi), neresi, nekadar, ilk, Adet, out(kalan), out(toplam));
    }
    // geri is the only string parameter here taken by value as a std::optional, and it is moved in
    // like the object arguments.
    std::int32_t MobilStokaraGeri(const std::string &kod, std::optional<TSonucBilgisi> bilgi, std::int32_t neresi, std::int32_t nekadar, std::optional<std::string> geri) {
        return call::method<"MobilStokaraGeri", std::int32_t>(m_connection, kod, std::move(bilgi), neresi, nekadar, std::move(geri));
    }
    // The result is a single optional<TMobilStok>, not the TMobilStoklar of the calls above.
    std::optional<TMobilStok> MobilStokNoAra(std::int32_t stokno, std::optional<TSonucBilgisi> bilgi) {
        return call::method<"MobilStokNoAra", std::optional<TMobilStok>>(m_connection, stokno, std::move(bilgi));
    }
    // Sends no arguments beyond the connection.
    DataTable DepartmanlariGetir() {
        return call::method<"DepartmanlariGetir", DataTable>(m_connection);
    }
    void AramaGonderAl(std::optional<TSonucBilgisi> b, const std::string &kod, std::int32_t Adet) {
        // A void function may return a void expression, so the void methods keep the same one-line
        // shape as the others.
        return call::method<"AramaGonderAl", void>(m_connection, std::move(b), kod, Adet);
    }
    // SepetVer2 and SepetVer take the same carino and return a DataTable; only the name differs.
    DataTable SepetVer2(std::int32_t carino) {
        return call::method<"SepetVer2", DataTable>(m_connection, carino);
    }
    DataTable SepetVer(std::int32_t carino) {
        return call::method<"SepetVer", DataTable>(m_connection, carino);
    }
    // ind1 to ind4 are not adjacent, because verenid and k sit between ind1 and ind2, so callers
    // must follow this exact order. The four rates match the four slots of DiscountChain in
    // money.h.
    std::int32_t SepetEkle2(std::optional<TSonucBilgisi> bilgim, std::int32_t carino, std::int32_t stokno, const std::string &barkod, const std::string &stokadi, double miktar, double kdv, double fiyat, double ind1, std::int32_t verenid, std::int32_t k, double ind2, double ind3, double ind4) {
        return call::method<"SepetEkle2", std::int32_t>(m_connection, std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1, verenid, k, ind2, ind3, ind4);
    }
    // The single-rate form: indirim takes ind1's place, and ind2 to ind4 are absent.
    std::int32_t SepetEkle(std::optional<TSonucBilgisi> bilgim, std::int32_t carino, std::int32_t stokno, const std::string &barkod, const std::string &stokadi, double miktar, double kdv, double fiyat, double indirim, std::int32_t verenid, std::int32_t k) {
        return call::method<"SepetEkle", std::int32_t>(m_connection, std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, indirim, verenid, k);
    }
    // Same layout as SepetEkle2, with _sepetsirano where k was.
    std::int32_t SepetGuncelle2(std::optional<TSonucBilgisi> bilgim, std::int32_t carino, std::int32_t stokno, const std::string &barkod, const std::string &stokadi, double miktar, double kdv, double fiyat, double ind1, std::int32_t verenid, std::int32_t _sepetsirano, double ind2, double ind3, double ind4) {
        return call::method<"SepetGuncelle2", std::int32_t>(m_connection, std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1, verenid, _sepetsirano, ind2, ind3, ind4);
    }
    std::int32_t SepetGuncelle(std::optional<TSonucBilgisi> bilgim, std::int32_t carino, std::int32_t stokno, const std::string &barkod, const std::string &stokadi, double miktar, double kdv, double fiyat, double indirim, std::int32_t verenid, std::int32_t _sepetsirano) {
        return call::method<"SepetGuncelle", std::int32_t>(m_connection, std::move(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, indirim, verenid, _sepetsirano);
    }
    // aciklamam is sent after satirno, following bilgi.
    std::int32_t SepetSatirSil(std::optional<TSonucBilgisi> bilgi, std::int32_t satirno, const std::string &aciklamam) {
        return call::method<"SepetSatirSil", std::int32_t>(m_connection, std::move(bilgi), satirno, aciklamam);
    }
    // Sends only bilgi.
    std::int32_t SepetHepsiniSil(std::optional<TSonucBilgisi> bilgi) {
        return call::method<"SepetHepsiniSil", std::int32_t>(m_connection, std::move(bilgi));
    }
    void SepetSecimGuncelle(std::int32_t sirano, std::int32_t secim) {
        // Takes two int32 values, no TSonucBilgisi, and returns no result.
        return call::method<"SepetSecimGuncelle", void>(m_connection, sirano, secim);
    }
    // The optional<TMobilSepetler> result must be checked before use.
    std::optional<TMobilSepetler> SepetMobilVer(std::int32_t carino) {
        return call::method<"SepetMobilVer", std::optional<TMobilSepetler>>(m_connection, carino);
    }
    DataTable TeslimVer() {
        return call::method<"TeslimVer", DataTable>(m_connection);
    }
    // TeslimVer and KargoVer take no arguments, while KargolarVer takes one int32.
    DataTable KargoVer() {
        return call::method<"KargoVer", DataTable>(m_connection);
    }
    DataTable KargolarVer(std::int32_t gn) {
        return call::method<"KargolarVer", DataTable>(m_connection, gn);
    }
    // The only call here that returns bool and also takes a TSonucBilgisi. Its six other arguments
    // follow BB in declaration order.
    bool SiparisKaydet(std::optional<TSonucBilgisi> BB, std::int32_t _carino, std::int32_t _teslim, std::int32_t _kargo, const std::string &_aciklama, std::int32_t _verenid, std::int32_t _kargoyeni) {
        return call::method<"SiparisKaydet", bool>(m_connection, std::move(BB), _carino, _teslim, _kargo, _aciklama, _verenid, _kargoyeni);
    }
    std::int32_t MobilSiparisKaydet(std::int32_t idnosu) {
        return call::method<"MobilSiparisKaydet", std::int32_t>(m_connection, idnosu);
    }
    std::string SiparisAlinirmi(std::int32_t carino) {
        return call::method<"SiparisAlinirmi", std::string>(m_connection, carino);
    }
    DataTable OncekiSiparisler(std::int32_t carino) {
        return call::method<"OncekiSiparisler", DataTable>(m_connection, carino);
    }
    DataTable OncekiSiparisler2(std::int32_t carino) {
        return call::method<"OncekiSiparisler2", DataTable>(m_connection, carino);
    }
    DataTable Oncekiler(std::int32_t carino) {
        return call::method<"Oncekiler", DataTable>(m_connection, carino);
    }
    // SiparisAyrintisi2 and SiparisAyrintisi both send carino and then idnosu.
    DataTable SiparisAyrintisi2(std::int32_t carino, std::int32_t idnosu) {
        return call::method<"SiparisAyrintisi2", DataTable>(m_connection, carino, idnosu);
    }
    DataTable SiparisAyrintisi(std::int32_t carino, std::int32_t idnosu) {
        return call::method<"SiparisAyrintisi", DataTable>(m_connection, carino, idnosu);
    }
    // Returns an optional<TSiparisDipAyrinti>, which must be checked before use.
    std::optional<TSiparisDipAyrinti> SiparisAytintisiDip(std::int32_t carino, std::int32_t siranosu) {
        return call::method<"SiparisAytintisiDip", std::optional<TSiparisDipAyrinti>>(m_connection, carino, siranosu);
    }
    DataTable TumSiparislerVer(std::int32_t carino, std::int32_t stokno) {
        return call::method<"TumSiparislerVer", DataTable>(m_connection, carino, stokno);
    }
    DataTable BakiyelerVer2(std::int32_t carino) {
        return call::method<"BakiyelerVer2", DataTable>(m_connection, carino);
    }
    DataTable BakiyelerVer(std::int32_t carino) {
        return call::method<"BakiyelerVer", DataTable>(m_connection, carino);
    }
    std::int32_t BakiyeDuzenle(std::optional<TSonucBilgisi> k, std::int32_t stokno, std::int32_t sepetsirano, std::int32_t siparissirano, double Adet, double Bakiye, const std::string &barkod) {
        // BakiyeDuzenle and BakiyeDegistir have identical parameter lists and result types; only
        // the name literal tells them apart.
        return call::method<"BakiyeDuzenle", std::int32_t>(m_connection, std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod);
    }
    std::int32_t BakiyeDegistir(std::optional<TSonucBilgisi> k, std::int32_t stokno, std::int32_t sepetsirano, std::int32_t siparissirano, double Adet, double Bakiye, const std::string &barkod) {
        return call::method<"BakiyeDegistir", std::int32_t>(m_connection, std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod);
    }
    std::int32_t BakiyeFiyatDegistir(std::optional<TSonucBilgisi> k, std::int32_t stokno, std::int32_t sepetsirano, std::int32_t siparissirano, double Adet, double Bakiye, const std::string &barkod, double fiyat, double ind) {
        // Extends BakiyeDegistir's list with fiyat and ind after barkod.
        return call::method<"BakiyeFiyatDegistir", std::int32_t>(m_connection, std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod, fiyat, ind);
    }
    DataTable CariEkstreVer(std::int32_t carino) {
        return call::method<"CariEkstreVer", DataTable>(m_connection, carino);
    }
    DataTable CariEkstreVer2(std::int32_t carino, double TARIH1, double TARIH2) {
        // TARIH1 and TARIH2 are doubles sent in that order, while CariEkstreVer2Baslik below takes
        // only one.
        return call::method<"CariEkstreVer2", DataTable>(m_connection, carino, TARIH1, TARIH2);
    }
    DataTable CariEkstreVer2Baslik(std::int32_t carino, double tarih1) {
        return call::method<"CariEkstreVer2Baslik", DataTable>(m_connection, carino, tarih1);
    }
    DataTable FaturaGetir(std::int32_t carino, std::int32_t idnosu) {
        return call::method<"FaturaGetir", DataTable>(m_connection, carino, idnosu);
    }
    DataTable FaturaAltGetir(std::int32_t idnosu) {
        return call::method<"FaturaAltGetir", DataTable>(m_connection, idnosu);
    }
    DataTable Tahsilat(std::int32_t idnosu) {
        return call::method<"Tahsilat", DataTable>(m_connection, idnosu);
    }
    std::int32_t SanalposSiranoVer(std::int32_t idnosu) {
        return call::method<"SanalposSiranoVer", std::int32_t>(m_connection, idnosu);
    }
    Bytes SAnalPosPdfVer(std::int32_t sirano, std::int64_t &boy) {
        // boy is a separate int64 out value; nothing here compares it with the size of the
        // returned Bytes.
        return call::method<"SAnalPosPdfVer", Bytes>(m_connection, sirano, out(boy));
    }
    std::string CariDurumVer(std::int32_t carino) {
        return call::method<"CariDurumVer", std::string>(m_connection, carino);
    }
    std::string CariVadeGunGecmismiBul(std::int32_t carino) {
        return call::method<"CariVadeGunGecmismiBul", std::string>(m_connection, carino);
    }
    std::int32_t KurlariAl(double &usd, double &eur) {
        // usd and eur both come back through out(), apart from the int32 that is returned.
        return call::method<"KurlariAl", std::int32_t>(m_connection, out(usd), out(eur));
    }
    Bytes RaporGetir(std::int32_t raporno, std::int32_t bolum, std::int32_t idno, std::int32_t carino, const std::string &saticiadi, double tarih1, double tarih2, std::int64_t &size) {
        // Takes eight arguments in order, the last of which, size, is the out value.
        return call::method<"RaporGetir", Bytes>(m_connection, raporno, bolum, idno, carino, saticiadi, tarih1, tarih2, out(size));
    }
    DataTable RaporAlinanSiparisler(std::optional<TSonucBilgisi> bilgi, double tarih1, double tarih2) {
        return call::method<"RaporAlinanSiparisler", DataTable>(m_connection, std::move(bilgi), tarih1, tarih2);
    }
    DataTable RaporEnCokSatilanStoklar(std::optional<TSonucBilgisi> bilgi, double tarih1, double tarih2) {
        return call::method<"RaporEnCokSatilanStoklar", DataTable>(m_connection, std::move(bilgi), tarih1, tarih2);
    }
    Bytes BelgeIndir(std::int32_t sirano, std::int64_t &size, std::string &adi) {
        // size and adi are both out values. BelgeIndir2 below adds bilgi after them, the only call
        // here where a TSonucBilgisi follows out parameters.
        return call::method<"BelgeIndir", Bytes>(m_connection, sirano, out(size), out(adi));
    }
    Bytes BelgeIndir2(std::int32_t sirano, std::int64_t &size, std::string &adi, std::optional<TSonucBilgisi> bilgi) {
        return call::method<"BelgeIndir2", Bytes>(m_connection, sirano, out(size), out(adi), std::move(bilgi));
    }
    DataTable YenilerVer2(std::int32_t carino) {
        // YenilerVer2, YenilerVer, MarsiYenilerVer and YenilerVerMobile all take carino and return
        // a DataTable; only the name differs.
        return call::method<"YenilerVer2", DataTable>(m_connection, carino);
    }
    DataTable YenilerVer(std::int32_t carino) {
        return call::method<"YenilerVer", DataTable>(m_connection, carino);
    }
    DataTable MarsiYenilerVer(std::int32_t carino) {
        return call::method<"MarsiYenilerVer", DataTable>(m_connection, carino);
    }
    DataTable YenilerVerMobile(std::int32_t carino) {
        return call::method<"YenilerVerMobile", DataTable>(m_connection, carino);
    }
    DataTable KampanyaliVer2(std::int32_t cario, std::int32_t satici) {
        // cario and satici are sent in that order, and all four Kampanyali calls share this list.
        return call::method<"KampanyaliVer2", DataTable>(m_connection, cario, satici);
    }
    DataTable KampanyaliVer(std::int32_t cario, std::int32_t satici) {
        return call::method<"KampanyaliVer", DataTable>(m_connection, cario, satici);
    }
    DataTable MarsiKampanyaliVer(std::int32_t cario, std::int32_t satici) {
        return call::method<"MarsiKampanyaliVer", DataTable>(m_connection, cario, satici);
    }
    DataTable KampanyaliVermMobil(std::int32_t cario, std::int32_t satici) {
        return call::method<"KampanyaliVermMobil", DataTable>(m_connection, cario, satici);
    }
    DataTable DuyuruVer() {
        return call::method<"DuyuruVer", DataTable>(m_connection);
    }
    DataTable DuyuruVer2() {
        return call::method<"DuyuruVer2", DataTable>(m_connection);
    }
    // TAcilisEkranlariki and TAcilisEkranlar are distinct optional result types, so the two calls
    // are not interchangeable.
    std::optional<TAcilisEkranlariki> AcilisEkranlarVer2() {
        return call::method<"AcilisEkranlarVer2", std::optional<TAcilisEkranlariki>>(m_connection);
    }
    std::optional<TAcilisEkranlar> AcilisEkranlarVer() {
        return call::method<"AcilisEkranlarVer", std::optional<TAcilisEkranlar>>(m_connection);
    }
    DataTable AcilisEkranlariVerData() {
        return call::method<"AcilisEkranlariVerData", DataTable>(m_connection);
    }
    std::int32_t AcilisReklamAdet() {
        return call::method<"AcilisReklamAdet", std::int32_t>(m_connection);
    }
    std::optional<TAcilisEkran> AcilisREklamVer(std::int32_t sira) {
        // Takes one int32 sira and returns an optional<TAcilisEkran>.
        return call::method<"AcilisREklamVer", std::optional<TAcilisEkran>>(m_connection, sira);
    }
    std::string KayanYaziGetir() {
        return call::method<"KayanYaziGetir", std::string>(m_connection);
    }
    Bytes BannerResimVer(std::int64_t &size) {
        // The three BannerResimVer calls share one shape: no input, a Bytes result and an int64
        // size passed back as an out value.
        return call::method<"BannerResimVer", Bytes>(m_connection, out(size));
    }
    Bytes BannerResimVer2(std::int64_t &size) {
        return call::method<"BannerResimVer2", Bytes>(m_connection, out(size));
    }
    Bytes BannerResimVer3(std::int64_t &size) {
        return call::method<"BannerResimVer3", Bytes>(m_connection, out(size));
    }
    DataTable BalonGetir(std::optional<TSonucBilgisi> bil) {
        return call::method<"BalonGetir", DataTable>(m_connection, std::move(bil));
    }
    std::int32_t BalonGetir2(std::int32_t carino, std::int32_t &sepet, std::int32_t &yenistok, std::int32_t &kampnayali, std::int32_t &duyuru, std::int32_t &Bakiye, std::int32_t &dosya) {
        // Six int32 out values come back beside the int32 result, so each reference must name an
        // int32 variable of the caller's.
        return call::method<"BalonGetir2", std::int32_t>(m_connection, carino, out(sepet), out(yenistok), out(kampnayali), out(duyuru), out(Bakiye), out(dosya));
    }
    Bytes ResimVer5(std::int32_t stokno, std::int64_t &boy) {
        return call::method<"ResimVer5", Bytes>(m_connection, stokno, out(boy));
    }
    boost::json::array ResimVer6(std::int32_t stokno, std::int64_t &boy) {
        // Takes the same arguments as ResimVer5, but the result comes as a boost::json::array
        // instead of Bytes.
        return call::method<"ResimVer6", boost::json::array>(m_connection, stokno, out(boy));
    }
    std::string BuyukResimVer(std::int32_t stokno, std::int32_t &boy) {
        // boy is an int32 here and the result is a std::string, unlike the int64 sizes that
        // accompany Bytes results elsewhere.
        return call::method<"BuyukResimVer", std::string>(m_connection, stokno, out(boy));
    }
    std::string KucukResimVer(std::int32_t stokno) {
        return call::method<"KucukResimVer", std::string>(m_connection, stokno);
    }
    void HttpResimVer(std::int32_t stokno) {
        return call::method<"HttpResimVer", void>(m_connection, stokno);
    }
    Bytes DosyaIndir(std::int64_t &size) {
        // Sends no input; size comes back as an out value.
        return call::method<"DosyaIndir", Bytes>(m_connection, out(size));
    }
    DataTable DosyaListesi() {
        return call::method<"DosyaListesi", DataTable>(m_connection);
    }
    DataTable DosyaListesi2() {
        return call::method<"DosyaListesi2", DataTable>(m_connection);
    }
    Bytes SorbelinVer() {
        // The only Bytes result here with no size out value beside it.
        return call::method<"SorbelinVer", Bytes>(m_connection);
    }
    DataTable CariAra(std::optional<TSonucBilgisi> bil, const std::string &aranan) {
        return call::method<"CariAra", DataTable>(m_connection, std::move(bil), aranan);
    }
    boost::json::array CarileriVer() {
        // Returns a raw boost::json::array and sends no arguments.
        return call::method<"CarileriVer", boost::json::array>(m_connection);
    }
    DataTable CariSepetVer(std::optional<TSonucBilgisi> bil, std::int32_t n) {
        return call::method<"CariSepetVer", DataTable>(m_connection, std::move(bil), n);
    }
    std::int32_t SepetSayisi(std::optional<TSonucBilgisi> bil) {
        return call::method<"SepetSayisi", std::int32_t>(m_connection, std::move(bil));
    }
    std::optional<TTusSonuclari> TusSonuclariVer(std::optional<TSonucBilgisi> bil) {
        // Returns an optional<TTusSonuclari> for the given bil.
        return call::method<"TusSonuclariVer", std::optional<TTusSonuclari>>(m_connection, std::move(bil));
    }
    std::optional<TSonucBilgisi> BuyukGetir(const std::string &idsi) {
        // Returns an optional<TSonucBilgisi>, the same type that many calls here take as an
        // argument.
        return call::method<"BuyukGetir", std::optional<TSonucBilgisi>>(m_connection, idsi);
    }
    std::optional<TSonucBilgisi> OturumAc(const std::string &idsi, const std::string &kullanici, const std::string &sifre, std::string &anahtar) {
        // Also returns an optional<TSonucBilgisi>. kullanici and sifre are sent as const
        // references, and anahtar is filled through out().
        return call::method<"OturumAc", std::optional<TSonucBilgisi>>(m_connection, idsi, kullanici, sifre, out(anahtar));
    }
    void CikisGonder(std::optional<TSonucBilgisi> bilgi) {
        return call::method<"CikisGonder", void>(m_connection, std::move(bilgi));
    }
    bool SifremiUnuttum(const std::string &idsi, std::int32_t &mailvarmi) {
        // mailvarmi is an int32 out value, apart from the bool that is returned.
        return call::method<"SifremiUnuttum", bool>(m_connection, idsi, out(mailvarmi));
    }
    std::optional<TMobilCariBilgisi> MobilCariBilgisiGetir(std::int32_t sirano, const std::string &_idsi) {
        // Sends sirano first and _idsi second.
        return call::method<"MobilCariBilgisiGetir", std::optional<TMobilCariBilgisi>>(m_connection, sirano, _idsi);
    }
    std::int32_t MailGonserCari(const std::string &idsi, const std::string &baslik, const std::string &firmaadi, const std::string &adres1, const std::string &adres2, const std::string &ilce, const std::string &sehir, const std::string &telefon, const std::string &fax, const std::string &vd, const std::string &vn, const std::string &yetkili, const std::string &kullaniciadi, const std::string &sifre, const std::string &mail, const std::string &kargoambar) {
        // Takes sixteen string arguments, all const references, in this order;
        // MailGonserCariNormal below adds konu as a seventeenth at the end.
        return call::method<"MailGonserCari", std::int32_t>(m_connection, idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar);
    }
    std::int32_t MailGonserCariNormal(const std::string &idsi, const std::string &baslik, const std::string &firmaadi, const std::string &adres1, const std::string &adres2, const std::string &ilce, const std::string &sehir, const std::string &telefon, const std::string &fax, const std::string &vd, const std::string &vn, const std::string &yetkili, const std::string &kullaniciadi, const std::string &sifre, const std::string &mail, const std::string &kargoambar, const std::string &konu) {
        return call::method<"MailGonserCariNormal", std::int32_t>(m_connection, idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu);
    }
    void DSServerModuleCreate(std::optional<boost::json::object> Sender) {
        // The only parameter here that takes a std::optional<boost::json::object>; it is moved in
        // like the TSonucBilgisi arguments.
        return call::method<"DSServerModuleCreate", void>(m_connection, std::move(Sender));
    }
    std::string EchoString(const std::string &Value) {
        // EchoString and ReverseString each send one string and return one.
        return call::method<"EchoString", std::string>(m_connection, Value);
    }
    std::string ReverseString(const std::string &Value) {
        return call::method<"ReverseString", std::string>(m_connection, Value);
    }
    // clang-format on

private:
    // Because this is a reference member, copies of the client share this connection, and copy
    // assignment is deleted.
    ServerConnection &m_connection;
};

} // namespace varnel
