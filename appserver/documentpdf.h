#pragma once

// The PDFs the server renders from the account documents: the virtual-POS receipt and the
// reports of the customer selection window's menu.

#include "appserver/store/documents.h"

#include <string>
#include <string_view>
#include <vector>

namespace varnel::appserver {

std::string receiptPdf(const store::CardReceipt &receipt);

// `day` is the last day the report covers, as a stored time's date ("YYYY-MM-DD").
std::string customerSummaryPdf(const store::CustomerSummary &summary, std::string_view day);
std::string dueBalancesPdf(const std::vector<store::DueBalance> &rows, std::string_view day,
                           std::string_view salesperson);
std::string purchaseSalesPdf(const std::vector<store::PurchaseSale> &rows,
                             std::string_view firstDay, std::string_view lastDay);

} // namespace varnel::appserver
