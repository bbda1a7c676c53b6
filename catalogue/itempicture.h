#pragma once

class QWidget;

namespace varnel {

class ServerConnection;
class Tstokayarinti;

// Puts the item's picture from the server (ResimVer5) into the stock detail dialog, through
// the main connection. Nothing is shown when the server has no picture or the bytes do not
// match the announced count; an error is shown with its kind and text. True when a picture
// was put in place.
bool ResimYukle(ServerConnection &bagc, int stokno, Tstokayarinti &dialog);

} // namespace varnel
