#pragma once

#include "server/datatable.h"
#include "shell/servercall.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varnel {

struct TSonucBilgisi;
class TServerMethods1Client;

// SepetVer2 as the basket screens read it; a column of another type is the call's error.
DataTable readBasket(TServerMethods1Client &client, std::int32_t customer);

// The customer's server basket as last loaded: what the basket page shows and what adding an
// item looks into.
class Basket : public QObject {
    Q_OBJECT
public:
    Basket(const ServerCalls &calls, const TSonucBilgisi &session, QObject *parent = nullptr);

    bool open() const { return static_cast<bool>(m_table); }
    std::shared_ptr<const DataTable> table() const { return m_table; }

    // What a reload blocks while it runs.
    void setBusyTarget(BusyTarget target) { m_busy = target; }

    // Reloads the basket (SepetVer2) in the background behind the busy state. When the server
    // cannot be reached or its answer is no basket, the table keeps its old content, the
    // failure is shown (unless Quiet), and false is returned.
    bool reload(OnFailure onFailure = OnFailure::Show);
    // Takes a basket read elsewhere, as a reload would.
    void replace(DataTable lines);

    // The line numbers (SIRANO) of the marked lines, in line order.
    std::vector<std::int32_t> markedLines() const;
    // Whether the basket has the line numbered `line`.
    bool hasLine(std::int32_t line) const;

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
    BusyTarget m_busy;
};

} // namespace varnel
