#include "host/disc_choice.hpp"

#include "assets/disc/chd.hpp"
#include "assets/disc/sector_reader.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "config/settings_table.hpp"
#include "core/files.hpp"
#include "core/text.hpp"
#include "host/disc_manifest.hpp"

namespace varnel::host {

namespace fs = std::filesystem;
using core::Outcome;
using core::pathText;

namespace {

// The opened game seen as a file system: every file the unpack writes comes
// from a disc that passed the release check.
class CheckedDisc : public assets::FileSystem {
public:
    CheckedDisc(std::unique_ptr<assets::GameFiles> game, std::uint64_t imageBytes)
        : imageBytes(imageBytes), game_(std::move(game)) {}
    Outcome<std::optional<assets::FileStat>> stat(std::string_view path) override { return game_->files->stat(path); }
    Outcome<std::size_t> read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override {
        return game_->files->read(path, offset, out);
    }
    Outcome<std::vector<assets::DirEntry>> list(std::string_view path) override { return game_->files->list(path); }
    Outcome<std::unique_ptr<assets::OpenFile>> openFile(std::string_view path) override {
        return game_->files->openFile(path);
    }

    const std::uint64_t imageBytes; // the data the image holds: its sectors times 2,048

private:
    std::unique_ptr<assets::GameFiles> game_;
};

// Whether the image fails its own checks (a file cut short or bytes changed),
// as opposed to a whole image that is not one this program reads.
bool imageDamaged(std::string_view failure) {
    for (const std::string_view sign :
         {"damaged", "outside the file", "does not match", "cannot read the hunk map", "cannot read the file"})
        if (failure.find(sign) != std::string_view::npos) return true;
    return false;
}

DiscChoice failChoice(DiscChoice choice, std::string failure) {
    choice.failed = true;
    choice.failure = std::move(failure);
    return choice;
}

DiscChoice useDisc(DiscChoice choice, const DiscRequest& request, fs::path disc) {
    if (!request.droppedChd.empty()) {
        // A run that sets up no disc has none to name.
        choice.report.push_back(disc.empty()
                                    ? "the disc image dropped on varnel is not used: this run sets up no disc"
                                    : "the disc image dropped on varnel is not used: a disc is set up already (" +
                                          pathText(disc) + ")");
    }
    choice.path = std::move(disc);
    return choice;
}

DiscChoice unpack(DiscChoice choice, const fs::path& chd, const fs::path& unpackFolder, DiscSetupUi& ui,
                  const DiscOpener& opener) {
    choice.report.push_back("setting up the disc from " + pathText(chd));
    auto opened = opener(chd);
    // Texts from the disc may quote its names: their control bytes are written
    // out so that a line feed cannot split the message nor a NUL cut it.
    if (!opened.ok) opened.error = core::escapeControls(opened.error);
    // The settings file may be made before this: what the refusal keeps from
    // being written is the unpack.
    if (!opened.ok && imageDamaged(opened.error)) {
        ui.tell("Varnel: the disc image is damaged",
                pathText(chd) +
                    "\nis damaged or incomplete: a copy or a download that stopped early, or a file changed since, "
                    "does this.\n\nMake the CHD from your disc again, or copy it again, then start Varnel with it. "
                    "Nothing was unpacked.\n\n(" +
                    opened.error + ")",
                true);
        return failChoice(std::move(choice),
                          "the disc image is damaged or incomplete (" + opened.error + "): make or copy it again");
    }
    if (!opened.ok) {
        ui.tell("Varnel: not the game's disc",
                pathText(chd) + "\nis not a disc image Varnel can use: " + opened.error +
                    "\n\nVarnel reads Corvessa, USA release (SXPR-27514), as a CHD file. Nothing was unpacked.",
                true);
        return failChoice(std::move(choice), "not a disc image Varnel can use: " + opened.error);
    }
    std::unique_ptr<assets::FileSystem> disc = std::move(opened.value);
    DiscExtraction extraction = ui.showProgress([&](const ProgressCallback& progress) {
        const auto* checked = dynamic_cast<const CheckedDisc*>(disc.get());
        return unpackDisc(*disc, unpackFolder, progress, checked != nullptr ? checked->imageBytes : 0);
    });
    disc.reset();
    extraction.text = core::escapeControls(extraction.text);
    switch (extraction.kind) {
        case DiscExtraction::Cancelled:
            ui.tell("Varnel: first start",
                    "The game's files were not unpacked, and nothing was kept.\nStart Varnel again to choose your disc "
                    "image.",
                    false);
            return failChoice(std::move(choice), "the unpacking was cancelled: nothing was kept");
        case DiscExtraction::Failed:
            ui.tell("Varnel: the unpacking failed", extraction.text + "\n\nNothing was kept.", true);
            return failChoice(std::move(choice), "the game's files could not be unpacked: " + extraction.text);
        default:
            choice.report.push_back("unpacked the disc: " + extraction.text);
            choice.path = unpackFolder;
            choice.setting = "disc";
            return choice;
    }
}

} // namespace

DiscChoice chooseDisc(const DiscRequest& request, DiscSetupUi& ui, const DiscOpener& opener) {
    DiscChoice choice;
    // 1. A disc named on the command line or in the environment, or no set-up.
    if (!request.namedDisc.empty() || !request.setUpAllowed)
        return useDisc(std::move(choice), request, request.namedDisc);

    // 2. The disc varnel.ini names: used as it is, unless it carries a
    // manifest, which must then hold.
    const fs::path unpackFolder = request.playerFiles / "disc";
    const fs::path settingsPath = resolveAgainst(request.playerFiles, request.settingsDisc);
    if (!settingsPath.empty()) {
        std::error_code ec;
        const bool hasManifest = fs::is_regular_file(settingsPath / kManifestName, ec);
        const fs::file_status status = fs::status(settingsPath, ec);
        if (!hasManifest && !ec && status.type() != fs::file_type::not_found)
            return useDisc(std::move(choice), request, settingsPath);
        auto manifest = readManifest(settingsPath);
        if (manifest.ok) return useDisc(std::move(choice), request, settingsPath);
        choice.report.push_back("the disc varnel.ini names cannot be used: " + manifest.error);
    }

    // 3. A finished unpack in the folder "disc".
    if (readManifest(unpackFolder).ok) {
        choice.setting = "disc";
        return useDisc(std::move(choice), request, unpackFolder);
    }

    // 4. A CHD dropped on the program.
    if (!request.droppedChd.empty()) return unpack(std::move(choice), request.droppedChd, unpackFolder, ui, opener);

    // 5. Asking.
    if (request.mayAsk) {
        if (!ui.confirmFirstStart(unpackFolder)) return failChoice(std::move(choice), kNoDiscChosen);
        const std::optional<fs::path> chd = ui.chooseChd();
        if (!chd) return failChoice(std::move(choice), kNoDiscChosen);
        return unpack(std::move(choice), *chd, unpackFolder, ui, opener);
    }
    // 6. No disc; the caller decides what the run does without one.
    return choice;
}

Outcome<std::unique_ptr<assets::FileSystem>> openCheckedDisc(const fs::path& path) {
    using Result = Outcome<std::unique_ptr<assets::FileSystem>>;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return Result::failure("not a file");
    auto game = assets::openGame(path, {});
    if (!game.ok) return Result::passOn(game);
    // The image is opened once more for its size in sectors, which bounds what
    // its files can add up to.
    auto sectors = assets::openChd(path);
    if (!sectors.ok) return Result::passOn(sectors);
    const std::uint64_t imageBytes = std::uint64_t{sectors.value->sectorCount()} * 2048;
    return Result(std::make_unique<CheckedDisc>(std::move(game.value), imageBytes));
}

} // namespace varnel::host
