/*
 * Builds one MenuPictures from the executable's tables and the archive's chains, in a fixed order
 * of steps. readMenuPictures first fills the sprite and font tables and the source list, since the
 * search holds spans over those tables and the uses refer to sources by position. It then replays
 * the sources in batches on up to the given number of threads, and the calling thread merges the
 * finds between batches through internPicture, which numbers the pictures. The plate jobs follow
 * the same pattern: read on one thread, replayed on several, finished on one. Both passes share
 * one picture list and one number map.
 */
#include "assets/menu/readers/menu_pictures.hpp"

#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/gif_stream.hpp"
#include "assets/menu/readers/twin_replay.hpp"
#include "assets/pictures/game_pictures.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace varnel::assets {
namespace {

using Done = core::Outcome<core::Done>;

constexpr std::int32_t kMenuFonts = 23;
constexpr std::uint32_t kColumnOf7 = 7; // course pictures repeat the seven course sprites

MenuSprite spriteOf(const TextureRecord& record) {
    MenuSprite s;
    s.texture = record;
    return s;
}

std::string entryText(std::uint32_t entry) { return "entry " + std::to_string(entry) + ": "; }

// Runs work(slot) for slots 0 .. n - 1 on min(n, threads) threads, the
// calling one among them, each taking slot numbers from one counter.
template <class Work> void runSlots(std::size_t n, std::uint32_t threads, Work&& work) {
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        // fetch_add gives a slot number to one thread alone, so work may write to its own slot's
        // data without a lock. A thread ends at its first number past the last slot.
        for (std::size_t slot = next.fetch_add(1); slot < n; slot = next.fetch_add(1)) work(slot);
    };
    // The calling thread works too, so ten slots on four threads start three helpers. With no
    // slots the minimum is 0 and nothing is subtracted, which keeps the unsigned count from
    // wrapping.
    const std::size_t helpers = std::min<std::size_t>(n, std::max<std::uint32_t>(threads, 1)) - (n > 0 ? 1 : 0);
    std::vector<std::jthread> workers;
    workers.reserve(helpers);
    for (std::size_t k = 0; k < helpers; ++k) workers.emplace_back(take);
    take();
    // The workers use next and work by reference, so they must end before this call does. After
    // the join the caller can read what the slots wrote.
    for (std::jthread& w : workers) w.join();
}

core::Outcome<std::vector<TextureRecord>> hudSpriteTable(const ExecutableImage& image, const ReleaseRow& row) {
    auto table = readTextureRecords(image, row.hudSpriteTable, row.hudSpriteCount);
    if (!table.ok) return decltype(table)::wrap("the HUD's sprite table", table);
    return table;
}

} // namespace

// Defined here because PlateJob holds a vector of SpriteFind, which the header only
// forward-declares. The declared moves also make a job move-only, so its bytes are not copied by
// accident.
PlateJob::PlateJob() = default;
PlateJob::~PlateJob() = default;
PlateJob::PlateJob(PlateJob&&) noexcept = default;
PlateJob& PlateJob::operator=(PlateJob&&) noexcept = default;

// ---- the sprite tables and the chain sources -----------------------------------

