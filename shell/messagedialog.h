#pragma once

#include <QFlags>
#include <QString>

class QWidget;

namespace varnel {

// Kinds of the message dialog: the caption and icon follow the kind.
enum class MesajTuru { Uyari = 0, Hata = 1, Bilgi = 2, Soru = 3 };

enum class Dugme {
    Evet = 0x1,
    Hayir = 0x2,
    Tamam = 0x4,
    Vazgec = 0x8,
    Iptal = 0x10,  // abort
    Tekrar = 0x20, // retry
    Atla = 0x40,   // ignore
    Tumu = 0x80,
    TumuneHayir = 0x100,
    TumuneEvet = 0x200,
    Yardim = 0x400,
};
Q_DECLARE_FLAGS(Dugmeler, Dugme)
Q_DECLARE_OPERATORS_FOR_FLAGS(Dugmeler)

// The button that has the focus when the dialog opens, by its place in this list.
enum class Odak { Evet = 0, Hayir, Tamam, Vazgec, Iptal, Tekrar, Atla, Tumu, TumuneHayir, TumuneEvet, Yardim };

// Codes of the button pressed.
enum MesajSonucu {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrHelp = 9, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14,
};

// Shows the Turkish message dialog modally, centred on `owner` (the active window when null),
// and returns the code of the button pressed. A kind outside 0 to 3 keeps the default caption.
int MesajGoster(const QString &text, MesajTuru kind, Dugmeler buttons, Odak focus,
                QWidget *owner = nullptr);

// The common text for a server that cannot be reached.
inline const QString kBaglantiHatasi = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

} // namespace varnel
