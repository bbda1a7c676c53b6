/*
 * Counts answered calls per port, route label and status, with a latency histogram and a duration
 * sum, and renders them with the server's gauges as a Prometheus text page. Each port has a Table,
 * indexed by its ServerPort value, that holds the routes, an index sorted by path, and one
 * Counters block per route plus a last block for kOther. record and recordUnread only add to
 * atomics with relaxed order, so counting needs no lock. writeMetrics reads every label of both
 * ports and builds the text through Page.
 */
#include "metrics.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace varnel::appserver {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// std::find yields end() for a status not listed, so the index is kStatuses.size(), the "other"
// slot: 404 gives 3, while 302 gives 12.
constexpr std::size_t statusIndex(unsigned status) {
    const auto &known = CallMetrics::kStatuses;
    return static_cast<std::size_t>(std::find(known.begin(), known.end(), status) -
                                    known.begin()); // kStatuses.size(): "other"
}

std::size_t bucketIndex(std::chrono::nanoseconds took) {
    const auto &bounds = CallMetrics::kBucketMicros;
    // The bound is inclusive, as Prometheus' le ("less or equal") says.
    const auto micros = std::chrono::ceil<std::chrono::microseconds>(took).count();
    // The bucket is the first bound at or above the duration rounded up to whole microseconds.
    // Exactly 5000 µs gives 0, 5000.3 µs becomes 5001 and gives 1, and anything over 10 s gives
    // kBucketMicros.size(), the +Inf slot. A zero or negative duration gives 0.
    return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), micros) -
                                    bounds.begin());
}

std::string_view portName(ServerPort port) {
    return port == ServerPort::Methods ? "methods" : "web";
}

constexpr std::array<ServerPort, 2> kPorts = {ServerPort::Methods, ServerPort::Web};

} // namespace

// Each field is its own atomic, so a reader may see a call's status counted before its bucket or
// its duration.
struct CallMetrics::Counters {
    std::array<std::atomic<std::uint64_t>, kStatuses.size() + 1> calls{};
    std::array<std::atomic<std::uint64_t>, kBucketMicros.size() + 1> buckets{};
    std::atomic<std::uint64_t> nanoseconds{0};
};

// Table 0 gets the method routes and table 1 the web routes, matching the index table() casts a
// ServerPort to.
CallMetrics::CallMetrics(std::vector<Route> methods, std::vector<Route> web) {
    m_tables[0].routes = std::move(methods);
    m_tables[1].routes = std::move(web);
    for (Table &t : m_tables) {
        t.byPath.resize(t.routes.size());
        for (std::size_t i = 0; i < t.byPath.size(); ++i)
            t.byPath[i] = i;
        // byPath starts as 0..n-1 and is sorted by path so labelOf can binary-search it. The
        // stable sort keeps routes that share a path in their given order, so lower_bound finds,
        // and counts under, the earliest of them.
        std::stable_sort(t.byPath.begin(), t.byPath.end(), [&t](std::size_t a, std::size_t b) {
            return t.routes[a].path < t.routes[b].path;
        });
        // The extra block at index routes.size() is kOther, reached both by other() and by a miss
        // in labelOf.
        t.counters = std::make_unique<Counters[]>(t.routes.size() + 1);
    }
}

CallMetrics::~CallMetrics() = default;

// Returns the index of the route with exactly this path, or routes.size() on a miss. With no
// routes, every path maps to 0, which is kOther.
std::size_t CallMetrics::Table::labelOf(std::string_view path) const {
    const auto found = std::lower_bound(
        byPath.begin(), byPath.end(), path,
        [this](std::size_t route, std::string_view p) { return routes[route].path < p; });
    if (found == byPath.end() || routes[*found].path != path)
        return routes.size();
    return *found;
}

CallMetrics::Counters &CallMetrics::other(ServerPort port) {
    Table &t = table(port);
    return t.counters[t.routes.size()];
}

