#include "assets/disc/disc.hpp"

#include "assets/disc/chd.hpp"
#include "assets/disc/directory_file_system.hpp"
#include "assets/disc/iso9660.hpp"
#include "core/files.hpp"

#include <system_error>

namespace varnel::assets {

core::Outcome<std::unique_ptr<FileSystem>> openDisc(const std::filesystem::path& path) {
    using Result = core::Outcome<std::unique_ptr<FileSystem>>;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return openFolder(path);

    auto reader = openChd(path);
    if (!reader.ok) return Result::failure(std::move(reader.error));
    auto iso = openIso9660(std::move(reader.value));
    if (!iso.ok) return Result::wrap(core::pathText(path), iso);
    return std::move(iso.value);
}

} // namespace varnel::assets
