#pragma once

// The account windows' answers, each read by one function that declares the columns its window
// reads and checks them before anything is shown: a column that is missing or of another kind
// makes the whole answer malformed (DataError), never a 0 in a money column.

#include "server/datatable.h"
#include "server/transferobjects.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace varnel {

class TServerMethods1Client;

// The columns a reader declares for the table one server method answers.
struct AnswerShape {
    std::string_view method;
    std::vector<ExpectedColumn> columns;
};
// Every table answer the account windows read, with its declared columns.
const std::vector<AnswerShape> &accountAnswerShapes();

// Throws DataError unless `table` has every column declared for `method`, each of its kind.
void checkAnswer(std::string_view method, const DataTable &table);

using SharedTable = std::shared_ptr<const DataTable>;

SharedTable readPreviousOrders(TServerMethods1Client &client, std::int32_t customer);

// One order: its lines and its footer (none when the server shows none), both or nothing.
struct OrderDetail {
    SharedTable lines;
    std::optional<TSiparisDipAyrinti> footer;
};
SharedTable readOrderLines(TServerMethods1Client &client, std::int32_t customer,
                           std::int32_t order);
// Asked for with customer 0: the server decides whose order it may show.
std::optional<TSiparisDipAyrinti> readOrderFooter(TServerMethods1Client &client,
                                                  std::int32_t order);
OrderDetail readOrderDetail(TServerMethods1Client &client, std::int32_t customer,
                            std::int32_t order);

SharedTable readBalanceLines(TServerMethods1Client &client, std::int32_t customer);
// Part 0: every part.
SharedTable readOrderMovements(TServerMethods1Client &client, std::int32_t customer,
                               std::int32_t part);

// The statement with its running balance written in.
SharedTable readStatement(TServerMethods1Client &client, std::int32_t customer);

struct Invoice {
    SharedTable lines;
    SharedTable totals; // one row
};
Invoice readInvoice(TServerMethods1Client &client, std::int32_t customer, std::int32_t id);

struct Collection {
    SharedTable rows;
    std::int32_t cardPayment = 0; // the virtual-POS serial, 0: none
};
Collection readCollection(TServerMethods1Client &client, std::int32_t id);

enum class Report { OrdersTaken, StockSold };
SharedTable readReport(TServerMethods1Client &client, Report report, const TSonucBilgisi &user,
                       double from, double to);

} // namespace varnel
