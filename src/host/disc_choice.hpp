#pragma once
// Which disc a run reads: the one named on the command line or in the
// environment, the one varnel.ini names, the finished unpack in the folder
// "disc", or, at the first start, a CHD the player gives, checked and
// unpacked once.

#include "assets/disc/file_system.hpp"
#include "config/disc_request.hpp"
#include "core/outcome.hpp"
#include "host/disc_setup_ui.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {

struct DiscChoice {
    std::filesystem::path path;         // a folder or a CHD file; empty when none was chosen
    std::optional<std::string> setting; // the text to store as `disc` in varnel.ini
    bool failed = false;
    std::string failure;
    std::vector<std::string> report; // console lines in the order they arose

    DiscChoice() = default;
    DiscChoice(DiscChoice&&) = default;
    DiscChoice& operator=(DiscChoice&&) = default;
    DiscChoice(const DiscChoice&) = delete;
    DiscChoice& operator=(const DiscChoice&) = delete;
};

// The failure when the player declined the first start or closed the chooser.
inline constexpr const char* kNoDiscChosen = "no disc was chosen";

using DiscOpener = std::function<core::Outcome<std::unique_ptr<assets::FileSystem>>(const std::filesystem::path&)>;

DiscChoice chooseDisc(const DiscRequest& request, DiscSetupUi& ui, const DiscOpener& opener);

// Opens a CHD and accepts it only when the game opens from it; the result
// reads the disc through the opened game.
core::Outcome<std::unique_ptr<assets::FileSystem>> openCheckedDisc(const std::filesystem::path& path);

} // namespace varnel::host
