#pragma once

// What the server has done since it started, as a Prometheus scrape reads it: the calls
// answered, by port, method and status, with their durations, counted on the hot path; and
// the text page that shows them with what the server is doing right now.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::appserver {

enum class ServerPort { Methods, Web };

// The calls a server answered. Every name a call can be counted under is fixed when the
// registry is made, so a stranger sending made-up paths cannot grow the page, and counting
// takes no lock and allocates nothing: a binary search over the fixed names, then relaxed
// atomic increments.
class CallMetrics {
  public:
    // Calls to `path` (the request target without its query) count as `label`.
    struct Route {
        std::string path;
        std::string label;
    };

    // Every path not routed, and every request never read whole, counts under this label.
    static constexpr std::string_view kOther = "other";
    // The statuses the server answers with; any other counts as status "other".
    static constexpr std::array<unsigned, 12> kStatuses = {200, 400, 401, 404, 405, 408,
                                                           413, 429, 431, 500, 501, 503};
    // Upper bounds of the duration histogram's buckets, in microseconds; +Inf follows.
    static constexpr std::array<std::int64_t, 11> kBucketMicros = {
        5'000,   10'000,    25'000,    50'000,    100'000,   250'000,
        500'000, 1'000'000, 2'500'000, 5'000'000, 10'000'000};

    CallMetrics(std::vector<Route> methods, std::vector<Route> web);
    ~CallMetrics();
    CallMetrics(const CallMetrics &) = delete;
    CallMetrics &operator=(const CallMetrics &) = delete;

    // A call read whole and answered with `status` after `took`; `target` may carry a query.
    void record(ServerPort port, std::string_view target, unsigned status,
                std::chrono::nanoseconds took) noexcept;
    // An answer to a request never read whole (a timeout, a malformed or oversized header):
    // counted as kOther, without a duration.
    void recordUnread(ServerPort port, unsigned status) noexcept;

    // One label's counts as they are at the moment of reading.
    struct Series {
        std::string_view label;
        std::array<std::uint64_t, kStatuses.size() + 1> calls{}; // by kStatuses, then "other"
        // Calls per bucket, not cumulative: [i] took at most kBucketMicros[i] and more than
        // the bound before; the last took longer than every bound.
        std::array<std::uint64_t, kBucketMicros.size() + 1> buckets{};
        std::uint64_t nanoseconds = 0; // the durations' sum
    };
    // The labels of `port`: its routes in the order given, then kOther.
    std::size_t labels(ServerPort port) const;
    Series read(ServerPort port, std::size_t label) const;

  private:
    struct Counters;
    struct Table {
        std::vector<Route> routes;
        std::vector<std::size_t> byPath;      // indexes into routes, sorted by path
        std::unique_ptr<Counters[]> counters; // one per route, then kOther
        std::size_t labelOf(std::string_view path) const;
    };
    Counters &other(ServerPort port);
    Table &table(ServerPort port) { return m_tables[static_cast<std::size_t>(port)]; }
    const Table &table(ServerPort port) const { return m_tables[static_cast<std::size_t>(port)]; }

    std::array<Table, 2> m_tables;
};

// What the server is doing at the moment of a scrape, and what it has counted elsewhere.
struct ServerGauges {
    std::size_t workersBusy = 0;
    std::size_t jobsQueued = 0;
    std::uint64_t jobsRefused = 0;
    std::size_t requestsInFlight = 0;
    std::uint64_t signInFailures = 0;
    std::array<std::size_t, 2> connectionsOpen{};      // by ServerPort
    std::array<std::uint64_t, 2> connectionsRefused{}; // by ServerPort
};

inline constexpr std::string_view kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// The page in the Prometheus text format 0.0.4. Its size is bounded by the fixed labels:
// a series appears once it has counted a call.
std::string writeMetrics(const CallMetrics &calls, const ServerGauges &gauges);

} // namespace varnel::appserver
