// Base64 (RFC 4648, with padding) for binary values stored in text files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

std::string EncodeBase64(const std::vector<uint8_t>& bytes);
// None when `text` is not well-formed base64 (bad characters, length, or padding).
std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text);

}  // namespace host
