// Damaged layer files of every type the tool reads must be read or refused with a message: never
// crash the tool, corrupt its memory or hang it. Small valid files of each type are written, then
// damaged (bits flipped, bytes overwritten, runs of noise, header fields set to extremes, parts cut
// out or repeated, the end cut off), and each damaged file is read by the tool's own layer reading
// in a process of its own, under a hang guard and an address-space cap. OpenImageIO and the
// libraries under it are not built with sanitizers: run this under glibc's heap checker
// (scripts/test does) to catch their writes past a buffer.
//
//   layer_files_fuzz SEED FILES_PER_TYPE
//
// The damage is a function of SEED, the type's name and the file's number alone, so a run repeats
// whatever the number of processes or the other types. A file that crashes the reading is kept,
// with what the reading printed, in a folder the output names; the exit status is 1 then.
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/render_world.h"
#include "tools/image_files.h"
#include "tools/image_types.h"

namespace {

namespace fs = std::filesystem;

// A reading that takes this long has hung. The slowest damaged files seen here claim a layer of
// nearly the largest size and are decoded whole before their damage shows: a WebP file of 343
// bytes took 36 s of processor time, some OpenEXR files 15 s. Waiting (a lock never released)
// takes no processor time, so a longer bound on the clock catches that.
constexpr unsigned ProcessorSeconds = 400;
constexpr unsigned ClockSeconds = 900;
// Damaged headers may claim the largest layer, 16384x16384, which the tool reads as gigabytes of
// floats; beyond the cap the tool refuses the file as out of memory, as a smaller machine would.
constexpr rlim_t AddressSpace = rlim_t{4} << 30;

// How a reading process ends, besides by a signal.
constexpr int ReadStatus = 40;
constexpr int RefusedStatus = 41;

// Writer settings worth a seed file of their own: decoders are where the faults lie, and each
// compression has its own.
struct Variant {
    std::string extension;  // empty: the type's own
    std::map<std::string, std::string> text;
    std::map<std::string, int> numbers;
    int tile = 0;  // tile side, 0 for scanlines
};

std::vector<Variant> VariantsOf(std::string_view type) {
    if (type == "openexr") {
        std::vector<Variant> variants;
        for (const char* compression :
             {"none", "rle", "zip", "zips", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"}) {
            variants.push_back({"", {{"compression", compression}}, {}, 0});
        }
        variants.push_back({"", {{"compression", "zip"}}, {}, 16});
        return variants;
    }
    if (type == "tiff") {
        std::vector<Variant> variants;
        for (const char* compression : {"none", "lzw", "zip", "packbits", "jpeg"}) {
            variants.push_back({"", {{"compression", compression}}, {}, 0});
        }
        variants.push_back({"", {{"compression", "lzw"}}, {}, 16});
        variants.push_back({"", {{"planarconfig", "separate"}}, {}, 0});
        return variants;
    }
    if (type == "jpeg") {
        return {{"", {}, {}, 0},
                {"", {}, {{"jpeg:progressive", 1}}, 0},
                {"", {{"jpeg:subsampling", "4:2:0"}}, {}, 0}};
    }
    if (type == "jpeg2000") {
        return {{".jp2", {}, {}, 0}, {".j2k", {}, {}, 0}};
    }
    if (type == "targa") {
        return {{"", {{"compression", "none"}}, {}, 0}, {"", {{"compression", "rle"}}, {}, 0}};
    }
    if (type == "pnm") {
        return {{".pnm", {}, {{"pnm:binary", 1}}, 0},
                {".pnm", {}, {{"pnm:binary", 0}}, 0},
                {".pbm", {}, {{"pnm:binary", 1}, {"oiio:BitsPerSample", 1}}, 0},
                {".pfm", {}, {}, 0}};
    }
    if (type == "webp") {
        return {{"", {{"compression", "webp"}}, {}, 0}, {"", {{"compression", "lossless"}}, {}, 0}};
    }
    if (type == "dpx") {
        return {{"", {}, {}, 0},
                {"", {}, {{"oiio:BitsPerSample", 10}}, 0},
                {"", {}, {{"oiio:BitsPerSample", 12}}, 0}};
    }
    return {{"", {}, {}, 0}};
}

// Pixels with flat runs, ramps and noise, so that run-length and predictive coders meet all
// three.
std::vector<float> Pixels(int width, int height, int channels, std::mt19937& random) {
    std::vector<float> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) *
                              static_cast<size_t>(channels));
    std::uniform_real_distribution<float> noise(0, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                float& p = pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                   static_cast<size_t>(x)) *
                                      static_cast<size_t>(channels) +
                                  static_cast<size_t>(c)];
                switch (y % 3) {
                    case 0:
                        p = x < width / 2 ? 0.25f * static_cast<float>(c) : 1.0f;
                        break;
                    case 1:
                        p = static_cast<float>(x + c) / static_cast<float>(width + channels);
                        break;
                    default:
                        p = noise(random);
                }
            }
        }
    }
    return pixels;
}