Done readSpriteTables(const GameFiles& game, const ExecutableImage& image, const ReleaseRow& row,
                      MenuPictures& pictures) {
    auto menu = readTextureRecords(image, row.menuSpriteTable, row.menuSpriteCount);
    if (!menu.ok) return Done::passOn(menu);
    pictures.menuSprites.clear();
    // The rows keep their table order, because mergeFind picks a sprite by its position.
    for (const TextureRecord& r : menu.value) pictures.menuSprites.push_back(spriteOf(r));

    auto side = readTextureRecords(image, row.raceSideSpriteTable, row.raceSideSpriteCount);
    if (!side.ok) return Done::wrap("the race-side sprite table", side);
    for (const TextureRecord& r : side.value) pictures.raceSideSprites.push_back(spriteOf(r));

    // This sprite has no table: the release row itself holds its TEX0 and size.
    TextureRecord extra;
    extra.tex0 = row.extraSpriteTex0;
    extra.width = static_cast<std::int16_t>(row.extraSpriteWidth);
    extra.height = static_cast<std::int16_t>(row.extraSpriteHeight);
    pictures.extraSprite = spriteOf(extra);

    // Row 0 stands for no box row. The results and music rows are then skipped too, even where the
    // release names them.
    if (row.raceSideBoxRow != 0) {
        auto hud = hudSpriteTable(image, row);
        if (!hud.ok) return Done::passOn(hud);
        const std::vector<TextureRecord>& t = hud.value;
        if (row.raceSideBoxRow >= t.size())
            return Done::failure("the race-side box row is past the HUD's sprite table");
        pictures.raceSideBoxRow = t[row.raceSideBoxRow];
        // A zero skips one results row and the loop goes on. Each index is noted in the same step
        // that appends its sprite, so after a race-side table of 40 rows the first results row
        // becomes sprite 40.
        for (std::uint32_t index : {row.resultsBoxRow, row.resultsBoxRow2}) {
            if (index == 0) continue;
            if (index >= t.size()) return Done::failure("a results box row is past the HUD's sprite table");
            pictures.resultsBoxRows.push_back(index);
            pictures.raceSideSprites.push_back(spriteOf(t[index]));
        }
        // The index has 64 bits so that the end cannot wrap: a first row of 0xFFFFFFFF with a
        // count of 2 ends at 0x100000001 and fails the bounds check, where a 32-bit end of 1 would
        // silently skip the loop.
        for (std::uint64_t index = row.musicBoxRowFirst;
             index < std::uint64_t{row.musicBoxRowFirst} + row.musicBoxRowCount; ++index) {
            if (index >= t.size()) return Done::failure("a music player's box row is past the HUD's sprite table");
            pictures.musicBoxRows.push_back(static_cast<std::uint32_t>(index));
            pictures.raceSideSprites.push_back(spriteOf(t[index]));
        }
    }

    for (std::int32_t f = 0; f < kMenuFonts; ++f) {
        auto font = readHudFont(image, row, f);
        if (!font.ok) return Done::passOn(font);
        // Fonts without a TEX0 are left out, so a position in this list is not a font number.
        // mergeFind indexes this shortened list.
        if (font.value.tex0 != 0) pictures.fonts.push_back(MenuFont{font.value, {}});
    }

    auto colours = readColourTable(*game.archive, colourTableSpecOf(row));
    if (!colours.ok) return Done::passOn(colours);
    pictures.colours = std::move(colours.value);

    auto sources = collectChainSources(*game.archive, row);
    if (!sources.ok) return Done::passOn(sources);
    pictures.sources = std::move(sources.value);
    return core::Done{};
}

// The order of this list fixes the picture numbers, and a source's position in it is what
// PictureUse::source holds. The menu chain entries are taken as whole chains without a look at
// their bytes; the other entries go through addChainSources, which parses them first.
core::Outcome<std::vector<ChainSource>> collectChainSources(const Archive& archive, const ReleaseRow& row) {
    using Result = core::Outcome<std::vector<ChainSource>>;
    std::vector<ChainSource> sources;
    sources.push_back(chainSource(row.menuChainEntry, -1));
    for (std::uint32_t entry : row.menuChainEntries) sources.push_back(chainSource(entry, -1));
    for (std::uint32_t entry : {row.chainOrPackEntry, row.hudCommonEntry}) {
        auto added = addChainSources(archive, entry, sources);
        if (!added.ok) return Result::passOn(added);
    }
    // The tenth run holds no chains.
    for (std::size_t r = 0; r + 1 < row.chainOrPackRanges.size(); ++r) {
        const EntryRun run = row.chainOrPackRanges[r];
        for (std::uint64_t entry = run.entry; entry < std::uint64_t{run.entry} + run.count; ++entry) {
            auto added = addChainSources(archive, static_cast<std::uint32_t>(entry), sources);
            if (!added.ok) return Result::passOn(added);
        }
    }
    return sources;
}

