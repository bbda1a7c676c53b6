#pragma once

namespace varnel {

// Keeps large blocks (the column arrays of a big table) in the heap instead of handing each
// back to the kernel when it is freed: otherwise every decode of a large answer pays for fresh
// pages again, which costs more than the decode itself. Call once at program start.
void keepLargeBlocksInHeap();

} // namespace varnel
