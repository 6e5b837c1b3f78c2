#include "assets/disc/file_system.hpp"

#include "assets/disc/file_system_internal.hpp"

namespace varnel::assets {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// A control byte (NUL included) would cut a host path short or forge a line
// of a message, so no component may hold one.
bool isControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The reason a component is refused, or nothing when it is fine.
const char* componentFault(const std::string& component) {
    if (component.empty()) return "has an empty component";
    if (component == "." || component == "..") return "has a '.' or '..' component";
    for (const char c : component)
        if (c == ':') return "has a ':' in a component";
    for (const char c : component)
        if (isControlByte(c)) return "has a control character in a component";
    return nullptr;
}

// A file read by its path each time, for a file system with no handles.
class PathFile final : public OpenFile {
public:
    PathFile(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
    core::Outcome<std::size_t> read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return files_.read(path_, offset, out);
    }

private:
    FileSystem& files_;
    std::string path_;
};

} // namespace

core::Outcome<std::unique_ptr<OpenFile>> FileSystem::openFile(std::string_view path) {
    using Result = core::Outcome<std::unique_ptr<OpenFile>>;
    auto found = stat(path);
    if (!found.ok) return Result::passOn(found);
    if (!found.value) return Result::failure(quotedPath(path, "' is not there"));
    if (found.value->isDirectory) return Result::failure(quotedPath(path, "' is a directory"));
    return std::unique_ptr<OpenFile>(std::make_unique<PathFile>(*this, std::string(path)));
}

core::Outcome<std::vector<std::string>> checkPath(std::string_view path) {
    using Result = core::Outcome<std::vector<std::string>>;
    std::vector<std::string> components;
    std::string current;
    bool afterSeparator = false;

    const auto take = [&]() -> const char* {
        if (const char* fault = componentFault(current)) return fault;
        components.push_back(std::move(current));
        current.clear();
        return nullptr;
    };
    const auto refuse = [&](const char* reason) {
        std::string text = "path '";
        text.append(core::shownText(path)).append("' ").append(reason);
        return Result::failure(std::move(text));
    };

    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (isSeparator(c)) {
            if (i == 0) continue;
            if (const char* fault = take()) return refuse(fault);
            afterSeparator = true;
        } else {
            current.push_back(c);
            afterSeparator = false;
        }
    }
    if (!current.empty() || afterSeparator) {
        if (const char* fault = take()) return refuse(fault);
    }
    return components;
}

std::string joinComponents(const std::vector<std::string>& components) {
    std::string joined;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) joined.push_back('/');
        joined += components[i];
    }
    return joined;
}

} // namespace varnel::assets
