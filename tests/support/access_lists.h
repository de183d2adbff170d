// POSIX access lists as the kernel keeps them in a file's attributes, for tests that set them and
// compare them byte for byte.
#pragma once

#include <sys/xattr.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>

namespace test_support {

constexpr const char* AccessListAttribute = "system.posix_acl_access";
constexpr const char* DefaultListAttribute = "system.posix_acl_default";

// Tags of access list entries; entries that are not named have no user or group.
enum : std::uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Mask = 0x10, Other = 0x20 };
constexpr std::uint32_t Unnamed = 0xffffffff;

// A list's attribute: a version, then an entry of tag, permissions and user or group for each,
// in the order of their tags, all little-endian.
inline std::string AccessList(
    std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries) {
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>(value >> (8 * i) & 0xff);
        }
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

// The access list of the file; empty where it has none.
inline std::string AccessListOf(const std::filesystem::path& path) {
    std::string list(1024, '\0');
    const ssize_t size = ::getxattr(path.c_str(), AccessListAttribute, list.data(), list.size());
    list.resize(size < 0 ? 0 : static_cast<size_t>(size));
    return list;
}

}  // namespace test_support
