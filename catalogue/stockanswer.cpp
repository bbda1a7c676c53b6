/*
 * Runs the StokAraGetir stock search and checks that the answer has every column the stock list,
 * the stock detail dialog and the basket line editor read, each readable as the kind they read it
 * as. readStockSearch is the entry point, and expectStockColumns holds the list of expected
 * columns. The check runs before the table is returned, so every caller of readStockSearch gets a
 * table that has been checked.
 */
#include "stockanswer.h"

#include "server/servermethods1client.h"

namespace varnel {

namespace {

// Flags and identifiers (STOK_STOKNO, DURUM, RESIM, Y, K) are read as integers, amounts and rates
// as numbers, and codes and names as text. A column added here must also exist in the server's
// answer, or every search fails.
void expectStockColumns(const DataTable &stock) {
    using R = CellRead;
    // The grid's columns, the price block, and what the detail dialog and the basket take.
    expectColumns(stock, {{"STOK_STOKNO", R::Integer},  {"DURUM", R::Integer},
                          {"RESIM", R::Integer},        {"Y", R::Integer},
                          {"K", R::Integer},            {"KALAN", R::Number},
                          {"KDV", R::Number},           {"ALINANSIPARIS", R::Number},
                          {"VERILENSIPARIS", R::Number}, {"LISTEFIYAT1", R::Number},
                          {"KAMPFIYAT", R::Number},     {"FIYAT", R::Number},
                          {"NETFIYAT", R::Number},      {"KDVDAHIL", R::Number},
                          {"IND1", R::Number},          {"IND2", R::Number},
                          {"IND3", R::Number},          {"IND4", R::Number},
                          {"OEM1", R::Text},            {"OEM2", R::Text},
                          {"OEM3", R::Text},            {"OEM4", R::Text},
                          {"BARKOD", R::Text},          {"ADI", R::Text},
                          {"FINISHKOD", R::Text},       {"URETICIKODU", R::Text},
                          {"BARKOD_BARKODNO", R::Text}, {"DIGERADI", R::Text},
                          {"DPKOD", R::Text},           {"OEMNO", R::Text},
                          {"BIRIM", R::Text},           {"MARKA", R::Text},
                          {"MODEL", R::Text},           {"ANAGRUP", R::Text},
                          {"OZELKOD", R::Text},         {"PKOD", R::Text},
                          {"INDIRIMYAZI", R::Text}});
}

} // namespace

DataTable readStockSearch(TServerMethods1Client &client, const std::string &text,
                          const TSonucBilgisi &session) {
    // The search text goes as given; folding and the length check are the caller's job.
    DataTable rows = client.StokAraGetir(text, session);
    expectStockColumns(rows);
    return rows;
}

} // namespace varnel