void CallMetrics::record(ServerPort port, std::string_view target, unsigned status,
                         std::chrono::nanoseconds took) noexcept {
    Table &t = table(port);
    // The query is cut off first, so "/orders?page=2" is looked up as "/orders". With no '?', find
    // gives npos and the whole target is kept.
    Counters &c = t.counters[t.labelOf(target.substr(0, target.find('?')))];
    c.calls[statusIndex(status)].fetch_add(1, kRelaxed);
    c.buckets[bucketIndex(took)].fetch_add(1, kRelaxed);
    // A negative duration adds 0 to the sum rather than a huge unsigned value.
    c.nanoseconds.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(0, took.count())),
                            kRelaxed);
}

// Only the status is counted, under kOther, so kOther's status counts can exceed its histogram
// total.
void CallMetrics::recordUnread(ServerPort port, unsigned status) noexcept {
    other(port).calls[statusIndex(status)].fetch_add(1, kRelaxed);
}

std::size_t CallMetrics::labels(ServerPort port) const {
    return table(port).routes.size() + 1;
}

// label must be below labels(port). The returned label views a route string or kOther and lives as
// long as this object. Counters are loaded one by one, so the Series is not one atomic snapshot.
CallMetrics::Series CallMetrics::read(ServerPort port, std::size_t label) const {
    const Table &t = table(port);
    const Counters &c = t.counters[label];
    Series s;
    s.label = label < t.routes.size() ? std::string_view(t.routes[label].label) : kOther;
    for (std::size_t i = 0; i < s.calls.size(); ++i)
        s.calls[i] = c.calls[i].load(kRelaxed);
    for (std::size_t i = 0; i < s.buckets.size(); ++i)
        s.buckets[i] = c.buckets[i].load(kRelaxed);
    s.nanoseconds = c.nanoseconds.load(kRelaxed);
    return s;
}

namespace {

// Accumulates the whole page in one string; take moves it out.
class Page {
  public:
    void family(std::string_view name, std::string_view type, std::string_view help) {
        m_text.append("# HELP ").append(name).append(" ").append(help).append("\n");
        m_text.append("# TYPE ").append(name).append(" ").append(type).append("\n");
    }
    // name{labels} value; `labels` alternate names and values.
    template <class Number>
    void sample(std::string_view name, std::initializer_list<std::string_view> labels,
                Number value) {
        m_text.append(name);
        if (labels.size() > 0) {
            m_text.push_back('{');
            // Walks name/value pairs, so the list must hold an even count. Only values are
            // escaped.
            for (auto at = labels.begin(); at != labels.end(); at += 2) {
                if (at != labels.begin())
                    m_text.push_back(',');
                m_text.append(*at).append("=\"");
                escaped(at[1]);
                m_text.push_back('"');
            }
            m_text.push_back('}');
        }
        m_text.push_back(' ');
        number(value);
        m_text.push_back('\n');
    }
    std::string take() { return std::move(m_text); }

  private:
    // A backslash or quote gets a backslash before it, and a newline becomes the two characters
    // \n.
    void escaped(std::string_view value) {
        for (char c : value) {
            if (c == '\\' || c == '"')
                m_text.push_back('\\');
            if (c == '\n')
                m_text.append("\\n");
            else
                m_text.push_back(c);
        }
    }
    template <class Number> void number(Number value) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_text.append(digits, end);
    }

    std::string m_text;
};

// Gives the shortest round-trip text: 5000 / 1e6 gives "0.005", and 2'500'000 gives "2.5".
std::string numberText(double value) {
    char digits[32];
    return {digits, std::to_chars(digits, digits + sizeof digits, value).ptr};
}