// Tries the entry as one chain first and as a pack only when that fails. An entry that cannot be
// read is an error, but one that is neither chain nor pack is a success.
Done addChainSources(const Archive& archive, std::uint32_t entry, std::vector<ChainSource>& sources) {
    auto bytes = archive.readUnpacked(entry);
    if (!bytes.ok) return Done::wrap("entry " + std::to_string(entry), bytes);
    if (gs::parseDmaChain(bytes.value, true).ok) {
        sources.push_back(chainSource(entry, -1));
        return core::Done{};
    }
    // A pack needs 4 bytes for its count and 4 for each section, so a count of 3 asks for an entry
    // of at least 16 bytes.
    auto count = packCount(bytes.value);
    if (!count.ok) return core::Done{};
    // A count whose offset table runs past the entry makes every section
    // fail: said once here, not by walking up to 2^32 sections.
    if (std::uint64_t{count.value} * 4 + 4 > bytes.value.size()) return core::Done{};
    // Sections that are not chains are passed over but keep their numbers: chains in sections 0
    // and 2 give the sources (entry, 0) and (entry, 2).
    for (std::uint32_t i = 0; i < count.value; ++i) {
        auto section = packSection(bytes.value, i);
        if (section.ok && gs::parseDmaChain(section.value, true).ok)
            sources.push_back(chainSource(entry, static_cast<std::int32_t>(i)));
    }
    return core::Done{};
}

core::Outcome<HintStripSprites> readHintStripSprites(const ExecutableImage& image) {
    ExeCursor cursor(image);
    HintStripSprites out;
    // Nine 32-bit words, the last at 0x316B20. The cursor's outcome is asked once after the loop,
    // before the words are handed out.
    for (std::uint32_t k = 0; k < 9; ++k) out.sprites[k] = cursor.readUnsigned(0x316B00 + 4 * k, 4);
    if (auto read = cursor.outcome(); !read.ok)
        return core::Outcome<HintStripSprites>::wrap("the hint strip's sprites", read);
    return out;
}

// The glyph numbers come first because the largest of them sets how many advances are read. Both
// loops run before the cursor's outcome is checked.
core::Outcome<InformationLineGlyphs> readInformationLineGlyphs(const ExecutableImage& image) {
    ExeCursor cursor(image);
    InformationLineGlyphs out;
    std::uint32_t largest = 0;
    for (std::uint32_t k = 0; k < 96; ++k) {
        // Entries lie 4 bytes apart but 2 bytes of each are read: character 65 is entry 33, at
        // 0x32B1E8 + 132.
        out.glyphOfCharacter[k] = static_cast<std::uint16_t>(cursor.readUnsigned(0x32B1E8 + 4 * k, 2));
        largest = std::max<std::uint32_t>(largest, out.glyphOfCharacter[k]);
    }
    // A largest glyph of 120 gives 121 advances. One of 700 gives 512, and width then counts the
    // glyphs from 512 on as 16 texels.
    const std::uint32_t n = std::min<std::uint32_t>(largest + 1, 512);
    out.advances.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out.advances[i] = static_cast<std::uint16_t>(cursor.readUnsigned(0x307330 + 2 * i, 2));
    if (auto read = cursor.outcome(); !read.ok)
        return core::Outcome<InformationLineGlyphs>::wrap("the information line's glyph tables", read);
    return out;
}

std::uint32_t InformationLineGlyphs::width(std::span<const std::uint8_t> text) const {
    std::uint32_t sum = 0;
    for (std::uint8_t c : text) {
        // Characters above 127 share the last entry: 200 - 32 is 168, held to 95. Characters below
        // 32 are tested first, since the unsigned subtraction would wrap and pick entry 95 for
        // them instead of 0.
        const std::uint16_t glyph = glyphOfCharacter[c < 32 ? 0 : std::min<std::uint32_t>(c - 32u, 95u)];
        sum += glyph < advances.size() ? advances[glyph] : 16u;
    }
    return sum;
}

// ---- the read ------------------------------------------------------------------

