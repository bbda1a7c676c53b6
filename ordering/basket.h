#pragma once

#include "server/datatable.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace varnel {

class ServerConnection;
struct TSonucBilgisi;

// The basket table the main window keeps: the customer's server basket as last loaded. The
// pages that add to it and the basket page share it.
class Sepet : public QObject {
    Q_OBJECT
public:
    bool open() const { return static_cast<bool>(m_table); }
    std::shared_ptr<const DataTable> table() const { return m_table; }

    // Reloads the basket on a fresh copy of `bagc` (SepetVer2). When the server cannot be
    // reached or answers with an error the table keeps its old content and false is returned;
    // BaglantiAc or the general error display has said why.
    bool SepetGetir(const ServerConnection &bagc, const TSonucBilgisi &sbilgi);

    // The first line of stock number `stokno`, if the basket has one.
    std::optional<std::size_t> lineOf(std::int64_t stokno) const;

    // The local selection mark of a line (SEC); the server is told separately.
    int sec(std::size_t row) const;
    void setSec(std::size_t row, int secim);

signals:
    // A reload replaced the table.
    void yuklendi();
    // A mark changed in place.
    void secimDegisti();

private:
    std::shared_ptr<DataTable> m_table;
};

} // namespace varnel
