#pragma once

namespace varnel {

class ServerCalls;
class StockDetailDialog;

// Puts the item's picture from the server (ResimVer5) into the stock detail dialog, through
// the main connection. Nothing is shown when the server has no picture or the bytes do not
// match the announced count; an error is shown with its kind and text. True when a picture
// was put in place.
bool loadServerPicture(const ServerCalls &calls, int stockNumber, StockDetailDialog &dialog);

} // namespace varnel
