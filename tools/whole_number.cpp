/*
 * Parses whole command-line numbers strictly within a range, and wraps that parse as a CLI11
 * transform that rewrites the option's text to the plain number or returns the reason it is
 * refused.
 */
#include "tools/whole_number.h"

#include <charconv>
#include <string>
#include <system_error>

namespace tool {

std::optional<long long> WholeNumberIn(std::string_view text, long long low, long long high) {
    long long value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars takes no '+', spaces or prefix, so stop != end refuses "12a" and " 12"; a value
    // too large for long long gives an error rather than a wrapped value. "007" in 0..10 gives 7.
    if (text.empty() || error != std::errc{} || stop != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

CLI::Validator WholeNumberTransform(long long low, long long high) {
    const std::string range = std::to_string(low) + ".." + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            const std::optional<long long> value = WholeNumberIn(text, low, high);
            if (!value.has_value()) {
                // A non-empty string makes CLI11 refuse the option with this reason; an empty one
                // accepts it.
                return "takes a whole number in " + range + ", not '" + text + "'";
            }
            text = std::to_string(*value);  // what CLI11 then converts: no leading zeros
            return std::string();
        },
        "INT in " + range);
}

}  // namespace tool
