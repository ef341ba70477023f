/*
 * Formats file times for listings: localtime_r and strftime produce the label, which is empty when
 * conversion fails, and negative times count as zero seconds.
 */
#include "local_time.h"

namespace vone::core {

std::string local_time_label(std::time_t seconds)
{
    std::tm local {};
    if (!::localtime_r(&seconds, &local))
        return {};
    char text[64];
    auto const length = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
    return std::string(text, length);
}

std::uint64_t seconds_since_epoch_or_zero(std::time_t seconds)
{
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

} // namespace vone::core
