#pragma once

// Data-changing calls sent with an Idempotency-Key header: the first is carried out and its
// answer kept in the store (requestkeys.h) for 24 hours; a repeat with the same key and the
// same request gets that answer again without acting. docs/protocol.md describes the contract.

#include "appserver/store/requestkeys.h"
#include "httpserver.h"

#include <chrono>
#include <functional>
#include <string_view>

namespace varnel::appserver {

class RequestKeys {
  public:
    static constexpr std::string_view kKeyHeader = "Idempotency-Key";
    static constexpr std::string_view kReplayedHeader = "Idempotency-Replayed";
    static constexpr std::size_t kMaxKeyLength = 100;
    // How long a repeat waits for the answer of a first call that is still running, and how
    // long such a first call counts as running before a repeat is told that it acted.
    static constexpr std::chrono::milliseconds kAnswerWait{2000};
    static constexpr std::chrono::seconds kRunningFor{60};

    explicit RequestKeys(store::RequestKeyStore &store) : m_store(store) {}

    // Whether `request` to `method` is answered through answer(): a data-changing call with a
    // key, not yet being served under its claim on this thread.
    static bool applies(const HttpRequest &request, std::string_view method);

    // Validates the key; answers a repeat from the store; else runs `call` with the key claimed
    // for the transaction of its write, and keeps its answer when it is final.
    HttpResponse answer(const HttpRequest &request, std::string_view method,
                        const std::function<HttpResponse()> &call) const;

  private:
    HttpResponse repeat(const store::RequestClaim &claim, unsigned version) const;

    store::RequestKeyStore &m_store;
};

} // namespace varnel::appserver
