#pragma once

#include <functional>

namespace varnel {

// Ends the program at once with exit code 0, without clean-up: after a cancelled sign-in, an
// unregistered workstation, or "Evet" to the exit question. Tests install a hook instead, and
// callers return right after the call for that case.
void endProgram();
void setTerminationHookForTests(std::function<void()> hook);

} // namespace varnel
