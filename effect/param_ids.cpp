/*
 * Maps the MainParams ids to their id names, disk ids and parameter indices, all drawn from one
 * X-macro table in id order. Name lookups go through two statics built on first use: a hash map
 * from name to disk id, and a vector of names whose position gives the parameter index. Every
 * lookup that fails throws std::runtime_error.
 */
#include "effect/param_ids.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

struct IdEntry {
    const char* name;
    A_long disk_id;
};

constexpr IdEntry IdTable[] = {
#define KAVEL_PARAM_ENTRY(name, disk_id) {#name, disk_id},
    KAVEL_MAIN_PARAMS(KAVEL_PARAM_ENTRY)
#undef KAVEL_PARAM_ENTRY
};
// Checks that the macro expansion yields exactly one row per MainParams enumerator.
static_assert(std::size(IdTable) == MainParamsCount);

using DiskIdMap = std::unordered_map<std::string, A_long>;

// Built on first use, under the language's thread-safe static initialisation: a build
// that throws leaves the table unbuilt and the next call builds it again.
const DiskIdMap& DiskIdTable() {
    static const DiskIdMap table = [] {
        DiskIdMap map;
        map.reserve(std::size(IdTable));
        for (const IdEntry& entry : IdTable) {
            map.emplace(entry.name, entry.disk_id);
        }
        return map;
    }();
    return table;
}

const std::vector<std::string>& ParamIdOrder() {
    static const std::vector<std::string> order = [] {
        std::vector<std::string> names;
        names.reserve(std::size(IdTable));
        for (const IdEntry& entry : IdTable) {
            names.emplace_back(entry.name);
        }
        return names;
    }();
    return order;
}

}  // namespace

std::string ParamIdName(A_long id) {
    // A valid id runs from 0 to MainParamsCount - 1, that is 0 to 85.
    if (id < 0 || id >= MainParamsCount) {
        throw std::runtime_error("Failed to get Id for section MainParams");
    }
    return IdTable[id].name;
}

A_long ParamDiskId(const std::string& id_name) {
    const DiskIdMap& table = DiskIdTable();
    const auto found = table.find(id_name);
    if (found == table.end()) {
        throw std::runtime_error("Failed to find the disk ID for parameter id \"" + id_name + "\"");
    }
    return found->second;
}

A_long ParamIndex(const std::string& id_name) {
    const std::vector<std::string>& order = ParamIdOrder();
    for (size_t position = 0; position < order.size(); ++position) {
        if (order[position] == id_name) {
            // Positions start at 0 but index 0 is the input layer, so NoiseGroupBegin at position
            // 0 gets parameter index 1.
            return static_cast<A_long>(position) + 1;
        }
    }
    throw std::runtime_error("Failed to find the parameter index for id \"" + id_name + "\"");
}
