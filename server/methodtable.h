#pragma once

// The server class TServerMethods1, method by method: parameters in declaration order with
// their kinds, and the result kind. Client and reference server both work from this one table.

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace varnel {

enum class ValueKind {
    None,       // a procedure's (absent) result
    String,
    Integer,    // 32-bit
    Int64,
    Double,
    Boolean,
    Object,     // a marshalled transfer object (class in `objectType`) or null
    Callback,   // the name of a callback registered on the notification channel, or null
    Table,
    DataPacket,
    Stream,
    JsonArray,
};

struct ParamSpec {
    std::string_view name;
    ValueKind kind = ValueKind::String;
    bool out = false;
    std::string_view objectType = {}; // for Object; empty = any class
};

struct MethodSpec {
    static constexpr std::size_t kMaxParams = 17;

    std::string_view name;
    ValueKind result = ValueKind::None;
    std::string_view resultType = {}; // for an Object result
    std::array<ParamSpec, kMaxParams> params{};
    std::size_t paramCount = 0;
    // It changes what the server holds (basket, orders, balances, mail, sign-out): a request of
    // its is sent again only with its Idempotency-Key, and a broken database connection under
    // it is not retried on the server when it may have written.
    bool changesData = false;

    constexpr std::size_t outCount() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < paramCount; ++i)
            n += params[i].out;
        return n;
    }
    // Slots of the answer's "result" array: out parameters, then the return value.
    constexpr std::size_t resultSlots() const {
        return outCount() + (result == ValueKind::None ? 0 : 1);
    }
};

// Header fields of this system's own on SiparisKaydet: the basket lines (SIRANO, comma
// separated) and the grand total in kuruş that the user confirmed; the server orders nothing
// else.
inline constexpr std::string_view kOrderLinesField = "Varnel-Order-Lines";
inline constexpr std::string_view kOrderTotalField = "Varnel-Order-Total";
// The request header of a data-changing call's key, and the answer header by which a server says
// it keeps keys (for how many seconds): a client sends a call again only to such a server.
inline constexpr std::string_view kIdempotencyKeyField = "Idempotency-Key";
inline constexpr std::string_view kKeysKeptField = "Varnel-Idempotency-Window";

