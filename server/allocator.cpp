/*
 * Tunes glibc malloc so that large freed blocks stay in the heap for reuse.
 */
#include "allocator.h"

#include <malloc.h>

namespace varnel {

void keepLargeBlocksInHeap() {
    // Blocks under 64 MiB come from the heap, not from a mapping of their own.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}

} // namespace varnel
