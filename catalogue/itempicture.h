#pragma once

#include <functional>

namespace varnel {

class ServerCalls;
class StockDetailDialog;

// Puts the item's picture from the server (ResimVer5) into the stock detail dialog, read in the
// background; a dialog closed meanwhile drops it. Nothing is shown when the server has no
// picture or the bytes do not match the announced count; an error is shown with its kind and
// text. Then `done(true)` when a picture was put in place.
void loadServerPicture(const ServerCalls &calls, int stockNumber, StockDetailDialog &dialog,
                       std::function<void(bool shown)> done = {});

} // namespace varnel
