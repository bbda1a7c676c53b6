/*
 * Handles requests that carry an idempotency key for methods that change data. answer checks the
 * key, then hashes the caller's Authorization, the method and the body. If the store already holds
 * the key, repeat waits for and replays its answer. Otherwise the call runs inside a ClaimScope
 * and a final answer is kept under the key. Store connection loss on a lookup is rethrown as
 * StoreUnavailable.
 */
#include "idempotency.h"

#include "methodtable.h"

#include <openssl/evp.h>

#include <iostream>
#include <thread>

namespace varnel::appserver {

namespace {

// Accepts 1 to kMaxKeyLength characters of ASCII letters, digits and . _ : -; any other byte,
// including non-ASCII, fails the key.
bool validKey(std::string_view key) {
    if (key.empty() || key.size() > RequestKeys::kMaxKeyLength)
        return false;
    for (const char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == ':' || c == '-'))
            return false;
    return true;
}

// Who asked what: the key is only ever answered for the same token, method and body.
std::string requestHash(const HttpRequest &request, std::string_view method) {
    // The three parts are joined by newlines. A repeat with another token, method or body
    // therefore gets a different hash and is refused by repeat.
    const auto authorization = request[http::field::authorization];
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(context, authorization.data(), authorization.size()) == 1 &&
                    EVP_DigestUpdate(context, "\n", 1) == 1 &&
                    EVP_DigestUpdate(context, method.data(), method.size()) == 1 &&
                    EVP_DigestUpdate(context, "\n", 1) == 1 &&
                    EVP_DigestUpdate(context, request.body().data(), request.body().size()) == 1 &&
                    EVP_DigestFinal_ex(context, digest, &length) == 1;
    // Freed before the check, so a failed digest does not leak the context.
    EVP_MD_CTX_free(context);
    if (!ok)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each digest byte becomes two hex digits, high nibble first: 0x3a gives "3a". A 32-byte
    // SHA-256 digest gives 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

// An answer a repeat may be given instead of acting: a success, or a refusal that acted on
// nothing. An invalid session, a conflict, a busy or failed server are not: the repeat acts.
bool isFinal(unsigned status) {
    // For example, 201 and 404 are kept; 401, 409, 429 and 500 are not, so a repeat of those runs
    // the call again.
    if (status >= 200 && status < 300)
        return true;
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 409 &&
           status != 429;
}

// Called only once kept.status is set (see repeat), so the dereference has a value.
HttpResponse replayed(const store::KeptAnswer &kept, unsigned version) {
    HttpResponse response{static_cast<http::status>(*kept.status), version};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.set(RequestKeys::kReplayedHeader, "true");
    response.keep_alive(true);
    response.body() = kept.body;
    return response;
}

// 409 with Retry-After: 1, for a key whose first call has not yet stored an answer.
HttpResponse stillRunning(unsigned version) {
    HttpResponse response =
        errorResponse(http::status::conflict,
                      "Bu işlem henüz sürüyor, lütfen biraz sonra tekrar deneyiniz.", version, true);
    response.set(http::field::retry_after, "1");
    return response;
}

} // namespace

// Not while a ClaimScope is active, so a keyed call nested in another keyed call is not claimed
// twice.
bool RequestKeys::applies(const HttpRequest &request, std::string_view method) {
    return methods::changesData(method) && request.find(kKeyHeader) != request.end() &&
           !store::ClaimScope::active();
}

HttpResponse RequestKeys::answer(const HttpRequest &request, std::string_view method,
                                 const std::function<HttpResponse()> &call) const {
    const unsigned version = request.version();
    const auto field = request.find(kKeyHeader);
    const std::string_view key(field->value().data(), field->value().size());
    // Precondition: applies() was true, so field is not end(). Duplicate key headers are refused
    // here.
    if (request.count(kKeyHeader) != 1 || !validKey(key))
        return errorResponse(http::status::bad_request,
                             "Idempotency-Key must be 1 to 100 characters of A-Z a-z 0-9 . _ : -",
                             version, true);

    store::RequestClaim claim{std::string(key), requestHash(request, method), std::string(method),
                              0};
    try {
        claim.claimedAt = m_store.now();
        // Expiring first lets an old entry for the key count as absent, so the call acts anew.
        m_store.expire(claim.key);
        if (m_store.find(claim.key))
            return repeat(claim, version);
    } catch (const store::ConnectionLost &e) {
        throw store::StoreUnavailable(e.what());
    }

    HttpResponse response;
    {
        // The scope ends before claim.taken and claim.claimed are read below.
        const store::ClaimScope scope(claim);
        response = call();
    }
    // Another call with the key committed first; this one rolled back or wrote nothing.
    if (claim.taken)
        return repeat(claim, version);
    // A non-final answer is not kept, so the next try with the key acts again.
    if (!isFinal(response.result_int()))
        return response;
    try {
        // claimed means the call already recorded the key, and only the answer is added. Otherwise
        // key and answer are inserted together; a false return means another call holds the key.
        if (claim.claimed)
            m_store.keepAnswer(claim.key, response.result_int(), response.body());
        else if (!m_store.insertAnswered(claim, response.result_int(), response.body()))
            return repeat(claim, version); // this one wrote nothing; the other's answer stands
    } catch (const std::exception &e) {
        // The caller still gets its answer; a repeat is told the call acted (see repeat).
        std::cerr << "appserver: " << method << ": the answer to request key " << claim.key
                  << " was not kept: " << e.what() << std::endl;
    }
    return response;
}

HttpResponse RequestKeys::repeat(const store::RequestClaim &claim, unsigned version) const {
    // Polls the store every 50 ms on the calling thread until kAnswerWait has passed since entry.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    try {
        for (;;) {
            const auto kept = m_store.find(claim.key);
            if (!kept)
                return stillRunning(version); // expired meanwhile: the next try acts
            if (kept->requestHash != claim.requestHash)
                return errorResponse(http::status::unprocessable_entity,
                                     "Bu işlem anahtarı başka bir istek için kullanılmış.",
                                     version, true);
            if (kept->status)
                return replayed(*kept, version);
            // A claim older than kRunningFor with no answer is taken to have acted without its
            // answer being kept.
            if (m_store.now() - kept->claimedAt >= kRunningFor.count())
                return errorResponse(http::status::internal_server_error,
                                     "Bu işlem sunucuda yapıldı, ancak cevabı kaydedilemedi. "
                                     "Lütfen kontrol ediniz.",
                                     version, true);
            if (std::chrono::steady_clock::now() >= deadline)
                return stillRunning(version);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } catch (const store::ConnectionLost &e) {
        throw store::StoreUnavailable(e.what());
    }
}

} // namespace varnel::appserver
