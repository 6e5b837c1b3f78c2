/*
 * Builds test input for CHD reading: a repeatable file tree with data of differing
 * compressibility, and CHD images of an ISO in a chosen codec. The names in the codec list are
 * what the image builder accepts; it either writes the image in process or runs chdman and reads
 * its output back from the work directory.
 */
#include "support/chd_images.hpp"

#include "support/chd_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <stdexcept>

namespace varnel::test {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    const std::string text = readFile(path);
    return {text.begin(), text.end()};
}

// A linear congruential generator: the same files on every run.
struct Numbers {
    std::uint32_t state;
    std::uint32_t next() {
        // Unsigned wraparound is the modulus; the shift drops the low bits, which repeat with
        // short periods.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

} // namespace

// Sizes add up to about six parts: one each for symbols, words, noise and zeros, two for the mix.
// All files draw from one number sequence, so an added draw changes every later one. totalBytes
// must be at least 12, or part / 2 is zero as a divisor.
void writeMixedTree(const fs::path& root, std::size_t totalBytes) {
    Numbers numbers{2024};
    const std::size_t part = totalBytes / 6;
    std::string symbols(part, '\0');
    for (char& c : symbols) c = static_cast<char>('A' + numbers.next() % 16);
    writeFile(root / "DATA" / "SYMBOLS.BIN", symbols);
    std::string text;
    static const char* const words[] = {"track", "corner", "engine", "gear", "lap", "pit", "wheel", "road"};
    while (text.size() < part) {
        text += words[numbers.next() % 8];
        text += numbers.next() % 9 == 0 ? '\n' : ' ';
    }
    writeFile(root / "DATA" / "WORDS.TXT", text);
    std::string noise(part, '\0');
    for (char& c : noise) c = static_cast<char>(numbers.next());
    writeFile(root / "MEDIA" / "NOISE.BIN", noise);
    writeFile(root / "MEDIA" / "ZEROS.BIN", std::string(part, '\0'));
    std::string mixed;
    while (mixed.size() < 2 * part) {
        // Starting in the first half keeps substr in range; repeated stretches give matches far
        // apart.
        mixed += symbols.substr(numbers.next() % (part / 2), 3000);
        mixed += noise.substr(numbers.next() % (part / 2), 500);
    }
    writeFile(root / "MEDIA" / "MIXED.BIN", mixed);
    writeFile(root / "README.TXT", "a synthetic disc for the read-ahead tests\n");
    writeFile(root / "DATA" / "EMPTY.BIN", std::string());
}

std::vector<std::string> everyChdCodec() {
    return {"chdman", "cdzl", "cdlz", "cdfl", "zlib", "lzma", "huff", "flac", "zstd", "cdzs"};
}

std::vector<std::uint8_t> chdImageOf(const std::string& codec, const fs::path& iso, const fs::path& work) {
    const std::vector<std::uint8_t> isoBytes = bytesOf(iso);
    const auto sectors = static_cast<std::uint32_t>(isoBytes.size() / 2048);
    const fs::path out = work / (codec + ".chd");
    if (codec == "zstd" || codec == "cdzs") {
        ChdSpec spec;
        spec.codec = codec;
        spec.data = cookedFrames(isoBytes);
        spec.metadata = {{"CHT2", cdTrackMetadata("MODE1", sectors)}};
        return writeChd(spec).bytes;
    }
    // "chdman" starts with "ch", so it needs its own test; it passes no -c and gets the tool's
    // default codecs.
    if (codec == "chdman" || codec.rfind("cd", 0) == 0) {
        std::vector<std::string> arguments{"chdman", "createcd", "-f", "-i", iso.string(), "-o", out.string()};
        if (codec != "chdman") arguments.insert(arguments.end(), {"-c", codec});
        runProgram(arguments);
        return bytesOf(out);
    }
    // Data codecs: cooked frames as a raw image with the track's metadata,
    // then copied with the codec.
    const fs::path frames = work / "frames.bin";
    // Fixed names: calls running at the same time need separate work directories.
    const fs::path raw = work / "raw.chd";
    writeFile(frames, cookedFrames(isoBytes));
    // A hunk holds eight units: 8 * 2448 = 19584.
    runProgram({"chdman", "createraw", "-f", "-i", frames.string(), "-o", raw.string(), "-hs", "19584", "-us", "2448",
                "-c", "none"});
    runProgram({"chdman", "addmeta", "-i", raw.string(), "-t", "CHT2", "-vt", cdTrackMetadata("MODE1", sectors)});
    runProgram({"chdman", "copy", "-f", "-i", raw.string(), "-o", out.string(), "-c", codec});
    return bytesOf(out);
}

} // namespace varnel::test
