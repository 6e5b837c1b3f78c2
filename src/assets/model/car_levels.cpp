/*
 * Works out how a car's upload chains and part draws interleave at each level of detail. lodChains
 * lists a level's chains, lodDrawList places the draws among them, and lodDrawGroups looks the
 * drawn parts up in the car file to gather the textures needed at each place. The slot ties them
 * together: it is the number of the level's chains replayed before a draw, so reordering lodChains
 * shifts the meaning of the slots in lodDrawList. These three need the bytes that readLodTables
 * loads, while fixedDrawList needs no tables.
 */
#include "assets/model/car_levels.hpp"

#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"
#include "assets/model/car_file.hpp"
#include "assets/model/piece_hinges.hpp"

#include <string>

namespace varnel::assets {

using core::Outcome;

namespace {

// The level is the index within a table of 8 bytes: table 9 at level 4 is byte 76. The level check
// matters because a level of 8 would silently read the next table.
std::uint32_t tableByte(const LodTables& tables, std::uint32_t table, std::uint32_t level) {
    if (level >= kCarLevels) core::contractViolated("a car level of detail is 0 to 4");
    return tables[8 * table + level];
}

// Chain numbers wrap at one byte: with b at 250, b + 8 is 258 and becomes 2.
std::uint8_t wrap(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// The table of the first kind-5 part of the models with hinged pieces; none for the others.
int pieceTable(std::uint32_t model) {
    switch (model) {
        case 4:
        case 5:
            return 6;
        case 8:
            return 7;
        case 16:
            return 8;
        case 17:
            return 9;
        default:
            return -1;
    }
}

} // namespace

Outcome<LodTables> readLodTables(FileSystem& files, const ReleaseRow& row) {
    using Result = Outcome<LodTables>;
    LodTables tables{};
    auto read = readGameFileAt(files, row.bootFile, row.carLodTableOffset, tables);
    if (!read.ok) return Result::wrap("the car level-of-detail tables", read);
    return tables;
}

// The order is the replay order, and lodDrawList relies on the source 2 chains standing side by
// side. Level 0 has 7 chains, levels 1 and 2 have 8, level 3 has 4 and level 4 has 3.
std::vector<ChainRef> lodChains(const LodTables& tables, std::uint32_t level) {
    const std::uint32_t a = tableByte(tables, 1, level);
    const std::uint32_t b = tableByte(tables, 3, level);
    std::vector<ChainRef> chains;
    if (level < 3) {
        chains.push_back({0, wrap(b + 8)});
        chains.push_back({1, wrap(b + 4)});
    }
    chains.push_back({0, wrap(a)});
    chains.push_back({1, wrap(a)});
    chains.push_back({0, wrap(a + 4)});
    if (level < 4) chains.push_back({2, wrap(level)});
    if (level == 1 || level == 2) chains.push_back({2, 4});
    if (level < 3) chains.push_back({0, wrap(b + 10)});
    return chains;
}

std::vector<LodDraw> lodDrawList(const LodTables& tables, std::uint32_t model, std::uint32_t level) {
    const std::vector<ChainRef> chains = lodChains(tables, level);
    const auto c = static_cast<std::uint32_t>(chains.size());
    // After the loop m1 is the index of the first source 2 chain and m2 is one past the last; both
    // stay c when there is none. Level 0 gives 5 and 6, level 1 gives 5 and 7, level 4 gives 3 and
    // 3.
    std::uint32_t m1 = c;
    std::uint32_t m2 = c;
    for (std::uint32_t k = 0; k < c; ++k) {
        if (chains[k].source != 2) continue;
        if (m1 == c) m1 = k;
        m2 = k + 1;
    }
    const std::uint32_t d = m2 - m1;
    const std::uint32_t a = m1;
    std::vector<LodDraw> draws;
    const std::uint32_t t2 = tableByte(tables, 2, level);
    if (level <= 2) draws.push_back({0, t2, 6, 0, 2, 0, 0});

    struct WheelGroup {
        std::uint32_t slot;
        std::uint8_t phase;
    };
    // With two source 2 chains the wheels are drawn after each of them, as phases 1 and 2: at
    // level 1 in slots 6 and 7. Otherwise there is one group of phase 0, which at level 4 draws
    // nothing.
    std::vector<WheelGroup> groups;
    if (d <= 1) {
        groups.push_back({m2, 0});
    } else {
        groups.push_back({m2 - 1, 1});
        groups.push_back({m2, 2});
    }
    for (const WheelGroup& group : groups) {
        if (level <= 3) {
            const std::uint32_t t4 = tableByte(tables, 4, level);
            for (std::uint32_t k = 0; k < 4; ++k) draws.push_back({1, t4 + k, 0, k, group.slot, group.phase, 0});
        }
        if (level <= 2) {
            draws.push_back({1, 16, 1, 0, group.slot, group.phase, 0});
            draws.push_back({1, 16, 1, 1, group.slot, group.phase, 0});
            draws.push_back({1, 17, 1, 2, group.slot, group.phase, 0});
            draws.push_back({1, 17, 1, 3, group.slot, group.phase, 0});
        }
    }
    if (level <= 2) {
        const std::uint32_t t5 = tableByte(tables, 5, level);
        for (std::uint32_t k = 0; k < 4; ++k) draws.push_back({0, t5 + k, 2, k, a, 0, 0});
    }
    if (level <= 1 && model < 16) draws.push_back({0, 14, 3, 0, a, 0, 0});
    const std::uint32_t t0 = tableByte(tables, 0, level);
    const int piece = pieceTable(model);
    // The same parts are drawn before and after the chain just ahead of the source 2 chains: at
    // level 0 in slots 4 and 5. The test for zero keeps a - 1 from wrapping.
    for (std::uint32_t s : {a == 0 ? 0u : a - 1, a}) {
        draws.push_back({0, t0, 4, 0, s, 0, 0});
        if (level <= 3 && piece >= 0) {
            const std::uint32_t first = tableByte(tables, static_cast<std::uint32_t>(piece), level);
            const std::uint32_t n = pieceHingeCount(static_cast<std::int32_t>(model));
            for (std::uint32_t k = 0; k < n; ++k) draws.push_back({0, first + k, 5, k, s, 0, 0});
        }
    }
    // Slot c comes after the level's whole chain list. late is 1 here, which also tells this kind
    // 6 draw from the earlier one in slot 2.
    if (level <= 2) {
        if (model == 17) draws.push_back({0, tableByte(tables, 9, level) + 1, 5, 1, c, 0, 1});
        draws.push_back({0, t2, 6, 0, c, 0, 1});
    }
    return draws;
}

std::vector<LodDraw> fixedDrawList(std::uint32_t model) {
    std::vector<LodDraw> draws;
    for (std::uint32_t k = 0; k < 4; ++k) draws.push_back({1, k, 0, k, 0, 0, 0});
    for (std::uint32_t k = 0; k < 4; ++k) draws.push_back({0, 6 + k, 2, k, 0, 0, 0});
    draws.push_back({0, 0, 4, 0, 0, 0, 0});
    if (model == 4 || model == 5) {
        draws.push_back({0, 15, 5, 0, 0, 0, 0});
        draws.push_back({0, 16, 5, 1, 0, 0, 0});
    } else if (model == 8) {
        draws.push_back({0, 15, 5, 0, 0, 0, 0});
    } else if (model == 16) {
        draws.push_back({0, 14, 5, 0, 0, 0, 0});
    } else if (model == 17) {
        draws.push_back({0, 14, 5, 0, 0, 0, 0});
        draws.push_back({0, 15, 5, 1, 0, 0, 0});
    }
    draws.push_back({0, 1, 6, 0, 0, 0, 0});
    return draws;
}

Outcome<LodTextureKeys> lodDrawGroups(const LodTables& tables, const CarFile& file, std::int32_t model,
                                      std::uint32_t level) {
    using Result = Outcome<LodTextureKeys>;
    LodTextureKeys groups;
    for (const LodDraw& draw : lodDrawList(tables, static_cast<std::uint32_t>(model), level)) {
        const PartSet& set = draw.set != 0 ? file.wheelParts : file.bodyParts;
        // Part numbers can come straight from table bytes, so they are checked against the car
        // file before use.
        if (draw.part >= set.parts.size()) {
            return Result::failure("the levels of detail name part " + std::to_string(draw.part) + " of the " +
                                   (draw.set != 0 ? "wheel" : "body") + " set, which has " +
                                   std::to_string(set.parts.size()));
        }
        for (const PartDraw& partDraw : set.parts[draw.part].draws) {
            // A slot whose draws are all untextured gets no entry. The map keeps the slots in
            // ascending order, which readCarLevels needs to replay each chain no more than once
            // per level.
            if (partDraw.state.textured) groups[draw.slot].insert(partDraw.state.texture);
        }
    }
    return groups;
}

} // namespace varnel::assets