// Writes one seed file; false where the writer takes no such image.
bool WriteSeed(const std::string& path, const Variant& variant, int width, int height, int channels,
               OIIO::TypeDesc depth, std::mt19937& random) {
    OIIO::ImageSpec image(width, height, channels, depth);
    if (channels == 2) {
        image.channelnames = {"Y", "A"};
    }
    image.alpha_channel = channels == 2 || channels == 4 ? channels - 1 : -1;
    image.attribute("oiio:UnassociatedAlpha", 1);
    for (const auto& [name, value] : variant.text) {
        image.attribute(name, value);
    }
    for (const auto& [name, value] : variant.numbers) {
        image.attribute(name, value);
    }
    if (variant.tile != 0) {
        image.tile_width = image.tile_height = variant.tile;
    }
    auto output = OIIO::ImageOutput::create(path);
    if (!output || (variant.tile != 0 && !output->supports("tiles"))) {
        return false;
    }
    const std::vector<float> pixels = Pixels(width, height, channels, random);
    const bool written = output->open(path, image) &&
                         output->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) &&
                         output->close();
    OIIO::geterror();  // a refused setting's message, which would pile up
    return written;
}

// Valid files of every type read, several channel counts, depths and sizes each, in
// `folder/TYPE/`; only files the tool reads whole are kept. False when a type has none.
bool WriteSeeds(const fs::path& folder) {
    const int sizes[][2] = {{1, 1}, {5, 3}, {17, 9}, {40, 33}, {64, 64}};
    std::mt19937 random(1);
    bool every_type = true;
    for (const tool::SafelyReadType& type : tool::TypesReadSafely()) {
        const fs::path seeds = folder / type.type;
        fs::create_directories(seeds);
        std::set<std::string> kept;
        int tried = 0;
        for (const Variant& variant : VariantsOf(type.type)) {
            for (const int channels : {1, 2, 3, 4}) {
                if (type.type == "dpx" && channels == 2) {
                    continue;  // OpenImageIO's DPX writer aborts on an assertion
                }
                for (const OIIO::TypeDesc depth :
                     {OIIO::TypeDesc::UINT8, OIIO::TypeDesc::UINT16, OIIO::TypeDesc::FLOAT}) {
                    const auto& size = sizes[tried % std::size(sizes)];
                    const std::string path =
                        (seeds / ("seed" + std::to_string(tried++) +
                                  std::string(variant.extension.empty() ? type.extension
                                                                        : variant.extension)))
                            .string();
                    bool good = WriteSeed(path, variant, size[0], size[1], channels, depth, random);
                    if (good) {
                        try {
                            tool::ReadLayerImage(path, PF_PixelFormat_ARGB32);
                        } catch (const std::exception&) {
                            good = false;
                        }
                    }
                    std::ifstream file(path, std::ios::binary);
                    // Writers turn some requests into the same file (16 bits as 8 in BMP).
                    if (!good || !kept.insert(std::string(std::istreambuf_iterator<char>(file),
                                                          std::istreambuf_iterator<char>()))
                                      .second) {
                        fs::remove(path);
                    }
                }
            }
        }
        if (kept.empty()) {
            std::fprintf(stderr, "no valid %s file could be written to damage\n",
                         std::string(type.type).c_str());
            every_type = false;
        }
    }
    return every_type;
}

