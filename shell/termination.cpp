/*
 * Ends the process with code 0, or runs a test's installed hook instead.
 */
#include "termination.h"

#include <cstdio>
#include <cstdlib>

namespace varnel {

namespace {
std::function<void()> &hook() {
    static std::function<void()> instance;
    return instance;
}
} // namespace

void setTerminationHookForTests(std::function<void()> h) { hook() = std::move(h); }

void endProgram() {
    if (hook()) {
        hook()();
        return;
    }
    // _Exit skips stream flushing, so buffered output is flushed first.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace varnel
