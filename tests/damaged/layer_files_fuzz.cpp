// Damaged layer files of every type the tool reads must be read or refused with a message, at a
// cost their data proves: never crash the tool, corrupt its memory, hang it, or take much more
// memory or time than a read of a small file. Small valid files of each type are written and
// damaged two ways: at random (bits flipped, bytes overwritten, runs of noise, fields set to
// extremes, parts cut out or repeated, the end cut off), and by setting each header field, found
// by parsing the file, to boundary values (sizes that claim the largest layer or far beyond, every
// bit count up to 64, undefined channel types...). Each damaged file is read by the tool's own
// layer reading in a process of its own, whose peak resident memory and processor time are
// measured, under guards of its resident memory, address space and time. OpenImageIO and the
// libraries under it are not built with sanitizers: run this under glibc's heap checker
// (scripts/test does) to catch their writes past a buffer.
//
//   layer_files_fuzz SEED FILES_PER_TYPE
//
// FILES_PER_TYPE files of each type are damaged at random; every header field is set to every
// one of its values. The files are a function of SEED, the type's name and the file's number
// alone, so a run repeats whatever the number of processes or the other types. A file whose
// reading fails is kept, with what the reading printed and what failed, in a folder the output
// names; the exit status is 1 then.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/damaged/header_fields.h"
#include "tests/damaged/layer_reads.h"
#include "tests/damaged/png_checksums.h"
#include "tests/damaged/seed_files.h"
#include "tools/image_types.h"

namespace {

namespace fs = std::filesystem;
using damaged::Seed;

// One to three kinds of damage. Headers lie at the start of most types, so half the changes aim
// at the first kilobyte; TIFF's directory and others' offset tables may lie anywhere.
std::string Damage(std::string bytes, std::mt19937_64& random) {
    const auto below = [&](size_t n) { return n == 0 ? size_t{0} : random() % n; };
    const auto anywhere = [&] {
        return below(2) == 0 ? below(std::min<size_t>(bytes.size(), 1024)) : below(bytes.size());
    };
    const size_t edits = 1 + below(3);
    for (size_t edit = 0; edit < edits && !bytes.empty(); ++edit) {
        switch (below(7)) {
            case 0:  // bits flipped
                for (size_t n = 1 + below(8); n > 0; --n) {
                    bytes[anywhere()] ^= static_cast<char>(1u << below(8));
                }
                break;
            case 1:  // bytes overwritten
                for (size_t n = 1 + below(16); n > 0; --n) {
                    bytes[anywhere()] = static_cast<char>(random());
                }
                break;
            case 2: {  // a run of noise or of one value
                const size_t at = anywhere();
                const size_t length = std::min(bytes.size() - at, 1 + below(256));
                const int value = below(2) == 0 ? -1 : static_cast<int>(random() % 256);
                for (size_t i = at; i < at + length; ++i) {
                    bytes[i] =
                        static_cast<char>(value < 0 ? random() : static_cast<unsigned>(value));
                }
                break;
            }
            case 3: {  // a field of 1, 2, 4 or 8 bytes set to an extreme, in either byte order
                const size_t width = size_t{1} << below(4);
                if (bytes.size() < width) {
                    break;
                }
                const uint64_t extremes[] = {
                    0,      1,          0x7f,       0x80,       0xff,       0x7fff,  0x8000,
                    0xffff, 0x7fffffff, 0x80000000, 0xffffffff, UINT64_MAX, random()};
                const uint64_t value = extremes[below(std::size(extremes))];
                const size_t at = std::min(anywhere(), bytes.size() - width);
                const bool big_endian = below(2) == 0;
                for (size_t i = 0; i < width; ++i) {
                    const size_t shift = 8 * (big_endian ? width - 1 - i : i);
                    bytes[at + i] = static_cast<char>(shift < 64 ? value >> shift : 0);
                }
                break;
            }
            case 4: {  // a part cut out
                const size_t at = anywhere();
                bytes.erase(at, 1 + below(std::min<size_t>(bytes.size() - at, 512)));
                break;
            }
            case 5: {  // a part repeated
                const size_t at = anywhere();
                const std::string part = bytes.substr(at, 1 + below(512));
                bytes.insert(anywhere(), part);
                break;
            }
            default:  // the end cut off
                bytes.resize(below(bytes.size()));
                break;
        }
    }
    return bytes;
}

// A damaged file to read.
struct DamagedFile {
    std::string what;   // how it was made
    std::string field;  // the header field set, or empty
    std::string name;   // what its file name says besides the type, SEED and its number
    std::string extension;
    std::string bytes;
};

// A generator for one file, or one field, of one type: the same whatever else runs.
std::mt19937_64 GeneratorFor(uint64_t seed, std::vector<uint32_t> what, const std::string& type) {
    std::vector<uint32_t> key{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    key.insert(key.end(), what.begin(), what.end());
    key.insert(key.end(), type.begin(), type.end());
    std::seed_seq mixed(key.begin(), key.end());
    return std::mt19937_64(mixed);
}

// Letters and digits, for a file name.
std::string Slug(const std::string& text) {
    std::string slug;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            slug += c;
        } else if (slug.empty() || slug.back() != '_') {
            slug += '_';
        }
    }
    return slug;
}

