/*
 * Pulls the property resource out of a 64-bit ELF module without loading it, then decodes that
 * resource into a PropertyList. ReadModuleSection reads through ModuleFile, which checks every
 * offset and length against the file size before it reads. It finds the named section by walking
 * the section header table against the section name table, and caps the size of both before
 * allocating. ParsePropertyList walks the resource's little-endian header and its 16-byte property
 * records into a map keyed by four-character code. It then takes each required property from that
 * map after checking its length. Malformed input ends in std::runtime_error rather than a partial
 * result.
 */
#include "host/pipl_reader.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

#include "host/regular_file.h"

namespace host {
namespace {

// A module's section name table and property resource are a few hundred bytes; sizes beyond
// these come from a damaged header and are refused rather than allocated.
constexpr uint64_t MaxNameTableSize = uint64_t{1} << 20;
constexpr uint64_t MaxResourceSize = uint64_t{1} << 20;

// A module file read only where asked, every read checked against its size.
class ModuleFile {
  public:
    // The name given to RegularFile is how its open and read errors refer to this file.
    explicit ModuleFile(const std::string& path) : file_(path, "module file '" + path + "'") {}

    // `length` bytes from `offset`, refused as damage when they do not lie within the file.
    std::vector<uint8_t> Read(uint64_t offset, uint64_t length, const std::string& what) const {
        // The test subtracts from the size rather than adding offset and length, so it cannot
        // wrap. An offset of 2^64 - 16 with a length of 32 would wrap a plain sum to 16 and pass.
        if (offset > file_.Size() || file_.Size() - offset < length) {
            throw std::runtime_error("module file is damaged: " + what + " lies outside the file");
        }
        return file_.Read(offset, length);
    }

    // Copies a header struct out of the checked bytes with memcpy, so the buffer needs no
    // alignment; the fields come out in host byte order.
    template <class T>
    T ReadAt(uint64_t offset, const std::string& what) const {
        const std::vector<uint8_t> bytes = Read(offset, sizeof(T), what);
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }

  private:
    RegularFile file_;
};

// Assembles a little-endian value byte by byte whatever the host's order, so bytes 01 00 00 00
// give 1. The caller must already know that at + 4 lies within d.
int32_t Int32(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
        static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24);
}
int16_t Int16(const std::vector<uint8_t>& d, size_t at) {
    // The bytes are promoted to int before narrowing, so FF FF gives 0xFFFF, which becomes -1.
    return static_cast<int16_t>(d[at] | d[at + 1] << 8);
}

// Emits the highest byte first. With Int32's little-endian read, the characters come out in
// reverse of their file order: bytes 44 43 42 41 read as 0x41424344 and give "ABCD".
std::string FourCC(int32_t code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        s[static_cast<size_t>(i)] =
            static_cast<char>((static_cast<uint32_t>(code) >> (24 - 8 * i)) & 0xFF);
    }
    return s;
}

// A length byte and that many characters, within the property's data.
std::string PascalString(const std::vector<uint8_t>& data, const std::string& key) {
    // A length byte of 5 needs at least 6 bytes of data. An empty property is refused before
    // data[0] is read.
    if (data.empty() || static_cast<size_t>(data[0]) + 1 > data.size()) {
        throw std::runtime_error("property '" + key + "': string longer than its data");
    }
    return std::string(data.begin() + 1, data.begin() + 1 + data[0]);
}

}  // namespace

std::vector<uint8_t> ReadModuleSection(const std::string& path, const std::string& section) {
    const ModuleFile file(path);
    const auto header = file.ReadAt<Elf64_Ehdr>(0, "the ELF header");
    // Only 64-bit modules pass, because the section table below is read as Elf64_Shdr entries.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error("'" + path + "' is not a 64-bit ELF module");
    }
    // An entry size equal to sizeof(Elf64_Shdr) lets entries be copied straight into that struct.
    // e_shstrndx below e_shnum keeps the name table index inside the table. A module with no
    // sections fails here as well.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
        throw std::runtime_error("module file is damaged: bad section table in '" + path + "'");
    }
    // At most 65535 headers of 64 bytes, and only when the file holds them.
    const std::vector<uint8_t> table = file.Read(
        header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), "the section table");
    // i must be below e_shnum, since the table holds exactly that many entries; memcpy avoids
    // unaligned access into the byte vector.
    const auto section_header = [&](uint64_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, table.data() + i * sizeof(Elf64_Shdr), sizeof sh);
        return sh;
    };
    const Elf64_Shdr names_header = section_header(header.e_shstrndx);
    // Capped before Read allocates a buffer of the claimed size.
    if (names_header.sh_size > MaxNameTableSize) {
        throw std::runtime_error("module file is damaged: its section name table claims " +
                                 std::to_string(names_header.sh_size) + " bytes in '" + path + "'");
    }
    const std::vector<uint8_t> names =
        file.Read(names_header.sh_offset, names_header.sh_size, "the section name table");
    for (uint64_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr sh = section_header(i);
        if (sh.sh_name >= names.size()) {
            continue;
        }
        const char* name = reinterpret_cast<const char*>(names.data() + sh.sh_name);
        // room is the number of bytes from the name's start to the table's end. When strnlen
        // returns room there is no NUL, so the name is skipped before it is compared as a C
        // string.
        const size_t room = names.size() - sh.sh_name;
        if (strnlen(name, room) == room || section != name) {
            continue;
        }
        if (sh.sh_size > MaxResourceSize) {
            throw std::runtime_error("module file is damaged: section '" + section + "' claims " +
                                     std::to_string(sh.sh_size) + " bytes in '" + path + "'");
        }
        // The first section with a matching name is returned; any later one of the same name is
        // never examined.
        return file.Read(sh.sh_offset, sh.sh_size, "section '" + section + "'");
    }
    // Also reached when every section name is out of range or unterminated.
    throw std::runtime_error("module '" + path + "' carries no property resource (section '" +
                             section + "')");
}

