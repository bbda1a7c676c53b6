#pragma once

#include "server/datatable.h"

#include <string>

namespace varnel {

class TServerMethods1Client;
struct TSonucBilgisi;

// StokAraGetir as the stock list, the stock detail dialog and the basket line editor read it;
// a column they read that is missing or of another type is the call's error.
DataTable readStockSearch(TServerMethods1Client &client, const std::string &text,
                          const TSonucBilgisi &session);

} // namespace varnel