core::Outcome<ChainBytes> resolveChainSources(const Archive& archive, std::span<const ChainSource> sources) {
    using Result = core::Outcome<ChainBytes>;
    // The spans point into the vectors held by the map, whose nodes stay in place while more
    // entries are added. A copy of a ChainBytes would have spans into the original's bytes.
    ChainBytes out;
    for (ChainSource source : sources) {
        const std::uint32_t entry = sourceEntry(source);
        auto found = out.entries.find(entry);
        if (found == out.entries.end()) {
            auto bytes = archive.readUnpacked(entry);
            if (!bytes.ok) return Result::wrap("entry " + std::to_string(entry), bytes);
            found = out.entries.emplace(entry, std::move(bytes.value)).first;
        }
        std::span<const std::uint8_t> span = found->second;
        if (sourceSection(source) >= 0) {
            auto section = packSection(span, static_cast<std::uint32_t>(sourceSection(source)));
            if (!section.ok) return Result::wrap("entry " + std::to_string(entry), section);
            span = section.value;
        }
        // One span is added per source, in the same order, because replayChainSources pairs the
        // two lists by index.
        out.spans.push_back(span);
    }
    return out;
}

// Returns the number of a cell's picture, converting it to RGBA the first time its key is seen.
// The source is part of the key, so two sprites with the same cell share a picture within one
// source, while the same cell from two sources gives two pictures. It changes both containers
// without a lock and so belongs on the merging thread.
std::int32_t internPicture(MenuPictures& pictures, PictureNumbers& numbers, std::int32_t source,
                           const SpriteFind& find) {
    const PictureKey key{source, find.tex0, find.x, find.y, find.width, find.height};
    const auto found = numbers.find(key);
    if (found != numbers.end()) return found->second;
    // The number is the list's size before the append, which makes it the new picture's index.
    const auto number = static_cast<std::int32_t>(pictures.pictures.size());
    pictures.pictures.push_back(appendRgba(find.picture));
    numbers.emplace(key, number);
    return number;
}

namespace {

// Files one find under its font or sprite. A find whose table or index matches nothing is dropped
// before internPicture runs, so it leaves no unused picture behind.
void mergeFind(MenuPictures& pictures, PictureNumbers& numbers, std::int32_t source, const SpriteFind& find) {
    if (find.kind == FindKind::font) {
        if (find.index >= pictures.fonts.size()) return;
        const std::int32_t picture = internPicture(pictures, numbers, source, find);
        pictures.fonts[find.index].uses.push_back(FontUse{source, picture, find.value});
        return;
    }
    std::vector<MenuSprite>* table = find.table == 0   ? &pictures.menuSprites
                                     : find.table == 1 ? &pictures.raceSideSprites
                                                       : nullptr;
    MenuSprite* sprite = nullptr;
    if (table != nullptr && find.index < table->size()) sprite = &(*table)[find.index];
    if (find.table == 2) sprite = &pictures.extraSprite;
    if (sprite == nullptr) return;
    switch (find.kind) {
        case FindKind::cell:
            sprite->cellUses.push_back(PictureUse{source, internPicture(pictures, numbers, source, find)});
            break;
        case FindKind::strip:
            // The width of the last strip merged is the one that stays, whereas a column keeps its
            // first cell count.
            sprite->stripWidth = static_cast<std::uint32_t>(find.value);
            sprite->stripUses.push_back(PictureUse{source, internPicture(pictures, numbers, source, find)});
            break;
        case FindKind::column:
            // The first column found fixes the cell count: after one of 7 cells, a later one of 5
            // is ignored and its picture is not stored.
            if (sprite->columnCells != 0 && sprite->columnCells != static_cast<std::uint32_t>(find.value)) break;
            sprite->columnCells = static_cast<std::uint32_t>(find.value);
            sprite->columnUses.push_back(PictureUse{source, internPicture(pictures, numbers, source, find)});
            break;
        case FindKind::font:
            break;
    }
}

} // namespace