struct Seed {
    std::string extension;
    std::string bytes;
};

std::vector<Seed> LoadSeeds(const fs::path& folder) {
    std::vector<fs::path> paths{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(paths.begin(), paths.end());
    std::vector<Seed> seeds;
    for (const fs::path& path : paths) {
        std::ifstream file(path, std::ios::binary);
        seeds.push_back(
            {path.extension().string(),
             std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
    return seeds;
}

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

// Ends a child process without the static destructors: log4cplus's (loaded for OpenImageIO's
// DICOM reader) waits for threads that only the parent has.
[[noreturn]] void EndChild(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

// PNG guards every chunk with a CRC, and libpng refuses a chunk whose CRC fails before it looks
// inside: most damage would stop there. The chunks that still lie within the file get their CRCs
// made right again, so that the damage reaches the decoder.
void RepairPngChecksums(std::string& bytes) {
    const auto number = [&](size_t at) {
        uint32_t n = 0;
        for (size_t i = 0; i < 4; ++i) {
            n = n << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return n;
    };
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint64_t length = number(at);
        if (length > bytes.size() - at - 12) {
            return;
        }
        const auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        const uint32_t crc = static_cast<uint32_t>(crc32(0, chunk, static_cast<uInt>(length + 4)));
        for (size_t i = 0; i < 4; ++i) {
            bytes[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
        }
        at += 12 + length;
    }
}

// Reads the layer file as the tool does, in this process, and ends it with how that went.
[[noreturn]] void ReadInThisProcess(const std::string& path, const std::string& log,
                                    PF_PixelFormat format) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::close(out);
    }
    const rlimit space{AddressSpace, AddressSpace};
    // SIGXCPU at the soft limit; the kernel sends SIGKILL at the hard one.
    const rlimit processor{ProcessorSeconds, ProcessorSeconds + 10};
    ::setrlimit(RLIMIT_AS, &space);
    ::setrlimit(RLIMIT_CPU, &processor);
    ::alarm(ClockSeconds);
    int status = RefusedStatus;
    try {
        tool::ReadLayerImage(path, format);  // the image freed, so that the heap is checked
        status = ReadStatus;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    EndChild(status);
}

// What ended a reading process that neither read nor refused its file.
std::string Crash(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::string what = std::string("killed by SIG") + sigabbrev_np(signal);
        if (signal == SIGXCPU) {
            what += ": a hang, over " + std::to_string(ProcessorSeconds) + " s of processor time";
        } else if (signal == SIGALRM) {
            what += ": a hang, over " + std::to_string(ClockSeconds) + " s";
        }
        return what;
    }
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

struct Counts {
    int read = 0;
    int refused = 0;
    int crashed = 0;
};

// A reading in progress.
struct Reading {
    std::string file;
    std::string log;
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

    std::fflush(nullptr);
    const pid_t writer = ::fork();
    if (writer == 0) {
        EndChild(WriteSeeds(seeds) ? 0 : 1);
    }
    // A reader that fails on the valid files fails the run here.
    int writer_status = 0;
    if (writer < 0 || ::waitpid(writer, &writer_status, 0) != writer) {
        std::perror("the seed files could not be written");
        return 2;
    }
    if (!WIFEXITED(writer_status) || WEXITSTATUS(writer_status) != 0) {
        std::printf("the seed files could not be written and read (%s); they are in %s\n",
                    Crash(writer_status).c_str(), seeds.c_str());
        std::printf("types: 0 passed, %zu failed\n", tool::TypesReadSafely().size());
        return 1;
    }

    // As many readings at once as this process may use processors, as nproc counts them.
    cpu_set_t usable;
    const int processors =
        ::sched_getaffinity(0, sizeof usable, &usable) == 0 ? std::max(1, CPU_COUNT(&usable)) : 1;
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64,
                                      PF_PixelFormat_ARGB128};
    Counts total;
    int types_passed = 0;
    int types_failed = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const tool::SafelyReadType& read : tool::TypesReadSafely()) {
        const std::string type(read.type);
        const std::vector<Seed> type_seeds = LoadSeeds(seeds / type);
        const auto type_started = std::chrono::steady_clock::now();
        Counts counts;
        std::map<pid_t, Reading> running;
        const auto finish_one = [&] {
            int status = 0;
            const pid_t pid = ::wait(&status);
            if (pid < 0 && errno != EINTR) {
                std::perror("wait");
                std::exit(2);
            }
            const auto it = running.find(pid);
            if (it == running.end()) {
                return;
            }
            const Reading reading = it->second;
            running.erase(it);
            if (WIFEXITED(status) && WEXITSTATUS(status) == ReadStatus) {
                ++counts.read;
            } else if (WIFEXITED(status) && WEXITSTATUS(status) == RefusedStatus) {
                ++counts.refused;
            } else {
                ++counts.crashed;
                const fs::path kept = crashed / fs::path(reading.file).filename();
                fs::rename(reading.file, kept);
                fs::rename(reading.log, kept.string() + ".log");
                std::printf("%s: %s, %s\n", type.c_str(), kept.c_str(), Crash(status).c_str());
                return;
            }
            fs::remove(reading.file);
            fs::remove(reading.log);
        };
        for (int i = 0; i < files_per_type; ++i) {
            std::vector<uint32_t> key{static_cast<uint32_t>(seed),
                                      static_cast<uint32_t>(seed >> 32), static_cast<uint32_t>(i)};
            key.insert(key.end(), type.begin(), type.end());
            std::seed_seq mixed(key.begin(), key.end());
            std::mt19937_64 random(mixed);
            const Seed& source = type_seeds[random() % type_seeds.size()];
            const std::string file = (folder / (type + "-" + std::to_string(seed) + "-" +
                                                std::to_string(i) + source.extension))
                                         .string();
            std::string damaged = Damage(source.bytes, random);
            // Some with their damage caught by the CRCs, most with it passed on.
            if (type == "png" && random() % 4 != 0) {
                RepairPngChecksums(damaged);
            }
            std::ofstream(file, std::ios::binary) << damaged;
            while (running.size() >= static_cast<size_t>(processors)) {
                finish_one();
            }
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ReadInThisProcess(file, file + ".log", formats[i % std::size(formats)]);
            }
            if (pid < 0) {
                std::perror("fork");
                return 2;
            }
            running[pid] = {file, file + ".log"};
        }
        while (!running.empty()) {
            finish_one();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - type_started).count();
        std::printf("%-8s %d files from %zu seeds: %d read, %d refused, %d crashed (%.1f s)\n",
                    type.c_str(), files_per_type, type_seeds.size(), counts.read, counts.refused,
                    counts.crashed, seconds);
        std::fflush(stdout);
        total.read += counts.read;
        total.refused += counts.refused;
        total.crashed += counts.crashed;
        (counts.crashed == 0 ? types_passed : types_failed) += 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("damaged layer files, seed %llu: %d read, %d refused, %d crashed (%.1f s)\n",
                static_cast<unsigned long long>(seed), total.read, total.refused, total.crashed,
                seconds);
    if (total.crashed != 0) {
        std::printf("the files that crashed the reading are kept in %s\n", crashed.c_str());
    } else {
        fs::remove_all(folder);
    }
    std::printf("types: %d passed, %d failed\n", types_passed, types_failed);
    return total.crashed == 0 ? 0 : 1;
}
