/*
 * Replays the uploads held in the character pack's sections and turns TEX0 values into numbered
 * pictures. Card sections are unpacked before their chain is walked; the flare, the rings and the
 * banner are walked directly. CinematicPictureStore keeps a separate ImageMemory for each card,
 * the flare and the rings, filled on first use, and they share one picture list.
 * readCinematicCards runs the store over a projection that must already hold its TEX0 values. The
 * banner bypasses the store and comes back as separate transfers.
 */
#include "assets/hud/cinematic_pictures.hpp"

#include "assets/game/file_view.hpp"
#include "assets/game/huffman_stream.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/gif_stream.hpp"
#include "assets/hud/hud_files.hpp"

#include <string>

namespace varnel::assets {
namespace {

constexpr std::uint32_t kFlareSection = 140;
constexpr std::uint32_t kRingsSection = 141;
constexpr std::uint32_t kFirstCardSection = 142;
constexpr std::uint32_t kBannerSection = 147;
constexpr std::uint64_t kCardLimit = 0x100000;

std::string cardLabel(std::uint32_t card) { return "card " + std::to_string(card); }

// For sections that hold a chain as it stands; cards go through replayCard, which unpacks first.
core::Outcome<core::Done> replaySection(std::span<const std::uint8_t> pack, std::uint32_t section,
                                        std::string_view label, gs::ImageMemory& memory) {
    auto bytes = cinematicPackSection(pack, section);
    if (!bytes.ok) return core::Outcome<core::Done>::wrap(label, bytes);
    return replayChainInto(bytes.value, label, memory);
}

} // namespace

core::Outcome<std::span<const std::uint8_t>> cinematicPackSection(std::span<const std::uint8_t> pack,
                                                                  std::uint32_t section) {
    using Result = core::Outcome<std::span<const std::uint8_t>>;
    const auto count = packCount(pack);
    if (!count.ok) return Result::passOn(count);
    // Sections are picked by fixed numbers, so a pack of another size is refused before a number
    // can pick the wrong section.
    if (count.value != 148)
        return Result::failure("the character pack holds " + std::to_string(count.value) + " sections, not 148");
    return packSection(pack, section);
}

// A failure can come after some uploads have been applied, so memory should not be used then;
// pictureFor throws it away.
core::Outcome<core::Done> replayChainInto(std::span<const std::uint8_t> chain, std::string_view label,
                                          gs::ImageMemory& memory) {
    using Result = core::Outcome<core::Done>;
    auto gif = walkDmaChain(chain);
    if (!gif.ok) return Result::wrap(label, gif);
    gs::ChainInterpreter interpreter(memory);
    auto run = interpreter.run(gif.value);
    if (!run.ok) return Result::wrap(label, run);
    return core::Done{};
}

core::Outcome<core::Done> replayCard(std::span<const std::uint8_t> pack, std::uint32_t card, gs::ImageMemory& memory) {
    using Result = core::Outcome<core::Done>;
    const std::string label = cardLabel(card);
    // Without this check card 5 would select section 142 + 5 = 147, the banner.
    if (card >= 5) return Result::failure(label + " is past the five");
    auto section = cinematicPackSection(pack, kFirstCardSection + card);
    if (!section.ok) return Result::wrap(label, section);
    auto chain = unpackHuffmanStream(section.value, kCardLimit);
    if (!chain.ok) return Result::wrap(label, chain);
    return replayChainInto(chain.value, label, memory);
}

core::Outcome<core::Done> replayFlare(std::span<const std::uint8_t> pack, gs::ImageMemory& memory) {
    return replaySection(pack, kFlareSection, "the flare", memory);
}

core::Outcome<core::Done> replayRings(std::span<const std::uint8_t> pack, gs::ImageMemory& memory) {
    return replaySection(pack, kRingsSection, "the rings", memory);
}

core::Outcome<std::vector<TransferPicture>> readBanner(std::span<const std::uint8_t> pack) {
    using Result = core::Outcome<std::vector<TransferPicture>>;
    auto section = cinematicPackSection(pack, kBannerSection);
    if (!section.ok) return Result::wrap("the banner", section);
    auto gif = walkDmaChain(section.value);
    if (!gif.ok) return Result::wrap("the banner", gif);
    return collectTransfers(gif.value, "the banner");
}

// source is 0 to 4 for the cards, 5 for the flare and 6 for the rings. It is not checked here; the
// three public methods keep it in range.
core::Outcome<std::uint16_t> CinematicPictureStore::pictureFor(std::uint32_t source, std::uint64_t tex0) {
    using Result = core::Outcome<std::uint16_t>;
    Source& s = sources_[source];
    // The lookup is per source, because the same TEX0 can name different pixels in another
    // source's memory.
    if (const auto found = s.pictures.find(tex0); found != s.pictures.end()) return found->second;
    if (!s.memory) {
        s.memory = std::make_unique<gs::ImageMemory>(gs::makeGsMemoryImage(0));
        const auto replay = source < 5    ? replayCard(pack_, source, *s.memory)
                            : source == 5 ? replayFlare(pack_, *s.memory)
                                          : replayRings(pack_, *s.memory);
        if (!replay.ok) {
            s.memory.reset(); // the next request replays again
            return Result::passOn(replay);
        }
    }
    auto picture = pictureOfTex0(*s.memory, tex0);
    if (!picture.ok) {
        const std::string label = source < 5 ? cardLabel(source) : source == 5 ? "the flare" : "the rings";
        return Result::wrap(label + ": the register " + std::to_string(tex0), picture);
    }
    // Checked before the cast, so the highest index given out is 65534 and the cast cannot wrap.
    if (pictures_.size() >= kCinematicPictureLimit) return Result::failure("too many cinematic pictures");
    const auto index = static_cast<std::uint16_t>(pictures_.size());
    // Indexes are positions in this list, so new pictures may only go at its end. The TEX0 is
    // remembered after the push, so a failed decode is not cached and is tried again on the next
    // request.
    pictures_.push_back(CinematicPicture{picture.value.width, picture.value.height, picture.value.rgbaBytes()});
    s.pictures.emplace(tex0, index);
    return index;
}

core::Outcome<std::uint16_t> CinematicPictureStore::pictureOfCard(std::uint32_t card, std::uint64_t tex0) {
    // Cards share their numbering with the other sources: 5 would reach the flare and 6 the rings.
    if (card >= 5) return core::Outcome<std::uint16_t>::failure(cardLabel(card) + " is past the five");
    return pictureFor(card, tex0);
}

core::Outcome<std::uint16_t> CinematicPictureStore::pictureOfFlare(std::uint64_t tex0) { return pictureFor(5, tex0); }

core::Outcome<std::uint16_t> CinematicPictureStore::pictureOfRings(std::uint64_t tex0) { return pictureFor(6, tex0); }

// Stops at the first failure and leaves the entries filled so far. The order of the walk sets the
// numbering: card by card, first records, key record, second and third records, then the flare and
// the rings. A TEX0 repeated within one source gets the index it already has.
core::Outcome<core::Done> readCinematicCards(CinematicProjection& projection, CinematicPictureStore& store) {
    using Result = core::Outcome<core::Done>;
    for (std::uint32_t c = 0; c < kCinematicCards; ++c) {
        CinematicCard& card = projection.cards.cards[c];
        const auto fill = [&](CardRecord& record) {
            auto index = store.pictureOfCard(c, record.tex0);
            if (index.ok) record.picture = index.value;
            return index;
        };
        for (CardRecord& record : card.firstRecords) {
            if (auto r = fill(record); !r.ok) return Result::passOn(r);
        }
        if (auto r = fill(card.keyRecord); !r.ok) return Result::passOn(r);
        for (CardRecord& record : card.secondRecords) {
            if (auto r = fill(record); !r.ok) return Result::passOn(r);
        }
        for (CardRecord& record : card.thirdRecords) {
            if (auto r = fill(record); !r.ok) return Result::passOn(r);
        }
    }
    for (std::size_t j = 0; j < projection.flareTex0.size(); ++j) {
        auto index = store.pictureOfFlare(projection.flareTex0[j]);
        if (!index.ok) return Result::passOn(index);
        projection.flarePictures[j] = index.value;
    }
    auto rings = store.pictureOfRings(kRingsTex0);
    if (!rings.ok) return Result::passOn(rings);
    projection.ringsPicture = rings.value;
    return core::Done{};
}

} // namespace varnel::assets
