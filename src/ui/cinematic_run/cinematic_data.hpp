#pragma once
// The cinematic's data read out of the opened game (the boot executable and
// the character pack of the archive) into the record the run reads, with the
// cards' pictures beside it.

#include "assets/hud/cinematic_tables.hpp"
#include "assets/model/camera_rows.hpp"
#include "assets/model/character_pack.hpp"
#include "core/outcome.hpp"
#include "ui/character/cinematic_state.hpp"

#include <cstdint>
#include <vector>

namespace varnel::assets {
class GameFiles;
} // namespace varnel::assets

namespace varnel::ui {

struct CardPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width x height x 4
};

struct CinematicData {
    CinematicState state;
    std::vector<CardPicture> cardPictures; // in the order the pictures were first named
};

// A shot of the built-in shot table: its hold, mask and flash bytes whatever
// its kind, a camera shot's rows out of its camera section, a card's number.
ShotRecord shotRecordOf(const assets::CinematicShotRow& row, const assets::CharacterCameras& cameras);
// A shot's light record out of its light table entry and its staging entry
// (taken whatever the entry says).
ShotLightRecord shotLightOf(const assets::CinematicShotEntry& entry, const assets::ShotStaging& staging);
// The figures' skeleton (the pack's second, with zero pivots) and one track
// for each pair of a rotation and a translation track.
void figuresOf(const assets::CharacterPack& pack, CharacterSkeleton& skeleton, std::vector<FigureTrack>& tracks);

// Each reader's failure passes on unchanged, with the state left initial.
core::Outcome<CinematicData> readCinematicData(const assets::GameFiles& game);

} // namespace varnel::ui
