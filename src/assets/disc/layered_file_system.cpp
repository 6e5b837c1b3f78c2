#include "assets/disc/layered_file_system.hpp"

#include "assets/disc/file_system_internal.hpp"
#include "core/files.hpp"

#include <map>

namespace varnel::assets {

using core::Outcome;

namespace {

class LayeredFileSystem final : public FileSystem {
public:
    explicit LayeredFileSystem(std::vector<std::unique_ptr<FileSystem>> layersInOrder)
        : layers(std::move(layersInOrder)) {}

    Outcome<std::optional<FileStat>> stat(std::string_view path) override {
        using Result = Outcome<std::optional<FileStat>>;
        auto located = locate(path);
        if (!located.ok) return Result::failure(std::move(located.error));
        if (!located.value) return std::optional<FileStat>{};
        return std::optional<FileStat>(located.value->stat);
    }

    Outcome<std::size_t> read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override {
        using Result = Outcome<std::size_t>;
        auto located = locate(path);
        if (!located.ok) return Result::failure(std::move(located.error));
        if (!located.value) return Result::failure(quotedPath(path, "' is not in any layer"));
        return located.value->layer->read(path, offset, out);
    }

    Outcome<std::unique_ptr<OpenFile>> openFile(std::string_view path) override {
        using Result = Outcome<std::unique_ptr<OpenFile>>;
        auto located = locate(path);
        if (!located.ok) return Result::failure(std::move(located.error));
        if (!located.value) return Result::failure(quotedPath(path, "' is not in any layer"));
        return located.value->layer->openFile(path);
    }

    Outcome<std::vector<DirEntry>> list(std::string_view path) override {
        using Result = Outcome<std::vector<DirEntry>>;
        auto located = locate(path);
        if (!located.ok) return Result::failure(std::move(located.error));
        if (!located.value || !located.value->stat.isDirectory)
            return Result::failure(quotedPath(path, "' is not a directory in any layer"));

        std::map<std::string, DirEntry> merged;
        for (const auto& layer : layers) {
            auto here = layer->stat(path);
            if (!here.ok) return Result::failure(std::move(here.error));
            if (!here.value) continue;
            if (!here.value->isDirectory) break; // a file hides everything below it
            auto entries = layer->list(path);
            if (!entries.ok) return Result::passOn(entries);
            for (DirEntry& entry : entries.value) {
                std::string key = core::lowerAscii(entry.name);
                merged.try_emplace(std::move(key), std::move(entry));
            }
        }
        std::vector<DirEntry> listing;
        listing.reserve(merged.size());
        for (auto& [key, entry] : merged) listing.push_back(std::move(entry));
        return listing;
    }

private:
    struct Located {
        FileSystem* layer = nullptr;
        FileStat stat;
    };

    Outcome<std::optional<Located>> locate(std::string_view path) {
        using Result = Outcome<std::optional<Located>>;
        auto components = checkPath(path);
        if (!components.ok) return Result::failure(std::move(components.error));

        // Every proper prefix must be a directory in the first layer that holds it.
        std::vector<std::string> prefix;
        for (std::size_t n = 0; n + 1 < components.value.size(); ++n) {
            prefix.push_back(components.value[n]);
            const std::string name = joinComponents(prefix);
            for (const auto& layer : layers) {
                auto found = layer->stat(name);
                if (!found.ok) return Result::failure(std::move(found.error));
                if (!found.value) continue;
                if (!found.value->isDirectory) return std::optional<Located>{};
                break;
            }
        }
        for (const auto& layer : layers) {
            auto found = layer->stat(path);
            if (!found.ok) return Result::failure(std::move(found.error));
            if (found.value) return std::optional<Located>(Located{layer.get(), *found.value});
        }
        return std::optional<Located>{};
    }

    std::vector<std::unique_ptr<FileSystem>> layers;
};

} // namespace

std::unique_ptr<FileSystem> layerFileSystems(std::unique_ptr<FileSystem> base,
                                             std::vector<std::unique_ptr<FileSystem>> overlays) {
    overlays.push_back(std::move(base));
    return std::make_unique<LayeredFileSystem>(std::move(overlays));
}

} // namespace varnel::assets
