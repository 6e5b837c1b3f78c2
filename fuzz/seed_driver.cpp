// A fuzz target's entry point run without libFuzzer, as a test of the
// sanitizer build: every seed file of the folders and files given and the
// empty input, then a fixed sequence of mutations of them (bits flipped,
// bytes set, inserted and removed, words set to edge values, inputs cut
// short, a piece of another seed spliced in) until a number of runs or a
// time limit is reached. The generator's seed is fixed, so a failing run
// repeats. When a sanitizer stops the program, the input in hand is written
// to crash-NAME-RUN.bin in the current folder and named on standard error;
// the target run with that file as its only argument replays it.
//
//   NAME_fuzz [--runs N] [--seconds S] FOLDER|FILE...

#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The input being run and its name, for the death callback.
const std::vector<std::uint8_t>* g_input = nullptr;
std::uint64_t g_run = 0;
const char* g_program = "fuzz";

void writeCrash() {
    if (g_input == nullptr) return;
    const char* slash = std::strrchr(g_program, '/');
    char name[256];
    std::snprintf(name, sizeof name, "crash-%s-%llu.bin", slash ? slash + 1 : g_program,
                  static_cast<unsigned long long>(g_run));
    if (std::FILE* f = std::fopen(name, "wb")) {
        if (!g_input->empty()) std::fwrite(g_input->data(), 1, g_input->size(), f);
        std::fclose(f);
        std::fprintf(stderr, "fuzz: run %llu failed; its input is in %s\n", static_cast<unsigned long long>(g_run),
                     name);
    }
}

struct Rng {
    std::uint64_t s = 0x9e3779b97f4a7c15u;
    std::uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

constexpr std::size_t kMaxInput = std::size_t{1} << 20;

void mutate(std::vector<std::uint8_t>& in, const std::vector<std::vector<std::uint8_t>>& seeds, Rng& rng) {
    static constexpr std::array<std::uint32_t, 8> kWords = {0u,      1u,          0x7fu,       0x80u,
                                                            0xffffu, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    const int steps = 1 + static_cast<int>(rng.below(4));
    for (int step = 0; step < steps; ++step) {
        switch (rng.below(in.empty() ? 2 : 8)) {
            case 0: // a random byte inserted
            case 1:
                if (in.size() < kMaxInput)
                    in.insert(in.begin() + static_cast<std::ptrdiff_t>(rng.below(in.size() + 1)),
                              static_cast<std::uint8_t>(rng.next()));
                break;
            case 2:
                in[rng.below(in.size())] ^= static_cast<std::uint8_t>(1u << rng.below(8));
                break;
            case 3:
                in[rng.below(in.size())] = static_cast<std::uint8_t>(rng.next());
                break;
            case 4: { // a run of bytes removed
                const std::size_t at = rng.below(in.size());
                const std::size_t n = 1 + rng.below(std::min<std::size_t>(in.size() - at, 64));
                in.erase(in.begin() + static_cast<std::ptrdiff_t>(at),
                         in.begin() + static_cast<std::ptrdiff_t>(at + n));
                break;
            }
            case 5:
                in.resize(rng.below(in.size()));
                break; // cut short
            case 6: {  // an edge value written as a little-endian word
                if (in.size() < 4) break;
                const std::uint32_t w = kWords[rng.below(kWords.size())];
                std::memcpy(in.data() + rng.below(in.size() - 3), &w, 4);
                break;
            }
            default: { // a piece of a seed written over the input
                const auto& other = seeds[rng.below(seeds.size())];
                if (other.empty()) break;
                const std::size_t from = rng.below(other.size());
                const std::size_t n = 1 + rng.below(std::min<std::size_t>(other.size() - from, 256));
                const std::size_t at = rng.below(in.size());
                const std::size_t fit = std::min(n, in.size() - at);
                std::memcpy(in.data() + at, other.data() + from, fit);
                break;
            }
        }
    }
}

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

int usage(const char* program, const char* why) {
    std::fprintf(stderr, "%s: %s\nusage: %s [--runs N] [--seconds S] FOLDER|FILE...\n", program, why, program);
    return 2;
}

bool number(const char* text, unsigned long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text, &end, 10);
    return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0;
}

} // namespace

int main(int argc, char** argv) {
    g_program = argv[0];
    unsigned long long runs = 2000, seconds = 60;
    std::vector<std::filesystem::path> places;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" || a == "--seconds") {
            if (i + 1 >= argc || !number(argv[i + 1], a == "--runs" ? runs : seconds))
                return usage(argv[0], (a + " needs a whole number").c_str());
            ++i;
        } else {
            places.emplace_back(a);
        }
    }
    std::vector<std::vector<std::uint8_t>> seeds(1); // the empty input first
    for (const auto& place : places) {
        std::error_code error;
        if (std::filesystem::is_directory(place, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(place, error))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end()); // the same order on every machine
            for (const auto& f : files) {
                seeds.emplace_back();
                if (!readFile(f, seeds.back())) return usage(argv[0], ("cannot read " + f.string()).c_str());
            }
        } else {
            seeds.emplace_back();
            if (!readFile(place, seeds.back())) return usage(argv[0], ("cannot read " + place.string()).c_str());
        }
    }
    __sanitizer_set_death_callback(writeCrash);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::uint8_t> input;
    g_input = &input;
    Rng rng;
    std::uint64_t done = 0;
    for (const auto& seed : seeds) {
        input = seed;
        g_run = done++;
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // Given only files, a replay: no mutations.
    const bool replay = !places.empty() && std::none_of(places.begin(), places.end(), [](const auto& p) {
        std::error_code error;
        return std::filesystem::is_directory(p, error);
    });
    std::uint64_t mutated = 0;
    while (!replay && mutated < runs && std::chrono::steady_clock::now() < until) {
        input = seeds[rng.below(seeds.size())];
        mutate(input, seeds, rng);
        g_run = done++;
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++mutated;
    }
    g_input = nullptr;
    std::printf("%s: %zu seeds and %llu mutations run\n", argv[0], seeds.size(),
                static_cast<unsigned long long>(mutated));
    return 0;
}
