#pragma once

// The demo generator's random numbers, shared by its parts (catalogue, account documents).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::store {

// splitmix64: the standard distributions are implementation-defined, and the demo data must be
// the same wherever it is generated.
class Random {
  public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 … n-1
    std::int64_t below(std::int64_t n) {
        return static_cast<std::int64_t>(next() % std::uint64_t(n));
    }
    std::int64_t between(std::int64_t lo, std::int64_t hi) { return lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }
    template <class T, std::size_t N> const T &pick(const std::array<T, N> &items) {
        return items[static_cast<std::size_t>(below(N))];
    }

    std::string digits(int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('0' + below(10));
        return s;
    }
    std::string letters(int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('A' + below(26));
        return s;
    }
    std::string hex(int n) {
        static constexpr std::string_view kHex = "0123456789ABCDEF";
        std::string s;
        for (int i = 0; i < n; ++i)
            s += kHex[static_cast<std::size_t>(below(16))];
        return s;
    }

  private:
    std::uint64_t m_state;
};

} // namespace varnel::store
