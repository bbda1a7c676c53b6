/*
 * Declares the data-only classes that are marshalled by name and field list. Each class pairs a
 * kType string, its unit name and class name joined by a dot, with a constexpr fields() tuple of
 * FieldDef entries, so generic code can walk the fields at compile time, reading each name and
 * reaching the member through its pointer. Default member initializers give a fresh object's
 * values, and the defaulted operator== compares all fields in declaration order. TransferList
 * gives a vector of items a class of its own, its type string taken from a template argument.
 */
#pragma once

// The data-only classes that cross the wire as marshalled objects. Fields carry their wire
// names (with the leading F) and stand in declaration order, which is also the order in which
// fields() lists them and they are marshalled. Kopyala copies every field, strings by value.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace varnel {

// A date as a day count from 1899-12-30; the fraction is the time of day.
using TDate = double;

// One field's wire name and a pointer to the member; the member's C++ type is part of the FieldDef
// type, so each tuple element can be typed differently.
template <class Class, class Type> struct FieldDef {
    // Points at the string literal the macro makes, which lasts for the whole program.
    std::string_view name;
    // Reaches the field in any object of Class, as object.*member.
    Type Class::*member;
};

// #field turns the member's identifier into its wire name, so renaming a member renames its wire
// name too; decltype(Class::field) gives the declared type, so the entry needs no type written by
// hand.
#define VARNEL_FIELD(Class, field)                                                               \
    ::varnel::FieldDef<Class, decltype(Class::field)> { #field, &Class::field }

// ---- unit baglantiu -------------------------------------------------------------------------

struct TSonucBilgisi {
    // The unit name and class name joined by a dot.
    static constexpr std::string_view kType = "baglantiu.TSonucBilgisi";

    std::string FBILGISAYARID;
    std::string FSaticiMail;
    std::int32_t FSirano = 0;
    std::string FCariAdi;
    std::string FSIFRE;
    std::int32_t FSaticiNo = 0;
    std::int32_t FCARINO = 0;
    std::int32_t FAKTIF = 0;
    std::string FKullanicimail;
    std::string FADI;
    std::string FSaticiTelefon;
    std::string Fcarikod;
    // The only bool in this class, false when default-constructed.
    bool FVarmi = false;
    std::string FSaticiAdi;
    std::string FBilgiSayarAdi;
    std::string FDisip;
    std::string FIcip;
    std::string FBilgisayarKullanici;
    // This and FVersion start at 1 rather than 0 in a default-constructed object.
    std::int32_t FMusteriTipi = 1;
    std::int32_t FVersion = 1;

    // Plain copy assignment: every field, strings included, is copied, and copying an object onto
    // itself leaves it unchanged.
    void Kopyala(const TSonucBilgisi &source) { *this = source; }
    // Compares every field in declaration order; double fields compare with ==, so +0 equals -0
    // and a NaN makes an object unequal to itself.
    bool operator==(const TSonucBilgisi &) const = default;

    // The tuple must list the members in declaration order, and a new member needs its entry here
    // too: nothing in this code checks that every member appears or that the order matches.
    static constexpr auto fields() {
        using C = TSonucBilgisi;
        return std::tuple{VARNEL_FIELD(C, FBILGISAYARID), VARNEL_FIELD(C, FSaticiMail),
                          VARNEL_FIELD(C, FSirano),       VARNEL_FIELD(C, FCariAdi),
                          VARNEL_FIELD(C, FSIFRE),        VARNEL_FIELD(C, FSaticiNo),
                          VARNEL_FIELD(C, FCARINO),       VARNEL_FIELD(C, FAKTIF),
                          VARNEL_FIELD(C, FKullanicimail), VARNEL_FIELD(C, FADI),
                          VARNEL_FIELD(C, FSaticiTelefon), VARNEL_FIELD(C, Fcarikod),
                          VARNEL_FIELD(C, FVarmi),        VARNEL_FIELD(C, FSaticiAdi),
                          VARNEL_FIELD(C, FBilgiSayarAdi), VARNEL_FIELD(C, FDisip),
                          VARNEL_FIELD(C, FIcip),         VARNEL_FIELD(C, FBilgisayarKullanici),
                          VARNEL_FIELD(C, FMusteriTipi),  VARNEL_FIELD(C, FVersion)};
    }
};

// Eight text fields and no numbers; all empty in a default-constructed object.
struct TSiparisDipAyrinti {
    static constexpr std::string_view kType = "baglantiu.TSiparisDipAyrinti";

    std::string FSizinMesaj;
    std::string FDurumu;
    std::string FVeren;
    std::string FKargo;
    std::string FBizimMesaj;
    std::string FTeslimCinsi;
    std::string FKargoCinsi;
    std::string FSaticiNotu;

    void Kopyala(const TSiparisDipAyrinti &source) { *this = source; }
    bool operator==(const TSiparisDipAyrinti &) const = default;

    static constexpr auto fields() {
        using C = TSiparisDipAyrinti;
        return std::tuple{VARNEL_FIELD(C, FSizinMesaj), VARNEL_FIELD(C, FDurumu),
                          VARNEL_FIELD(C, FVeren),      VARNEL_FIELD(C, FKargo),
                          VARNEL_FIELD(C, FBizimMesaj), VARNEL_FIELD(C, FTeslimCinsi),
                          VARNEL_FIELD(C, FKargoCinsi), VARNEL_FIELD(C, FSaticiNotu)};
    }
};

// Six int32 fields, all zero in a default-constructed object.
struct TTusSonuclari {
    static constexpr std::string_view kType = "baglantiu.TTusSonuclari";

    std::int32_t FAlindi = 0;
    std::int32_t FOnaylandi = 0;
    std::int32_t FParcaliHazirlandi = 0;
    std::int32_t FSevkEdildi = 0;
    std::int32_t FHazirlandi = 0;
    std::int32_t FGoruldu = 0;

    // Copies all six int32 fields at once.
    void Kopyala(const TTusSonuclari &source) { *this = source; }
    bool operator==(const TTusSonuclari &) const = default;

    static constexpr auto fields() {
        using C = TTusSonuclari;
        return std::tuple{VARNEL_FIELD(C, FAlindi),           VARNEL_FIELD(C, FOnaylandi),
                          VARNEL_FIELD(C, FParcaliHazirlandi), VARNEL_FIELD(C, FSevkEdildi),
                          VARNEL_FIELD(C, FHazirlandi),        VARNEL_FIELD(C, FGoruldu)};
    }
};

// ---- unit mobilstokunit ---------------------------------------------------------------------

struct TMobilStok {
    // Its fields mix int32, double and text; FBirim and FKDV are the only members with a nonzero
    // default.
    static constexpr std::string_view kType = "mobilstokunit.TMobilStok";

    std::int32_t FStokNo = 0;
    std::int32_t FResimVar = 0;
    std::string FResim;
    std::int32_t FYeni = 0;
    std::string FDepartman;
    double FVerilenSiparis = 0;
    std::string FAltGrup;
    std::int32_t FDurum = 0;
    std::string FRenk;
    // A default-constructed object carries this text, not an empty string.
    std::string FBirim = "ADET";
    // Starts at 18 rather than 0.
    double FKDV = 18;
    double FAlinanSiparis = 0;
    double FIsk2 = 0;
    std::string FAnaGrup;
    std::string FKod;
    double FIsk3 = 0;
    double FListeFiyati = 0;
    std::string FBeden;
    double FNetFiyat = 0;
    double FIsk1 = 0;
    double FKDVliFiyat = 0;
    double FIsk4 = 0;
    std::string FOzelKod;
    std::int32_t FKampnayali = 0;
    std::string FBarkod;
    double FIndirimOran = 0;
    double FKalan = 0;
    std::string FUreticiKod;
    double FKampanyaliFiyat = 0;
    std::string FOemNo;
    std::int32_t FBarkodNo = 0;
    std::string FPKod;
    std::string FDpKod;
    std::string FAdi;
    double FFiyat = 0;

    void Kopyala(const TMobilStok &source) { *this = source; }
    bool operator==(const TMobilStok &) const = default;

    // All 35 members listed in declaration order, FStokNo first and FFiyat last.
    static constexpr auto fields() {
        using C = TMobilStok;
        return std::tuple{
            VARNEL_FIELD(C, FStokNo),        VARNEL_FIELD(C, FResimVar),
            VARNEL_FIELD(C, FResim),         VARNEL_FIELD(C, FYeni),
            VARNEL_FIELD(C, FDepartman),     VARNEL_FIELD(C, FVerilenSiparis),
            VARNEL_FIELD(C, FAltGrup),       VARNEL_FIELD(C, FDurum),
            VARNEL_FIELD(C, FRenk),          VARNEL_FIELD(C, FBirim),
            VARNEL_FIELD(C, FKDV),           VARNEL_FIELD(C, FAlinanSiparis),
            VARNEL_FIELD(C, FIsk2),          VARNEL_FIELD(C, FAnaGrup),
            VARNEL_FIELD(C, FKod),           VARNEL_FIELD(C, FIsk3),
            VARNEL_FIELD(C, FListeFiyati),   VARNEL_FIELD(C, FBeden),
            VARNEL_FIELD(C, FNetFiyat),      VARNEL_FIELD(C, FIsk1),
            VARNEL_FIELD(C, FKDVliFiyat),    VARNEL_FIELD(C, FIsk4),
            VARNEL_FIELD(C, FOzelKod),       VARNEL_FIELD(C, FKampnayali),
            VARNEL_FIELD(C, FBarkod),        VARNEL_FIELD(C, FIndirimOran),
            VARNEL_FIELD(C, FKalan),         VARNEL_FIELD(C, FUreticiKod),
            VARNEL_FIELD(C, FKampanyaliFiyat), VARNEL_FIELD(C, FOemNo),
            VARNEL_FIELD(C, FBarkodNo),      VARNEL_FIELD(C, FPKod),
            VARNEL_FIELD(C, FDpKod),         VARNEL_FIELD(C, FAdi),
            VARNEL_FIELD(C, FFiyat)};
    }
};

// FTARIH and FVERILISTARIHI are TDate day counts, so their default 0 is the day count's origin,
// and a value of 1.5 would be noon of the following day.
struct TMobilSepet {
    static constexpr std::string_view kType = "mobilstokunit.TMobilSepet";

    std::int32_t FKARGOID = 0;
    std::int32_t FStokNo = 0;
    // A TDate: the integer part counts days, the fraction is the time of day.
    TDate FTARIH = 0;
    std::int32_t FSIRANO = 0;
    std::string FCARIADI;
    TDate FVERILISTARIHI = 0;
    std::int32_t FDurum = 0;
    double FMIKTAR = 0;
    std::int32_t FVERENIDNO = 0;
    double FNETTUTAR = 0;
    double FKDVLITUTAR = 0;
    double FKDV = 0;
    std::int32_t FAKTAR = 0;
    std::string FSAAT;
    double FVERGITUTARI = 0;
    std::string FPKod;
    std::string FMODEL;
    double FINDIRIMTUTAR = 0;
    std::int32_t FSTOK_STOKNO = 0;
    double FBIRIMFIYAT = 0;
    std::int32_t FSEC = 0;
    std::string FOEM2;
    std::string FOEM3;
    std::string FAnaGrup;
    std::string FMARKA;
    std::string FVEREN;
    std::string FSTOKADI;
    std::string FOEM1;
    std::int32_t FCARINO = 0;
    std::int32_t FVERENSIRANO = 0;
    std::int32_t FACIKLAMA = 0;
    double FINDIRIMORANI2 = 0;
    std::string FOEM4;
    std::string FKUR;
    double FINDIRIMORANI3 = 0;
    std::int32_t FSIPARISNO = 0;
    // Declared as double, not int32, and marshalled as that type since decltype gives it to the
    // field entry.
    double FIDNO = 0;
    std::string FOzelKod;
    std::string FDpKod;
    double FKURTL = 0;
    double FINDIRIMORANI1 = 0;
    std::string FDIGERADI;
    std::string FBarkod;
    double FTUTAR = 0;
    std::string FURETICIKODU;
    double FKalan = 0;
    std::string FFINISHKOD;
    std::string FCARIKOD;
    double FNETBIRIMFIYAT = 0;
    std::string FOemNo;
    std::int32_t FTESLIMID = 0;
    std::int32_t FResimVar = 0;
    std::string FResim;

    void Kopyala(const TMobilSepet &source) { *this = source; }
    bool operator==(const TMobilSepet &) const = default;

    // The entries follow declaration order from FKARGOID to FResim; a member left out here is not
    // listed by fields().
    static constexpr auto fields() {
        using C = TMobilSepet;
        return std::tuple{
            VARNEL_FIELD(C, FKARGOID),      VARNEL_FIELD(C, FStokNo),
            VARNEL_FIELD(C, FTARIH),        VARNEL_FIELD(C, FSIRANO),
            VARNEL_FIELD(C, FCARIADI),      VARNEL_FIELD(C, FVERILISTARIHI),
            VARNEL_FIELD(C, FDurum),        VARNEL_FIELD(C, FMIKTAR),
            VARNEL_FIELD(C, FVERENIDNO),    VARNEL_FIELD(C, FNETTUTAR),
            VARNEL_FIELD(C, FKDVLITUTAR),   VARNEL_FIELD(C, FKDV),
            VARNEL_FIELD(C, FAKTAR),        VARNEL_FIELD(C, FSAAT),
            VARNEL_FIELD(C, FVERGITUTARI),  VARNEL_FIELD(C, FPKod),
            VARNEL_FIELD(C, FMODEL),        VARNEL_FIELD(C, FINDIRIMTUTAR),
            VARNEL_FIELD(C, FSTOK_STOKNO),  VARNEL_FIELD(C, FBIRIMFIYAT),
            VARNEL_FIELD(C, FSEC),          VARNEL_FIELD(C, FOEM2),
            VARNEL_FIELD(C, FOEM3),         VARNEL_FIELD(C, FAnaGrup),
            VARNEL_FIELD(C, FMARKA),        VARNEL_FIELD(C, FVEREN),
            VARNEL_FIELD(C, FSTOKADI),      VARNEL_FIELD(C, FOEM1),
            VARNEL_FIELD(C, FCARINO),       VARNEL_FIELD(C, FVERENSIRANO),
            VARNEL_FIELD(C, FACIKLAMA),     VARNEL_FIELD(C, FINDIRIMORANI2),
            VARNEL_FIELD(C, FOEM4),         VARNEL_FIELD(C, FKUR),
            VARNEL_FIELD(C, FINDIRIMORANI3), VARNEL_FIELD(C, FSIPARISNO),
            VARNEL_FIELD(C, FIDNO),         VARNEL_FIELD(C, FOzelKod),
            VARNEL_FIELD(C, FDpKod),        VARNEL_FIELD(C, FKURTL),
            VARNEL_FIELD(C, FINDIRIMORANI1), VARNEL_FIELD(C, FDIGERADI),
            VARNEL_FIELD(C, FBarkod),       VARNEL_FIELD(C, FTUTAR),
            VARNEL_FIELD(C, FURETICIKODU),  VARNEL_FIELD(C, FKalan),
            VARNEL_FIELD(C, FFINISHKOD),    VARNEL_FIELD(C, FCARIKOD),
            VARNEL_FIELD(C, FNETBIRIMFIYAT), VARNEL_FIELD(C, FOemNo),
            VARNEL_FIELD(C, FTESLIMID),     VARNEL_FIELD(C, FResimVar),
            VARNEL_FIELD(C, FResim)};
    }
};

// Mostly text fields, with one int32 (FCARINO) and three doubles.
struct TMobilCariBilgisi {
    static constexpr std::string_view kType = "mobilstokunit.TMobilCariBilgisi";

    std::string FBILGISAYARID;
    std::string FSEHIR;
    std::string FFAX1;
    std::string FSATICIMAIL;
    std::string FSATICIADI;
    std::string FCARIADI;
    std::string FEMAIL;
    std::string FVERGIDAIRESI;
    std::string FYETKILI;
    std::string FAltGrup;
    std::string FTEL2;
    std::string FSIFRE;
    std::string FGSM;
    std::string FTEL1;
    std::string FADRES2;
    double FTLBORC = 0;
    double FTLALACAK = 0;
    std::string FADRES1;
    std::string FULKE;
    std::string FAnaGrup;
    std::int32_t FCARINO = 0;
    // A double like FTLBORC and FTLALACAK, all zero by default.
    double FTLBAKIYE = 0;
    std::string FVERGINO;
    std::string FMAIL;
    std::string FOzelKod;
    std::string FKULLANICIADI;
    std::string FSATICITELEFON;
    std::string FCARIKOD;
    std::string FFAX2;
    std::string FILCE;

    void Kopyala(const TMobilCariBilgisi &source) { *this = source; }
    bool operator==(const TMobilCariBilgisi &) const = default;

    static constexpr auto fields() {
        using C = TMobilCariBilgisi;
        return std::tuple{
            VARNEL_FIELD(C, FBILGISAYARID), VARNEL_FIELD(C, FSEHIR),
            VARNEL_FIELD(C, FFAX1),         VARNEL_FIELD(C, FSATICIMAIL),
            VARNEL_FIELD(C, FSATICIADI),    VARNEL_FIELD(C, FCARIADI),
            VARNEL_FIELD(C, FEMAIL),        VARNEL_FIELD(C, FVERGIDAIRESI),
            VARNEL_FIELD(C, FYETKILI),      VARNEL_FIELD(C, FAltGrup),
            VARNEL_FIELD(C, FTEL2),         VARNEL_FIELD(C, FSIFRE),
            VARNEL_FIELD(C, FGSM),          VARNEL_FIELD(C, FTEL1),
            VARNEL_FIELD(C, FADRES2),       VARNEL_FIELD(C, FTLBORC),
            VARNEL_FIELD(C, FTLALACAK),     VARNEL_FIELD(C, FADRES1),
            VARNEL_FIELD(C, FULKE),         VARNEL_FIELD(C, FAnaGrup),
            VARNEL_FIELD(C, FCARINO),       VARNEL_FIELD(C, FTLBAKIYE),
            VARNEL_FIELD(C, FVERGINO),      VARNEL_FIELD(C, FMAIL),
            VARNEL_FIELD(C, FOzelKod),      VARNEL_FIELD(C, FKULLANICIADI),
            VARNEL_FIELD(C, FSATICITELEFON), VARNEL_FIELD(C, FCARIKOD),
            VARNEL_FIELD(C, FFAX2),         VARNEL_FIELD(C, FILCE)};
    }
};

// Unlike the classes above it has no Kopyala; copying goes through the implicit copy assignment.
struct TAcilisEkran {
    static constexpr std::string_view kType = "mobilstokunit.TAcilisEkran";

    std::int32_t FSiraNo = 0;
    // A picture of 3 bytes is held as 6 characters.
    std::string FResim; // picture bytes as hexadecimal text, two digits per byte
    std::string FBaslik;
    std::string FArama;

    bool operator==(const TAcilisEkran &) const = default;

    static constexpr auto fields() {
        using C = TAcilisEkran;
        return std::tuple{VARNEL_FIELD(C, FSiraNo), VARNEL_FIELD(C, FResim),
                          VARNEL_FIELD(C, FBaslik), VARNEL_FIELD(C, FArama)};
    }
};

// Holds a vector of TAcilisEkran as its one field, so it travels as one object with an array
// inside.
struct TAcilisEkranlariki {
    static constexpr std::string_view kType = "mobilstokunit.TAcilisEkranlariki";

    std::vector<TAcilisEkran> FEkranlar;

    // Needs TAcilisEkran's operator==; compares the vectors' lengths, then each element in order.
    bool operator==(const TAcilisEkranlariki &) const = default;

    static constexpr auto fields() {
        return std::tuple{VARNEL_FIELD(TAcilisEkranlariki, FEkranlar)};
    }
};

// The owning lists travel as an object of their own class whose one field, FItems, is the
// array of marshalled items.
template <class Item, const char *TypeName> struct TransferList {
    // The template argument is a pointer to a null-terminated array; string_view finds its length
    // at compile time by scanning to the terminator.
    static constexpr std::string_view kType = TypeName;

    // Each element is a whole Item, copied with the list.
    std::vector<Item> FItems;

    // Compares only lists of the same Item and type name, element by element.
    bool operator==(const TransferList &) const = default;

    // The single FItems entry, so a list marshals as an object holding one array.
    static constexpr auto fields() { return std::tuple{VARNEL_FIELD(TransferList, FItems)}; }
};

// These name arrays are inline constexpr so every translation unit sees one object at one address,
// which keeps TMobilStoklar the same type in every file that uses it.
inline constexpr char kMobilStoklarType[] = "mobilstokunit.TMobilStoklar";
// Lists with the same Item but a different name array would be distinct types.
inline constexpr char kMobilSepetlerType[] = "mobilstokunit.TMobilSepetler";
// Names the list type that TAcilisEkranlar below is instantiated with.
inline constexpr char kAcilisEkranlarType[] = "mobilstokunit.TAcilisEkranlar";

using TMobilStoklar = TransferList<TMobilStok, kMobilStoklarType>;
using TMobilSepetler = TransferList<TMobilSepet, kMobilSepetlerType>;
using TAcilisEkranlar = TransferList<TAcilisEkran, kAcilisEkranlarType>;

} // namespace varnel