DamagedFile RandomlyDamaged(const std::string& type, const std::vector<Seed>& seeds, uint64_t seed,
                            int number) {
    std::mt19937_64 random = GeneratorFor(seed, {static_cast<uint32_t>(number)}, type);
    const Seed& source = seeds[random() % seeds.size()];
    std::string bytes = Damage(source.bytes, random);
    // Some with their damage caught by the CRCs, most with it passed on.
    if (type == "png" && random() % 4 != 0) {
        damaged::RepairPngChecksums(bytes);
    }
    return {"random damage of " + source.name, "", "", source.extension, std::move(bytes)};
}

// Every header field of the type's seeds set to each of its boundary values. A field is known by
// its name across the seeds that have it; each value goes to the next of those seeds, from one
// SEED chooses, so that the values meet every channel count, depth and compression.
std::vector<DamagedFile> HeaderFieldFiles(const std::string& type, const std::vector<Seed>& seeds,
                                          uint64_t seed) {
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::pair<const Seed*, damaged::HeaderField>>> holders;
    for (const Seed& source : seeds) {
        for (damaged::HeaderField& field : damaged::HeaderFieldsOf(type, source.bytes)) {
            auto& with = holders[field.name];
            if (with.empty()) {
                names.push_back(field.name);
            }
            with.emplace_back(&source, std::move(field));
        }
    }
    std::vector<DamagedFile> files;
    for (const std::string& name : names) {
        const auto& with = holders[name];
        const std::vector<damaged::FieldValue> values =
            damaged::BoundaryValues(with.front().second, with.front().first->bytes);
        const size_t start =
            GeneratorFor(seed, std::vector<uint32_t>(name.begin(), name.end()), type)() %
            with.size();
        for (size_t v = 0; v < values.size(); ++v) {
            const auto& [source, field] = with[(start + v) % with.size()];
            std::string bytes = damaged::WithValue(source->bytes, field, values[v]);
            if (type == "png") {
                damaged::RepairPngChecksums(bytes);
            }
            const std::string value = values[v].Describe();
            files.push_back({name + " = " + value + " in " + source->name, name,
                             Slug(name) + "-" + Slug(value) + "-" +
                                 source->name.substr(0, source->name.find('.')),
                             source->extension, std::move(bytes)});
        }
    }
    return files;
}

