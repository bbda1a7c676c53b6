#pragma once

#include "server/datatable.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace varnel {

class ServerConnection;
struct TSonucBilgisi;

// The basket table the main window keeps: the customer's server basket as last loaded. The
// pages that add to it and the basket page share it.
class Sepet {
public:
    bool open() const { return static_cast<bool>(m_table); }
    const std::shared_ptr<const DataTable> &table() const { return m_table; }

    // Reloads the basket through the main connection (SepetVer2); on failure the table stays
    // closed and false is returned (BaglantiAc has already said why when it could not open).
    bool SepetGetir(ServerConnection &bagc, const TSonucBilgisi &sbilgi);

    // The first line of stock number `stokno`, if the basket has one.
    std::optional<std::size_t> lineOf(std::int64_t stokno) const;

private:
    std::shared_ptr<const DataTable> m_table;
};

} // namespace varnel
