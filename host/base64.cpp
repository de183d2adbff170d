/*
 * Converts bytes to padded base64 text and back. The encoder packs each run of three bytes into a
 * 24-bit group and writes it as four six-bit digits, marking missing bytes of a short last group
 * with '='. The decoder rejects any text whose length is not a multiple of four, any character
 * outside the alphabet, and any '=' that is not among the last group's trailing places.
 */
#include "host/base64.h"

namespace host {
namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the six-bit value of a base64 digit, or -1 for any other character. '=' also gets -1, so
// padding found outside the last group's trailing places fails the decode.
int DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Every started group of three bytes becomes four characters. For example, 4 bytes reserve (4
    // + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (left > 1) {
            group |= uint32_t{bytes[i + 1]} << 8;
        }
        if (left > 2) {
            group |= bytes[i + 2];
        }
        text += Alphabet[(group >> 18) & 63];
        text += Alphabet[(group >> 12) & 63];
        // With one byte left, both trailing digits are '='; with two left, only the last is. For
        // example, the single byte 'M' encodes as "TQ==".
        text += left > 1 ? Alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? Alphabet[group & 63] : '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the final group may count padding, and only in its last one or two places. An '='
        // anywhere earlier reaches DigitValue and fails.
        const size_t padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (padding == 1 && text[i + 2] == '=') {
            return std::nullopt;  // "x=y=" and the like
        }
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            int digit = 0;
            if (k < 4 - padding) {
                digit = DigitValue(text[i + k]);
                if (digit < 0) {
                    return std::nullopt;
                }
            }
            // Padded places shift in zero bits so the group stays 24 bits wide. The bytes are then
            // taken from its top, and padding drops the low bytes.
            group = (group << 6) | static_cast<uint32_t>(digit);
        }
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) {
            bytes.push_back(static_cast<uint8_t>(group >> 8));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<uint8_t>(group));
        }
    }
    return bytes;
}

}  // namespace host
