// Small valid files of every type the tool reads, to damage.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace damaged {

// Writes valid files of every type read, several channel counts, depths, sizes (up to 64x64) and
// compressions each, in `folder/TYPE/`; only files the tool reads whole are kept. False when a
// type has none.
bool WriteSeeds(const std::filesystem::path& folder);

struct Seed {
    std::string name;  // the file's name, "seed12.png"
    std::string extension;
    std::string bytes;
};

// The seeds of one type, in the order of their names.
std::vector<Seed> LoadSeeds(const std::filesystem::path& folder);

}  // namespace damaged