// The layout is an int16 that must be 1, an int32 list version that must be 0, an int32 count,
// then that many records, all little-endian.
PropertyList ParsePropertyList(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 10) {
        throw std::runtime_error("property resource too short for its header");
    }
    if (Int16(bytes, 0) != 1 || Int32(bytes, 2) != 0) {
        throw std::runtime_error("property resource: unknown header or list version");
    }
    // A negative count runs no iterations; the required-property checks below then fail.
    const int32_t count = Int32(bytes, 6);
    std::map<std::string, std::vector<uint8_t>> properties;
    size_t at = 10;
    for (int32_t i = 0; i < count; ++i) {
        // at is clamped to bytes.size() at the end of each record, so this subtraction cannot
        // wrap.
        if (bytes.size() - at < 16) {
            throw std::runtime_error("property resource: property " + std::to_string(i) +
                                     " runs past the end");
        }
        // Each record holds the vendor code at +0, the key at +4 and the data length at +12; bytes
        // +8 to +11 are not read.
        const std::string vendor = FourCC(Int32(bytes, at));
        const std::string key = FourCC(Int32(bytes, at + 4));
        const int32_t length = Int32(bytes, at + 12);
        at += 16;
        if (vendor != "8BIM") {
            throw std::runtime_error("property resource: property '" + key + "' has vendor '" +
                                     vendor + "'");
        }
        if (length < 0 || static_cast<size_t>(length) > bytes.size() - at) {
            throw std::runtime_error("property resource: property '" + key +
                                     "' is longer than the resource");
        }
        // A key that appears twice keeps the data of its last record.
        properties[key].assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at) + length);
        // Data is padded to a 4-byte boundary, so a length of 5 advances 8 bytes. The clamp covers
        // a last record whose padding is cut off.
        at += (static_cast<size_t>(length) + 3) / 4 * 4;
        at = std::min(at, bytes.size());
    }

    // The minimum length guarantees that the Int16 and Int32 reads below stay inside the
    // property's bytes. The returned reference points into properties, which is no longer changed.
    auto need = [&](const std::string& key, size_t length) -> const std::vector<uint8_t>& {
        const auto found = properties.find(key);
        if (found == properties.end()) {
            throw std::runtime_error("property resource: no '" + key + "' property");
        }
        if (found->second.size() < length) {
            throw std::runtime_error("property resource: property '" + key + "' is too short");
        }
        return found->second;
    };
    PropertyList list;
    list.bytes = bytes;
    list.kind = Int32(need("kind", 4), 0);
    list.name = PascalString(need("name", 1), "name");
    list.category = PascalString(need("catg", 1), "catg");
    // The entry point name is NUL-terminated rather than length-prefixed. The minimum of 1 only
    // excludes empty data, and find checks for the terminator.
    const auto& entry = need("8664", 1);
    const auto nul = std::find(entry.begin(), entry.end(), 0);
    if (nul == entry.end()) {
        throw std::runtime_error("property resource: entry point name is not terminated");
    }
    list.entry_point.assign(entry.begin(), nul);
    // Each of these version properties holds major at byte 0 and minor at byte 2.
    list.list_version_major = Int16(need("ePVR", 4), 0);
    list.list_version_minor = Int16(need("ePVR", 4), 2);
    list.api_version_major = Int16(need("eSVR", 4), 0);
    list.api_version_minor = Int16(need("eSVR", 4), 2);
    list.version = static_cast<uint32_t>(Int32(need("eVER", 4), 0));
    list.info_flags = Int16(need("eINF", 2), 0);
    list.out_flags = Int32(need("eGLO", 4), 0);
    list.out_flags2 = Int32(need("eGL2", 4), 0);
    list.match_name = PascalString(need("eMNA", 1), "eMNA");
    list.reserved_info = Int32(need("aeFL", 4), 0);
    // Checked after every required property has been found, so a missing property is reported
    // ahead of a wrong kind.
    if (FourCC(list.kind) != "eFKT") {
        throw std::runtime_error("property resource: kind '" + FourCC(list.kind) +
                                 "' is not an effect");
    }
    return list;
}

}  // namespace host
