/*
 * Gives the process one shared SystemClock and formats a time point as local calendar time to the
 * second, through localtime_r and strftime.
 */
#include "clock.h"

#include <ctime>

namespace varnel::store {

const Clock &systemClock() {
    static const SystemClock clock;
    return clock;
}

std::string localIsoTime(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

} // namespace varnel::store