void writeCalls(Page &page, const CallMetrics &calls) {
    page.family("varnel_calls_total", "counter",
                "Calls answered, by port, server method (web: path) and status.");
    for (const ServerPort port : kPorts)
        for (std::size_t label = 0; label < calls.labels(port); ++label) {
            const CallMetrics::Series s = calls.read(port, label);
            for (std::size_t i = 0; i < s.calls.size(); ++i) {
                // Slots with no calls are skipped, so a series shows only after its first call.
                if (s.calls[i] == 0)
                    continue;
                const std::string status = i < CallMetrics::kStatuses.size()
                                               ? std::to_string(CallMetrics::kStatuses[i])
                                               : std::string("other");
                page.sample("varnel_calls_total",
                            {"port", portName(port), "method", s.label, "status", status},
                            s.calls[i]);
            }
        }

    // The bound texts, in seconds, are built once on first use, with "+Inf" in the extra last
    // slot.
    static const auto kBounds = [] {
        std::array<std::string, CallMetrics::kBucketMicros.size() + 1> bounds;
        for (std::size_t i = 0; i < CallMetrics::kBucketMicros.size(); ++i)
            bounds[i] = numberText(static_cast<double>(CallMetrics::kBucketMicros[i]) / 1e6);
        bounds.back() = "+Inf";
        return bounds;
    }();
    page.family("varnel_call_duration_seconds", "histogram",
                "Time from a whole request to its answer, by port and server method (web: path).");
    for (const ServerPort port : kPorts)
        for (std::size_t label = 0; label < calls.labels(port); ++label) {
            const CallMetrics::Series s = calls.read(port, label);
            std::uint64_t total = 0;
            for (const std::uint64_t n : s.buckets)
                total += n;
            // A label with no timed calls, such as a kOther fed only by recordUnread, gets no
            // histogram lines.
            if (total == 0)
                continue;
            std::uint64_t upTo = 0;
            // Buckets are stored per range, but the format wants running totals: stored 2, 0, 1
            // print as 2, 2, 3. The +Inf line equals total, the _count value.
            for (std::size_t i = 0; i < s.buckets.size(); ++i) {
                upTo += s.buckets[i];
                page.sample("varnel_call_duration_seconds_bucket",
                            {"port", portName(port), "method", s.label, "le", kBounds[i]}, upTo);
            }
            page.sample("varnel_call_duration_seconds_sum",
                        {"port", portName(port), "method", s.label},
                        static_cast<double>(s.nanoseconds) / 1e9);
            page.sample("varnel_call_duration_seconds_count",
                        {"port", portName(port), "method", s.label}, total);
        }
}

} // namespace

// The call families come first, then one unlabelled sample per ServerGauges figure, then the
// per-port connection figures indexed by ServerPort value.
std::string writeMetrics(const CallMetrics &calls, const ServerGauges &gauges) {
    Page page;
    writeCalls(page, calls);

    page.family("varnel_requests_in_flight", "gauge",
                "Requests read whole and not yet answered, both ports.");
    page.sample("varnel_requests_in_flight", {}, gauges.requestsInFlight);
    page.family("varnel_workers_busy", "gauge", "Workers running store work.");
    page.sample("varnel_workers_busy", {}, gauges.workersBusy);
    page.family("varnel_jobs_queued", "gauge", "Store work waiting for a worker.");
    page.sample("varnel_jobs_queued", {}, gauges.jobsQueued);
    page.family("varnel_jobs_refused_total", "counter",
                "Calls answered 503 because every worker was busy and the queue full.");
    page.sample("varnel_jobs_refused_total", {}, gauges.jobsRefused);
    page.family("varnel_sign_in_failures_total", "counter",
                "Sign-ins refused for a wrong workstation, user or password on this server.");
    page.sample("varnel_sign_in_failures_total", {}, gauges.signInFailures);
    page.family("varnel_connections_open", "gauge", "Connections open, by port.");
    for (const ServerPort port : kPorts)
        page.sample("varnel_connections_open", {"port", portName(port)},
                    gauges.connectionsOpen[static_cast<std::size_t>(port)]);
    page.family("varnel_connections_refused_total", "counter",
                "Connections answered 503 and closed at the connection cap, by port.");
    for (const ServerPort port : kPorts)
        page.sample("varnel_connections_refused_total", {"port", portName(port)},
                    gauges.connectionsRefused[static_cast<std::size_t>(port)]);
    return page.take();
}

} // namespace varnel::appserver