// What the readings of one type came to.
struct TypeFigures {
    int read = 0;
    int refused = 0;
    int failed = 0;
    damaged::ReadResult largest_peak;
    damaged::ReadResult longest;
    std::map<std::string, std::pair<int, int>> field_failures;  // failed and tried, by field
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SEED FILES_PER_TYPE\n", argv[0]);
        return 2;
    }
    const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    const int files_per_type = std::atoi(argv[2]);
    // Forking copies only the calling thread: a process with OpenImageIO's worker threads
    // started (its writers start them) would leave its children waiting on locks held by none.
    // Seeds are written, and files read, in child processes; this one only damages bytes. (The
    // threads log4cplus starts when it is loaded wait idle, holding no lock.)
    std::string folder_name = (fs::temp_directory_path() / "kavel-damaged-XXXXXX").string();
    if (::mkdtemp(folder_name.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path folder = folder_name;
    const fs::path seeds = folder / "seeds";
    const fs::path crashed = folder / "crashed";
    fs::create_directories(crashed);

    // OpenImageIO lists its readers once, here, rather than in each reading process, where that
    // took a quarter of a small file's reading; it starts no threads.
    tool::ImageTypeOf("seed.png");
    std::fflush(nullptr);
    const pid_t writer = ::fork();
    if (writer == 0) {
        std::fflush(nullptr);
        ::_exit(damaged::WriteSeeds(seeds) ? 0 : 1);
    }
    // A reader that fails on the valid files fails the run here.
    int writer_status = 0;
    if (writer < 0 || ::waitpid(writer, &writer_status, 0) != writer) {
        std::perror("the seed files could not be written");
        return 2;
    }
    if (!WIFEXITED(writer_status) || WEXITSTATUS(writer_status) != 0) {
        const std::string how =
            WIFSIGNALED(writer_status)
                ? std::string("killed by SIG") + sigabbrev_np(WTERMSIG(writer_status))
                : "exit status " + std::to_string(WEXITSTATUS(writer_status));
        std::printf("the seed files could not be written and read (%s); they are in %s\n",
                    how.c_str(), seeds.c_str());
        std::printf("types: 0 passed, %zu failed\n", tool::TypesReadSafely().size());
        return 1;
    }

    std::printf("%s\n", damaged::ReadingBounds().c_str());
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64,
                                      PF_PixelFormat_ARGB128};
    std::string type;
    std::vector<DamagedFile> files;
    TypeFigures figures;
    damaged::LayerReads reads(crashed, [&](const damaged::ReadResult& result) {
        const DamagedFile& file = files[result.number];
        const bool failed = !result.faults.empty();
        (failed ? figures.failed : result.read ? figures.read : figures.refused) += 1;
        if (result.peak_mib > figures.largest_peak.peak_mib) {
            figures.largest_peak = result;
        }
        if (result.processor_seconds > figures.longest.processor_seconds) {
            figures.longest = result;
        }
        if (!file.field.empty()) {
            auto& [field_failed, tried] = figures.field_failures[file.field];
            field_failed += failed ? 1 : 0;
            tried += 1;
        }
        if (failed) {
            std::printf("%s: %s (%s):", type.c_str(), result.file.c_str(), result.what.c_str());
            for (size_t i = 0; i < result.faults.size(); ++i) {
                std::printf("%s %s", i == 0 ? "" : ";", result.faults[i].c_str());
            }
            std::printf("\n");
        }
    });
    int total_files = 0;
    int total_failed = 0;
    int types_passed = 0;
    int types_failed = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const tool::SafelyReadType& read : tool::TypesReadSafely()) {
        type = read.type;
        const std::vector<Seed> type_seeds = damaged::LoadSeeds(seeds / type);
        const auto type_started = std::chrono::steady_clock::now();
        files.clear();
        for (int i = 0; i < files_per_type; ++i) {
            files.push_back(RandomlyDamaged(type, type_seeds, seed, i));
        }
        std::vector<DamagedFile> fields = HeaderFieldFiles(type, type_seeds, seed);
        const size_t field_files = fields.size();
        std::move(fields.begin(), fields.end(), std::back_inserter(files));
        figures = TypeFigures();
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string path =
                (folder / (type + "-" + std::to_string(seed) + "-" + std::to_string(i) +
                           (files[i].name.empty() ? "" : "-" + files[i].name) + files[i].extension))
                    .string();
            std::ofstream(path, std::ios::binary) << files[i].bytes;
            reads.Start(i, path, files[i].what, formats[i % std::size(formats)]);
        }
        reads.FinishAll();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - type_started).count();
        std::printf(
            "%-8s %d damaged at random + %zu header fields set, from %zu seeds: %d read, %d "
            "refused, %d failed (%.1f s)\n",
            type.c_str(), files_per_type, field_files, type_seeds.size(), figures.read,
            figures.refused, figures.failed, seconds);
        std::printf("%-8s largest peak %.0f MiB (%s), longest %.2f s of processor time (%s)\n", "",
                    figures.largest_peak.peak_mib, figures.largest_peak.what.c_str(),
                    figures.longest.processor_seconds, figures.longest.what.c_str());
        for (const auto& [field, counts] : figures.field_failures) {
            if (counts.first != 0) {
                std::printf("%-8s failing field %s: %d of %d values\n", "", field.c_str(),
                            counts.first, counts.second);
            }
        }
        std::fflush(stdout);
        total_files += static_cast<int>(files.size());
        total_failed += figures.failed;
        (figures.failed == 0 ? types_passed : types_failed) += 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("damaged layer files, seed %llu: %d files, %d failed (%.1f s)\n",
                static_cast<unsigned long long>(seed), total_files, total_failed, seconds);
    if (total_failed != 0) {
        std::printf("the files whose reading failed are kept in %s\n", crashed.c_str());
    } else {
        fs::remove_all(folder);
    }
    std::printf("types: %d passed, %d failed\n", types_passed, types_failed);
    return total_failed == 0 ? 0 : 1;
}
