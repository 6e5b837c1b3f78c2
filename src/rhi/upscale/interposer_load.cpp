#include "rhi/upscale/interposer_load.hpp"

namespace varnel::rhi::upscale {

StreamlineLoad loadInterposer(const std::string& folder, const SignerCheck& check, InterposerLibrary& library) {
    std::filesystem::path file;
    if (!library.open(folder, file)) return StreamlineLoad::NoFile;
    StreamlineLoad result = StreamlineLoad::Loaded;
    std::string reason; // the start's note names the step, not the check's reason
    if (!check || !check(file, reason)) {
        result = StreamlineLoad::NotSigned;
    } else if (!library.load()) {
        result = StreamlineLoad::DidNotLoad;
    } else if (!library.takeEntryPoints()) {
        library.unload();
        result = StreamlineLoad::LacksEntryPoint;
    }
    library.close();
    return result;
}

} // namespace varnel::rhi::upscale