// Replays the sources batch by batch and merges the finds on the calling thread. The merge goes in
// source order, so picture numbers do not depend on which thread finishes first. spans must hold
// one span for each source.
Done replayChainSources(std::span<const ChainSource> sources, std::span<const std::span<const std::uint8_t>> spans,
                        const gs::RegisterRects& rects, const SpriteSearch& search, MenuPictures& pictures,
                        PictureNumbers& numbers, std::uint32_t threads, std::stop_token stop) {
    threads = std::max<std::uint32_t>(threads, 1);
    // With 4 threads a batch is 16 sources, so 40 sources run as 16, 16 and 8. The batch bounds
    // how many finds wait in memory and how long a stop request waits.
    const std::size_t batch = 4 * std::size_t{threads};
    for (std::size_t start = 0; start < sources.size(); start += batch) {
        if (stop.stop_requested()) return Done::failure("the menus' pictures: stopped");
        const std::size_t n = std::min(batch, sources.size() - start);
        // Both vectors get their full size before the threads start, so a worker writes to its own
        // element and nothing is moved under it.
        std::vector<std::vector<SpriteFind>> finds(n);
        std::vector<std::string> errors(n);
        runSlots(n, threads, [&](std::size_t slot) {
            try {
                replayChainSource(spans[start + slot], rects, search, finds[slot], errors[slot]);
            } catch (const std::exception& e) {
                // An exception that leaves a thread's function ends the program, so it is turned
                // into the slot's error text here. The partial finds are thrown away.
                finds[slot].clear();
                errors[slot] = e.what();
            }
        });
        for (std::size_t slot = 0; slot < n; ++slot) {
            const ChainSource source = sources[start + slot];
            // The first failing source in list order is reported, whichever thread failed first.
            // Finds from earlier sources have already been merged by then.
            if (!errors[slot].empty())
                return Done::failure("source " + std::to_string(sourceEntry(source)) + "/" +
                                     std::to_string(sourceSection(source)) + ": " + errors[slot]);
            for (const SpriteFind& find : finds[slot])
                mergeFind(pictures, numbers, static_cast<std::int32_t>(start + slot), find);
        }
    }
    return core::Done{};
}

