#pragma once

// "Now" for everything the store dates: basket lines, deletions, orders, sessions. Tests and
// reports set it; the server uses the system clock.

#include <atomic>
#include <chrono>
#include <string>

namespace varnel::store {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock final : public Clock {
  public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
};

// A clock that stands still until it is set or moved; safe to move from another thread.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(std::chrono::system_clock::time_point at) : m_at(at) {}
    std::chrono::system_clock::time_point now() const override { return m_at.load(); }
    void set(std::chrono::system_clock::time_point at) { m_at.store(at); }
    void advance(std::chrono::system_clock::duration by) { m_at.store(m_at.load() + by); }

  private:
    std::atomic<std::chrono::system_clock::time_point> m_at;
};

const Clock &systemClock();

// Local time as the store writes it: "YYYY-MM-DDTHH:MM:SS".
std::string localIsoTime(std::chrono::system_clock::time_point at);

// Whole seconds since the epoch, for comparing stored times without parsing text.
inline std::int64_t epochSeconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

} // namespace varnel::store
