#pragma once

#include "server/datatable.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace varnel {

class ServerCalls;
struct TSonucBilgisi;

// The customer's server basket as last loaded: what the basket page shows and what adding an
// item looks into.
class Basket : public QObject {
    Q_OBJECT
public:
    Basket(const ServerCalls &calls, const TSonucBilgisi &session, QObject *parent = nullptr);

    bool open() const { return static_cast<bool>(m_table); }
    std::shared_ptr<const DataTable> table() const { return m_table; }

    // Reloads the basket (SepetVer2) on a fresh copy of the connection. When the server cannot
    // be reached or answers with an error the table keeps its old content, the failure is
    // shown, and false is returned.
    bool reload();

    // The first line of stock number `stockNumber`, if the basket has one.
    std::optional<std::size_t> lineOf(std::int64_t stockNumber) const;

    // The local selection mark of a line (SEC); the server is told separately.
    int mark(std::size_t row) const;
    void setMark(std::size_t row, int mark);

signals:
    // A reload replaced the table.
    void reloaded();
    // A mark changed in place.
    void marksChanged();

private:
    const ServerCalls &m_calls;
    const TSonucBilgisi &m_session;
    std::shared_ptr<DataTable> m_table;
};

} // namespace varnel
