// Whole numbers as people type them on the command line: decimal digits with a leading '-'
// where the range allows negatives, nothing else. A number that does not fit is refused,
// never wrapped or cut to another value.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string_view>

namespace tool {

// The whole text as a number within low..high, or none.
std::optional<long long> WholeNumberIn(std::string_view text, long long low, long long high);

// An option transform by WholeNumberIn, run on the text before CLI11 converts it: refuses
// what does not fit and hands on the plain number (CLI11 alone would read 010 as octal and
// 0x10 as hexadecimal). Use with CLI::Option::transform.
CLI::Validator WholeNumberTransform(long long low, long long high);

}  // namespace tool
