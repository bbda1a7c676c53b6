#pragma once

#include "server/datatable.h"

#include <QString>

class QWidget;

namespace varnel {

class Sepet;
class ServerConnection;
struct TSonucBilgisi;

// Putting an item from a list into the server basket, or changing its line when it is there
// already, through the stock detail dialog. Runs on the UI thread with the main connection.
class SepeteEkle {
public:
    SepeteEkle(QWidget *owner, ServerConnection &bagc, const TSonucBilgisi &sbilgi, Sepet &sepet)
        : m_owner(owner), m_bagc(bagc), m_sbilgi(sbilgi), m_sepet(sepet) {}

    // The item on `row` of the stock list was chosen (double-click or "Sepete Ekle").
    void stokListesindenSec(const DataTable &stok, std::size_t row);
    // Changes the basket line on `row` of the basket table.
    void SepetSatirDegistir(std::size_t row);

private:
    void StokListesindenEkle(const DataTable &stok, std::size_t row);
    void SepetSatiriEkle(const DataTable &source, std::size_t row, double miktar, double fiyat);
    void SepetSatiriGuncelle(const DataTable &sepet, std::size_t row, double miktar, double fiyat);
    bool priceEditable() const;

    QWidget *m_owner;
    ServerConnection &m_bagc;
    const TSonucBilgisi &m_sbilgi;
    Sepet &m_sepet;
};

} // namespace varnel
