#pragma once

#include "server/datatable.h"
#include "shell/page.h"

class QWidget;

namespace varnel {

class Basket;

// Putting an item from a list into the server basket, or changing its line when it is there
// already, through the stock detail dialog. Runs on the UI thread with the main connection.
class BasketLineEditor {
public:
    BasketLineEditor(const PageContext &context, Basket &basket, QWidget *owner)
        : m_context(context), m_basket(basket), m_owner(owner) {}

    // The item on `row` of the stock list was chosen (double-click or "Sepete Ekle").
    void chooseFromStockList(const DataTable &stock, std::size_t row);
    // Changes the basket line on `row` of the basket table.
    void changeLine(std::size_t row);

private:
    void addFromStockList(const DataTable &stock, std::size_t row);
    void sendNewLine(const DataTable &source, std::size_t row, double quantity, double price);
    void sendChangedLine(const DataTable &basket, std::size_t row, double quantity, double price);
    bool priceEditable() const;

    const PageContext &m_context;
    Basket &m_basket;
    QWidget *m_owner;
};

} // namespace varnel