namespace methods {

constexpr ParamSpec S(std::string_view n) { return {n, ValueKind::String}; }
constexpr ParamSpec I(std::string_view n) { return {n, ValueKind::Integer}; }
constexpr ParamSpec L(std::string_view n) { return {n, ValueKind::Int64}; }
constexpr ParamSpec D(std::string_view n) { return {n, ValueKind::Double}; }
constexpr ParamSpec B(std::string_view n) { return {n, ValueKind::Boolean}; }
constexpr ParamSpec O(std::string_view n, std::string_view type) {
    return {n, ValueKind::Object, false, type};
}
constexpr ParamSpec Cb(std::string_view n) { return {n, ValueKind::Callback}; }
constexpr ParamSpec Out(ParamSpec p) {
    p.out = true;
    return p;
}

// A method that only reads.
constexpr MethodSpec M(std::string_view name, std::initializer_list<ParamSpec> params,
                       ValueKind result, std::string_view resultType = {}) {
    MethodSpec spec{name, result, resultType, {}, params.size()};
    std::size_t i = 0;
    for (const ParamSpec &p : params)
        spec.params[i++] = p;
    return spec;
}

// A method that changes data.
constexpr MethodSpec W(std::string_view name, std::initializer_list<ParamSpec> params,
                       ValueKind result, std::string_view resultType = {}) {
    MethodSpec spec = M(name, params, result, resultType);
    spec.changesData = true;
    return spec;
}

inline constexpr std::string_view Bilgi = "baglantiu.TSonucBilgisi";
inline constexpr std::string_view DipAyrinti = "baglantiu.TSiparisDipAyrinti";
inline constexpr std::string_view TusSonuclari = "baglantiu.TTusSonuclari";
inline constexpr std::string_view MobilStok = "mobilstokunit.TMobilStok";
inline constexpr std::string_view MobilStoklar = "mobilstokunit.TMobilStoklar";
inline constexpr std::string_view MobilSepetler = "mobilstokunit.TMobilSepetler";
inline constexpr std::string_view MobilCari = "mobilstokunit.TMobilCariBilgisi";
inline constexpr std::string_view AcilisEkran = "mobilstokunit.TAcilisEkran";
inline constexpr std::string_view AcilisEkranlar = "mobilstokunit.TAcilisEkranlar";
inline constexpr std::string_view AcilisEkranlariki = "mobilstokunit.TAcilisEkranlariki";

using enum ValueKind;

// clang-format off
inline constexpr auto kAll = std::to_array<MethodSpec>({
    // stock search
    M("StokAraGetir", {S("kod"), O("bilgi", Bilgi)}, DataPacket),
    M("StokAra", {S("kod"), S("carino"), I("satici")}, Table),
    M("StokAraPilvo", {S("kod"), O("bilgi", Bilgi)}, Table),
    M("StokAraVelunda", {S("kod"), O("bilgi", Bilgi)}, Table),
    M("StokAraVelunda2", {S("kod"), O("bilgi", Bilgi)}, DataPacket),
    M("StokAraMarsi", {S("kod"), O("bilgi", Bilgi)}, Table),
    M("Kelvadan", {S("kod"), O("bilgi", Bilgi)}, Table),
    M("MarsideAra", {S("s")}, Table),
    M("MobilStokara", {S("kod"), O("bilgi", Bilgi), I("neresi"), I("nekadar")}, Object, MobilStoklar),
    M("MobilStokaraAdimli", {S("kod"), O("bilgi", Bilgi), I("neresi"), I("nekadar"), I("ilk"),
                             I("Adet"), Out(B("kalan")), Out(I("toplam"))}, Object, MobilStoklar),
    M("MobilStokaraGeri", {S("kod"), O("bilgi", Bilgi), I("neresi"), I("nekadar"), Cb("geri")}, Integer),
    M("MobilStokNoAra", {I("stokno"), O("bilgi", Bilgi)}, Object, MobilStok),
    M("DepartmanlariGetir", {}, Table),
    W("AramaGonderAl", {O("b", Bilgi), S("kod"), I("Adet")}, None),
    // basket
    M("SepetVer2", {I("carino")}, DataPacket),
    M("SepetVer", {I("carino")}, Table),
    W("SepetEkle2", {O("bilgim", Bilgi), I("carino"), I("stokno"), S("barkod"), S("stokadi"),
                     D("miktar"), D("kdv"), D("fiyat"), D("ind1"), I("verenid"), I("k"),
                     D("ind2"), D("ind3"), D("ind4")}, Integer),
    W("SepetEkle", {O("bilgim", Bilgi), I("carino"), I("stokno"), S("barkod"), S("stokadi"),
                    D("miktar"), D("kdv"), D("fiyat"), D("indirim"), I("verenid"), I("k")}, Integer),
    W("SepetGuncelle2", {O("bilgim", Bilgi), I("carino"), I("stokno"), S("barkod"), S("stokadi"),
                         D("miktar"), D("kdv"), D("fiyat"), D("ind1"), I("verenid"),
                         I("_sepetsirano"), D("ind2"), D("ind3"), D("ind4")}, Integer),
    W("SepetGuncelle", {O("bilgim", Bilgi), I("carino"), I("stokno"), S("barkod"), S("stokadi"),
                        D("miktar"), D("kdv"), D("fiyat"), D("indirim"), I("verenid"),
                        I("_sepetsirano")}, Integer),
    W("SepetSatirSil", {O("bilgi", Bilgi), I("satirno"), S("aciklamam")}, Integer),
    W("SepetHepsiniSil", {O("bilgi", Bilgi)}, Integer),
    W("SepetSecimGuncelle", {I("sirano"), I("secim")}, None),
    M("SepetMobilVer", {I("carino")}, Object, MobilSepetler),
    // orders and order balances
    M("TeslimVer", {}, Table),
    M("KargoVer", {}, Table),
    M("KargolarVer", {I("gn")}, Table),
    W("SiparisKaydet", {O("BB", Bilgi), I("_carino"), I("_teslim"), I("_kargo"), S("_aciklama"),
                        I("_verenid"), I("_kargoyeni")}, Boolean),
    W("MobilSiparisKaydet", {I("idnosu")}, Integer),
    M("SiparisAlinirmi", {I("carino")}, String),
    M("OncekiSiparisler", {I("carino")}, Table),
    M("OncekiSiparisler2", {I("carino")}, Table),
    M("Oncekiler", {I("carino")}, Table),
    M("SiparisAyrintisi2", {I("carino"), I("idnosu")}, Table),
    M("SiparisAyrintisi", {I("carino"), I("idnosu")}, Table),
    M("SiparisAytintisiDip", {I("carino"), I("siranosu")}, Object, DipAyrinti),
    M("TumSiparislerVer", {I("carino"), I("stokno")}, Table),
    M("BakiyelerVer2", {I("carino")}, Table),
    M("BakiyelerVer", {I("carino")}, Table),
    W("BakiyeDuzenle", {O("k", Bilgi), I("stokno"), I("sepetsirano"), I("siparissirano"),
                        D("Adet"), D("Bakiye"), S("barkod")}, Integer),
    W("BakiyeDegistir", {O("k", Bilgi), I("stokno"), I("sepetsirano"), I("siparissirano"),
                         D("Adet"), D("Bakiye"), S("barkod")}, Integer),
    W("BakiyeFiyatDegistir", {O("k", Bilgi), I("stokno"), I("sepetsirano"), I("siparissirano"),
                              D("Adet"), D("Bakiye"), S("barkod"), D("fiyat"), D("ind")}, Integer),
    // account, documents and reports
    M("CariEkstreVer", {I("carino")}, Table),
    M("CariEkstreVer2", {I("carino"), D("TARIH1"), D("TARIH2")}, Table),
    M("CariEkstreVer2Baslik", {I("carino"), D("tarih1")}, Table),
    M("FaturaGetir", {I("carino"), I("idnosu")}, Table),
    M("FaturaAltGetir", {I("idnosu")}, Table),
    M("Tahsilat", {I("idnosu")}, Table),
    M("SanalposSiranoVer", {I("idnosu")}, Integer),
    M("SAnalPosPdfVer", {I("sirano"), Out(L("boy"))}, Stream),
    M("CariDurumVer", {I("carino")}, String),
    M("CariVadeGunGecmismiBul", {I("carino")}, String),
    M("KurlariAl", {Out(D("usd")), Out(D("eur"))}, Integer),
    M("RaporGetir", {I("raporno"), I("bolum"), I("idno"), I("carino"), S("saticiadi"),
                     D("tarih1"), D("tarih2"), Out(L("size"))}, Stream),
    M("RaporAlinanSiparisler", {O("bilgi", Bilgi), D("tarih1"), D("tarih2")}, Table),
    M("RaporEnCokSatilanStoklar", {O("bilgi", Bilgi), D("tarih1"), D("tarih2")}, Table),
    M("BelgeIndir", {I("sirano"), Out(L("size")), Out(S("adi"))}, Stream),
    M("BelgeIndir2", {I("sirano"), Out(L("size")), Out(S("adi")), O("bilgi", Bilgi)}, Stream),
    // content
    M("YenilerVer2", {I("carino")}, DataPacket),
    M("YenilerVer", {I("carino")}, Table),
    M("MarsiYenilerVer", {I("carino")}, Table),
    M("YenilerVerMobile", {I("carino")}, Table),
    M("KampanyaliVer2", {I("cario"), I("satici")}, DataPacket),
    M("KampanyaliVer", {I("cario"), I("satici")}, Table),
    M("MarsiKampanyaliVer", {I("cario"), I("satici")}, Table),
    M("KampanyaliVermMobil", {I("cario"), I("satici")}, Table),
    M("DuyuruVer", {}, Table),
    M("DuyuruVer2", {}, Table),
    M("AcilisEkranlarVer2", {}, Object, AcilisEkranlariki),
    M("AcilisEkranlarVer", {}, Object, AcilisEkranlar),
    M("AcilisEkranlariVerData", {}, Table),
    M("AcilisReklamAdet", {}, Integer),
    M("AcilisREklamVer", {I("sira")}, Object, AcilisEkran),
    M("KayanYaziGetir", {}, String),
    M("BannerResimVer", {Out(L("size"))}, Stream),
    M("BannerResimVer2", {Out(L("size"))}, Stream),
    M("BannerResimVer3", {Out(L("size"))}, Stream),
    M("BalonGetir", {O("bil", Bilgi)}, Table),
    M("BalonGetir2", {I("carino"), Out(I("sepet")), Out(I("yenistok")), Out(I("kampnayali")),
                      Out(I("duyuru")), Out(I("Bakiye")), Out(I("dosya"))}, Integer),
    // pictures and files
    M("ResimVer5", {I("stokno"), Out(L("boy"))}, Stream),
    M("ResimVer6", {I("stokno"), Out(L("boy"))}, JsonArray),
    M("BuyukResimVer", {I("stokno"), Out(I("boy"))}, String),
    M("KucukResimVer", {I("stokno")}, String),
    M("HttpResimVer", {I("stokno")}, None),
    M("DosyaIndir", {Out(L("size"))}, Stream),
    M("DosyaListesi", {}, Table),
    M("DosyaListesi2", {}, Table),
    M("SorbelinVer", {}, Stream),
    // salesperson tools
    M("CariAra", {O("bil", Bilgi), S("aranan")}, Table),
    M("CarileriVer", {}, JsonArray),
    M("CariSepetVer", {O("bil", Bilgi), I("n")}, Table),
    M("SepetSayisi", {O("bil", Bilgi)}, Integer),
    M("TusSonuclariVer", {O("bil", Bilgi)}, Object, TusSonuclari),
    // session and mail
    M("BuyukGetir", {S("idsi")}, Object, Bilgi),
    // Added by this system: proves the typed name and password to the server, which answers
    // the session object and, in `anahtar`, the session token every later call carries.
    M("OturumAc", {S("idsi"), S("kullanici"), S("sifre"), Out(S("anahtar"))}, Object, Bilgi),
    W("CikisGonder", {O("bilgi", Bilgi)}, None),
    W("SifremiUnuttum", {S("idsi"), Out(I("mailvarmi"))}, Boolean),
    M("MobilCariBilgisiGetir", {I("sirano"), S("_idsi")}, Object, MobilCari),
    W("MailGonserCari", {S("idsi"), S("baslik"), S("firmaadi"), S("adres1"), S("adres2"),
                         S("ilce"), S("sehir"), S("telefon"), S("fax"), S("vd"), S("vn"),
                         S("yetkili"), S("kullaniciadi"), S("sifre"), S("mail"),
                         S("kargoambar")}, Integer),
    W("MailGonserCariNormal", {S("idsi"), S("baslik"), S("firmaadi"), S("adres1"), S("adres2"),
                               S("ilce"), S("sehir"), S("telefon"), S("fax"), S("vd"), S("vn"),
                               S("yetkili"), S("kullaniciadi"), S("sifre"), S("mail"),
                               S("kargoambar"), S("konu")}, Integer),
    // template methods of the server class
    M("DSServerModuleCreate", {O("Sender", {})}, None),
    M("EchoString", {S("Value")}, String),
    M("ReverseString", {S("Value")}, String),
});
// clang-format on

constexpr const MethodSpec *find(std::string_view name) {
    for (const MethodSpec &spec : kAll)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

constexpr bool changesData(std::string_view name) {
    const MethodSpec *spec = find(name);
    return spec && spec->changesData;
}

} // namespace methods

} // namespace varnel
