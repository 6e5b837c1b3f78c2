#pragma once
// The host's pause over a disc's menus, as the menus' flow screen makes it:
// the registry's rows at their indices, the disc's tables, pause art and
// colour words, no music word and no sound.

#include "flow/menu_setup.hpp"
#include "flow/menu_steps.hpp"
#include "flow/race_pause.hpp"

#include <cstdint>

namespace varnel::test {

struct HostPause {
    ui::menu::KitTables registry;
    std::int32_t music = host::kNoMusicWord;
    host::GamePause pause;

    explicit HostPause(host::MenuAssets& a) : pause(partsOf(a, registry, music)) {}

private:
    static host::GamePause::Parts partsOf(host::MenuAssets& a, ui::menu::KitTables& registry, std::int32_t& music) {
        ui::menu::addRegistryRows(registry);
        host::GamePause::Parts parts;
        parts.tables = &registry;
        parts.menuTables = a.tables.get();
        parts.art = a.pauseArt.get();
        parts.colourWords = a.pictures.colours;
        parts.musicWord = &music;
        parts.quiet = true;
        return parts;
    }
};

} // namespace varnel::test