// Lists the title plates first and the course pictures after them. Within each group the k-th job
// reads the k-th entry, and finishPlateJobs relies on that order for its results.
std::vector<PlateJob> makePlateJobs(MenuPictures& pictures, const ReleaseRow& row) {
    std::vector<PlateJob> jobs;
    if (pictures.raceSideBoxRow.width > 0) {
        for (std::uint32_t k = 0; k < row.titlePlateCount; ++k) {
            PlateJob job;
            job.entry = row.titlePlateFirstEntry + k;
            job.section = -1;
            job.texture = pictures.raceSideBoxRow;
            job.titlePlate = true;
            jobs.push_back(std::move(job));
        }
    }
    if (row.coursePictureCount != 0) pictures.firstCourseSprite = static_cast<std::int32_t>(row.firstCourseSprite);
    pictures.courseChainEntry = row.courseChainEntry;
    for (std::uint32_t k = 0; k < row.coursePictureCount; ++k) {
        // Course picture 9 takes the third course sprite, since 9 % 7 is 2. The sum has 64 bits so
        // that a large first sprite cannot wrap back into the table.
        const std::uint64_t sprite = std::uint64_t{row.firstCourseSprite} + k % kColumnOf7;
        // Stops the list instead of skipping one picture, so the results stay an unbroken run from
        // the first course picture.
        if (sprite >= pictures.menuSprites.size()) break;
        PlateJob job;
        job.entry = row.coursePictureFirstEntry + k;
        job.section = static_cast<std::int32_t>(row.coursePictureSection);
        job.texture = pictures.menuSprites[sprite].texture;
        job.titlePlate = false;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

static std::string plateKind(const PlateJob& job) { return job.titlePlate ? "the title plate: " : "the course file: "; }

// Loads the bytes on the calling thread before the replay, so the threads of replayPlateJobs do
// not read the archive through this code. The first entry that fails ends the read.
Done readPlateEntries(const Archive& archive, std::vector<PlateJob>& jobs) {
    for (PlateJob& job : jobs) {
        auto bytes = archive.readUnpacked(job.entry);
        if (!bytes.ok) return Done::failure(plateKind(job) + entryText(job.entry) + bytes.error);
        job.bytes = std::move(bytes.value);
    }
    return core::Done{};
}

void replayPlateJobs(std::vector<PlateJob>& jobs, std::uint32_t threads) {
    runSlots(jobs.size(), threads, [&](std::size_t k) { replayPlateJob(jobs[k]); });
}

// Numbers the jobs on from firstSource, which readMenuPictures sets to the number of chain
// sources: after 200 sources the first job is 200. Their keys therefore cannot meet those of a
// chain's pictures.
Done finishPlateJobs(MenuPictures& pictures, PictureNumbers& numbers, std::vector<PlateJob>& jobs,
                     std::int32_t firstSource) {
    std::int32_t source = firstSource;
    for (PlateJob& job : jobs) {
        if (!job.error.empty()) return Done::failure(plateKind(job) + job.error);
        // Only the first find counts. A job without finds still adds -1, which keeps the later
        // results at their own positions.
        const std::int32_t picture = job.finds.empty() ? -1 : internPicture(pictures, numbers, source, job.finds[0]);
        (job.titlePlate ? pictures.titlePlatePictures : pictures.courseFilePictures).push_back(picture);
        job.finds.clear();
        ++source;
    }
    return core::Done{};
}

core::Outcome<MenuPictures> readMenuPictures(const GameFiles& game, const ExecutableImage& image, std::uint32_t threads,
                                             std::stop_token stop) {
    using Result = core::Outcome<MenuPictures>;
    const ReleaseRow& row = *game.release;
    threads = std::max<std::uint32_t>(threads, 1);
    MenuPictures pictures;
    if (auto tables = readSpriteTables(game, image, row, pictures); !tables.ok) return Result::passOn(tables);

    auto bytes = resolveChainSources(*game.archive, pictures.sources);
    if (!bytes.ok) return Result::passOn(bytes);

    std::vector<ColumnStrip> columns;
    for (const PictureRepeat& c : row.columnStrips) columns.push_back(ColumnStrip{c.picture, c.count});
    SpriteSearch search;
    search.table = pictures.menuSprites;
    search.raceSide = pictures.raceSideSprites;
    // The single extra sprite is passed as a table of one row; mergeFind files the finds of table
    // 2 under it.
    search.extra = std::span<const MenuSprite>(&pictures.extraSprite, 1);
    search.fonts = pictures.fonts;
    search.stripSprite = row.stripSprite;
    search.stripCells = row.stripCells;
    search.columns = columns;
    const gs::RegisterRects rects = noteSpriteRects(search);

    // The search reads the tables while the merge adds uses to them: the
    // merge runs only between batches, when no worker runs, and adds to the
    // uses, never to the tables' records or their lengths.
    PictureNumbers numbers;
    if (auto replayed =
            replayChainSources(pictures.sources, bytes.value.spans, rects, search, pictures, numbers, threads, stop);
        !replayed.ok)
        return Result::passOn(replayed);
    // The chains' bytes are released before the plate entries are loaded, so the two sets are not
    // in memory together. The spans go with them.
    bytes.value = ChainBytes{};

    std::vector<PlateJob> jobs = makePlateJobs(pictures, row);
    if (auto read = readPlateEntries(*game.archive, jobs); !read.ok) return Result::passOn(read);
    if (stop.stop_requested()) return Result::failure("the menus' pictures: stopped");
    replayPlateJobs(jobs, threads);
    if (auto finished = finishPlateJobs(pictures, numbers, jobs, static_cast<std::int32_t>(pictures.sources.size()));
        !finished.ok)
        return Result::passOn(finished);

    // Clears the sprite's cell uses but leaves the pictures in the list, because removing one
    // would shift the numbers that other uses hold. Its strip and column uses stay. Sprite 0
    // stands for none.
    if (row.droppedCellsSprite != 0 && row.droppedCellsSprite < pictures.menuSprites.size())
        pictures.menuSprites[row.droppedCellsSprite].cellUses.clear();
    return pictures;
}

} // namespace varnel::assets
