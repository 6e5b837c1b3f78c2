#include "assets/disc/iso9660.hpp"

#include "assets/disc/file_system_internal.hpp"
#include "core/bytes.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

namespace varnel::assets {

using core::Done;
using core::Outcome;

namespace {

constexpr std::uint32_t kSectorSize = 2048;
constexpr std::uint32_t kPrimaryDescriptorSector = 16;
constexpr int kMaxDepth = 16;
constexpr std::uint32_t kMaxDirectorySize = 16777216;
// Sibling directories may name one extent, so a crafted image of a few
// sectors could describe a tree of astronomical size. These bound the walk
// far above any real disc.
constexpr std::size_t kMaxNodes = 262144;
constexpr std::uint64_t kMaxDirectoryBytes = 67108864;

std::uint64_t wholeSectors(std::uint64_t size) { return (size + kSectorSize - 1) / kSectorSize; }

// The identifier as stored, less its version (";1") and one trailing '.'.
std::string isoFileName(std::string_view identifier) {
    std::string name(identifier.substr(0, identifier.find(';')));
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

struct IsoNode {
    bool isDirectory = false;
    std::uint32_t extent = 0;
    std::uint32_t size = 0;
    std::vector<DirEntry> entries; // a directory's listing in record order
};

class Iso9660 final : public FileSystem {
public:
    explicit Iso9660(std::unique_ptr<SectorReader> sectorReader)
        : reader(std::move(sectorReader)), sectorBuffer(kSectorSize) {}

    Outcome<Done> mount() {
        std::vector<std::uint8_t> descriptor(kSectorSize);
        auto readOk = reader->readSector(kPrimaryDescriptorSector, descriptor);
        if (!readOk.ok) return readOk;
        if (descriptor[0] != 1 || std::string_view(reinterpret_cast<const char*>(&descriptor[1]), 5) != "CD001")
            return Outcome<Done>::failure("sector 16 holds no ISO 9660 primary volume descriptor");
        core::ByteCursor volume(descriptor);
        const std::uint32_t blockSize = volume.u16At(128);
        if (blockSize != kSectorSize)
            return Outcome<Done>::failure("the volume has blocks of " + std::to_string(blockSize) + " bytes, not 2048");
        sectorCount = reader->sectorCount();
        IsoNode root;
        root.isDirectory = true;
        root.extent = volume.u32At(156 + 2);
        root.size = volume.u32At(156 + 10);
        std::set<std::uint32_t> ancestors;
        return walk(std::string(), std::move(root), ancestors, 0);
    }

    Outcome<std::optional<FileStat>> stat(std::string_view path) override {
        using Result = Outcome<std::optional<FileStat>>;
        auto node = find(path);
        if (!node.ok) return Result::passOn(node);
        if (node.value == nullptr) return std::optional<FileStat>{};
        FileStat result;
        result.isDirectory = node.value->isDirectory;
        result.size = result.isDirectory ? 0 : node.value->size;
        return std::optional<FileStat>(result);
    }

    Outcome<std::size_t> read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override {
        using Result = Outcome<std::size_t>;
        auto found = find(path);
        if (!found.ok) return Result::passOn(found);
        const IsoNode* node = found.value;
        if (node == nullptr) return Result::failure(quotedPath(path, "' is not on the disc"));
        if (node->isDirectory) return Result::failure(quotedPath(path, "' is a directory"));
        return readNode(path, *node, offset, out);
    }

    Outcome<std::unique_ptr<OpenFile>> openFile(std::string_view path) override;

    // A read of a found file; the path is for the failure texts.
    Outcome<std::size_t> readNode(std::string_view path, const IsoNode& node, std::uint64_t offset,
                                  std::span<std::uint8_t> out) {
        using Result = Outcome<std::size_t>;
        if (offset > node.size) return Result::failure(beyondEndText(path, offset, node.size));
        const std::uint64_t left = node.size - offset;
        const std::size_t count = left < out.size() ? static_cast<std::size_t>(left) : out.size();
        if (count == 0) return std::size_t{0};

        // The reader and the scratch sector are shared by every caller.
        const std::lock_guard<std::mutex> hold(readLock);
        std::size_t done = 0;
        while (done < count) {
            const auto position = static_cast<std::uint32_t>(offset + done);
            const std::uint32_t sector = node.extent + position / kSectorSize;
            const std::uint32_t within = position % kSectorSize;
            const std::size_t piece = std::min<std::size_t>(kSectorSize - within, count - done);
            const bool whole = piece == kSectorSize;
            auto sectorOk = reader->readSector(sector, whole ? out.subspan(done, kSectorSize)
                                                             : std::span<std::uint8_t>(sectorBuffer));
            if (!sectorOk.ok) return Result::failure(core::shownText(path) + ": " + sectorOk.error);
            if (!whole) std::copy_n(sectorBuffer.begin() + within, piece, out.data() + done);
            done += piece;
        }
        return count;
    }

    Outcome<std::vector<DirEntry>> list(std::string_view path) override {
        using Result = Outcome<std::vector<DirEntry>>;
        auto node = find(path);
        if (!node.ok) return Result::passOn(node);
        if (node.value == nullptr || !node.value->isDirectory)
            return Result::failure(quotedPath(path, "' is not a directory on the disc"));
        std::vector<DirEntry> listing = node.value->entries;
        sortListing(listing);
        return listing;
    }

private:
    Outcome<const IsoNode*> find(std::string_view path) const {
        using Result = Outcome<const IsoNode*>;
        auto components = checkPath(path);
        if (!components.ok) return Result::passOn(components);
        const auto it = index.find(core::lowerAscii(joinComponents(components.value)));
        return it == index.end() ? nullptr : &it->second;
    }

    bool fitsImage(const IsoNode& node) const {
        return static_cast<std::uint64_t>(node.extent) + wholeSectors(node.size) <= sectorCount;
    }

    // Counts one more listed file or directory against the limit.
    Outcome<Done> countEntry() {
        if (++listedEntries > kMaxNodes)
            return Outcome<Done>::failure("the image holds more than " + std::to_string(kMaxNodes) +
                                          " files and directories");
        return Done{};
    }

    Outcome<Done> walk(const std::string& path, IsoNode node, std::set<std::uint32_t>& ancestors, int depth) {
        using Result = Outcome<Done>;
        // The names come from the disc: the messages show them as outside text.
        const std::string label =
            path.empty() ? std::string("the root directory") : "directory '" + core::shownText(path) + "'";
        if (depth > kMaxDepth)
            return Result::failure(label + " is nested deeper than " + std::to_string(kMaxDepth) + " levels");
        if (node.size == 0 || node.size > kMaxDirectorySize)
            return Result::failure(label + " has an implausible size of " + std::to_string(node.size) + " bytes");
        if (!fitsImage(node))
            return Result::failure(label + ": its extent at sector " + std::to_string(node.extent) +
                                   " is outside the image");
        const std::uint32_t extent = node.extent;
        if (!ancestors.insert(extent).second) return Result::failure(label + " is its own ancestor (the tree loops)");
        const std::uint64_t sectors = wholeSectors(node.size);
        directoryBytesRead += sectors * kSectorSize;
        if (directoryBytesRead > kMaxDirectoryBytes)
            return Result::failure("the directories of the image hold more than " + std::to_string(kMaxDirectoryBytes) +
                                   " bytes");

        std::vector<std::uint8_t> data(sectors * kSectorSize);
        for (std::uint64_t i = 0; i < sectors; ++i) {
            auto sectorOk = reader->readSector(extent + static_cast<std::uint32_t>(i),
                                               std::span<std::uint8_t>(data).subspan(i * kSectorSize, kSectorSize));
            if (!sectorOk.ok) return Result::failure(label + ": " + sectorOk.error);
        }

        std::vector<std::pair<std::string, IsoNode>> subdirectories;
        std::size_t position = 0;
        while (position < node.size) {
            const std::size_t within = position % kSectorSize;
            const std::uint8_t length = data[position];
            if (length == 0) {
                position += kSectorSize - within;
                continue;
            }
            const std::uint8_t* record = &data[position];
            if (length < 33 || length > kSectorSize - within || 33u + record[32] > length)
                return Result::failure(label + ": a record at byte " + std::to_string(position) +
                                       " does not fit its sector");
            position += length;

            const std::string_view identifier(reinterpret_cast<const char*>(record + 33), record[32]);
            if (identifier.size() == 1 && (identifier[0] == '\0' || identifier[0] == '\1')) continue;
            const std::uint8_t flags = record[25];
            if ((flags & 0x80) != 0) return Result::failure(label + ": a file in several extents is not read");

            const std::string name = isoFileName(identifier);
            const auto checked = checkPath(name);
            // A leading separator is dropped by the path rules, so the one
            // component must also be the whole name.
            if (!checked.ok || checked.value.size() != 1 || checked.value[0] != name)
                return Result::failure(label + ": '" + core::shownText(name) +
                                       "' is not a name this reads (empty, or with a separator, a ':' or a control "
                                       "character)");
            IsoNode child;
            child.isDirectory = (flags & 0x02) != 0;
            core::ByteCursor fields({record, length});
            child.extent = fields.u32At(2);
            child.size = fields.u32At(10);
            if (!child.isDirectory && !fitsImage(child))
                return Result::failure(label + ": '" + core::shownText(name) + "' (sector " +
                                       std::to_string(child.extent) + ", " + std::to_string(child.size) +
                                       " bytes) is outside the image");

            if (auto counted = countEntry(); !counted.ok) return counted;
            node.entries.push_back(DirEntry{name, child.isDirectory, child.isDirectory ? 0u : child.size});
            std::string childPath = path.empty() ? name : path + "/" + name;
            if (child.isDirectory) {
                subdirectories.emplace_back(std::move(childPath), std::move(child));
                continue;
            }
            if (!index.try_emplace(core::lowerAscii(childPath), std::move(child)).second)
                return Result::failure(label + ": '" + core::shownText(name) + "' is listed twice");
        }

        if (!index.try_emplace(core::lowerAscii(path), std::move(node)).second)
            return Result::failure(label + " has the name of another file or directory");

        std::vector<std::uint8_t>().swap(data); // not held while the subdirectories are walked
        for (auto& [childPath, child] : subdirectories) {
            auto walked = walk(childPath, std::move(child), ancestors, depth + 1);
            if (!walked.ok) return walked;
        }
        ancestors.erase(extent);
        return Done{};
    }

    std::unique_ptr<SectorReader> reader;
    std::unordered_map<std::string, IsoNode> index;
    std::vector<std::uint8_t> sectorBuffer;
    std::mutex readLock;
    std::uint32_t sectorCount = 0;
    std::uint64_t directoryBytesRead = 0; // during the mount
    std::size_t listedEntries = 0;        // during the mount
};

// A file of the image, found once: its node does not move while the file
// system lives, and reads share the image's lock and scratch sector.
class IsoFile final : public OpenFile {
public:
    IsoFile(Iso9660& image, const IsoNode& found, std::string discPath)
        : iso(image), node(found), path(std::move(discPath)) {}
    Outcome<std::size_t> read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return iso.readNode(path, node, offset, out);
    }

private:
    Iso9660& iso;
    const IsoNode& node;
    std::string path;
};

Outcome<std::unique_ptr<OpenFile>> Iso9660::openFile(std::string_view path) {
    using Result = Outcome<std::unique_ptr<OpenFile>>;
    auto found = find(path);
    if (!found.ok) return Result::passOn(found);
    if (found.value == nullptr) return Result::failure(quotedPath(path, "' is not on the disc"));
    if (found.value->isDirectory) return Result::failure(quotedPath(path, "' is a directory"));
    return std::unique_ptr<OpenFile>(std::make_unique<IsoFile>(*this, *found.value, std::string(path)));
}

} // namespace

Outcome<std::unique_ptr<FileSystem>> openIso9660(std::unique_ptr<SectorReader> reader) {
    using Result = Outcome<std::unique_ptr<FileSystem>>;
    auto iso = std::make_unique<Iso9660>(std::move(reader));
    auto mounted = iso->mount();
    if (!mounted.ok) return Result::failure(std::move(mounted.error));
    return std::unique_ptr<FileSystem>(std::move(iso));
}

} // namespace varnel::assets
