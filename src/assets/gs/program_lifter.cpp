/*
 * Walks a VIF stream once and turns each microprogram start into batches of vertices, indices and
 * draw state. Unpacks are collected until a program starts; the handler chosen by its address then
 * finds its inputs among them by format and address. Register writes and the origin take effect as
 * they are met, so they apply to the runs that follow. Billboard, glow and sprite settings outlive
 * a run, because a later run may send only what changed. The first failure ends the walk and no
 * partial program is returned.
 */
#include "assets/gs/program_lifter.hpp"

#include "assets/gs/bits.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <cstring>

namespace varnel::assets::gs {
namespace {

// VIF unpack formats: the upper two bits hold the component count less one, the lower two the size
// (0 for 32 bits, 1 for 16, 2 for 8). So 9, binary 1001, is three components of 16 bits.
constexpr std::uint8_t kS16 = 1, kS8 = 2, kV2_16 = 5, kV3_32 = 8, kV3_16 = 9, kV3_8 = 10, kV4_32 = 12, kV4_8 = 14;
constexpr float kPosition = 0.0625f;
constexpr float kColour = 0.0078125f;
constexpr float kTexCoord = 0.000244140625f;

} // namespace

Lifter::Lifter(std::span<const std::uint8_t> stream, bool sky) : stream_(stream), sky_(sky), reader_(stream) {}

// The number is the count of runs finished so far, so it counts from zero, and a failure between
// two runs carries the number of the run to come.
template <class T> core::Outcome<T> Lifter::batchFailure(const std::string& message) const {
    return core::Outcome<T>::failure(core::formatText("batch %zu: ", static_cast<std::size_t>(runs_)) + message);
}

// The pointer leads into pending_, so it holds only until the list is cleared or grows. Handlers
// use it within their own run, where neither happens.
const VifUnpack* Lifter::pending(std::uint8_t format, std::uint16_t address) const {
    for (const VifUnpack& u : pending_)
        if (u.format == format && u.address == address) return &u;
    return nullptr;
}

std::int32_t Lifter::component(const VifUnpack& u, std::uint32_t vector, std::uint32_t c) const {
    return unpackComponent(stream_, u, vector, c);
}

// Adds the origin, so this suits vertices and anchors. Corner offsets are scaled without it
// elsewhere: a raw 40 with origin 100 gives 102.5 here, but 2.5 as a corner.
Float3 Lifter::position(const VifUnpack& u, std::uint32_t vector) const {
    return Float3{static_cast<float>(component(u, vector, 0)) * 0.0625f + origin_[0],
                  static_cast<float>(component(u, vector, 1)) * 0.0625f + origin_[1],
                  static_cast<float>(component(u, vector, 2)) * 0.0625f + origin_[2]};
}

core::Outcome<LiftedProgram> Lifter::run() {
    using Result = core::Outcome<LiftedProgram>;
    VifCommand command;
    while (reader_.next(command)) {
        switch (command.kind) {
            case VifCommandKind::programStart: {
                auto ran = runProgram(command);
                if (!ran.ok) return Result::passOn(ran);
                // Cleared only after the run, which reads these unpacks. Left in place, they would
                // be found first by the next run, since lookups take the earliest match.
                pending_.clear();
                ++runs_;
                break;
            }
            case VifCommandKind::gifPacket: {
                auto applied = applyGifPacket(stream_.subspan(static_cast<std::size_t>(command.packetOffset),
                                                              static_cast<std::size_t>(command.packetSize)),
                                              converter_);
                if (!applied.ok) return batchFailure<LiftedProgram>(applied.error);
                break;
            }
            case VifCommandKind::unpack: {
                const VifUnpack& u = command.unpack;
                // A single vector at this address is the origin. It stays out of the pending list
                // and holds for later runs until another replaces it.
                if (u.format == kV3_32 && u.address == 923 && u.count == 1) {
                    for (std::uint32_t c = 0; c < 3; ++c) {
                        const std::int32_t bits = component(u, 0, c);
                        // The three words are already floats, so their bits are copied; a numeric
                        // conversion would change the values.
                        std::memcpy(&origin_[c], &bits, 4);
                    }
                } else if (u.format == kV4_32 && u.address == 920 && u.count == 1) {
                    // One quadword carrying a register write: the value is in the first eight
                    // bytes and the register number in byte 8. It goes to the converter at once,
                    // so the next drawState sees it.
                    const std::uint8_t* q = stream_.data() + u.dataOffset;
                    auto wrote = converter_.write(q[8], core::loadLe64(q));
                    if (!wrote.ok) return batchFailure<LiftedProgram>(wrote.error);
                } else {
                    pending_.push_back(u);
                }
                break;
            }
            case VifCommandKind::nothing:
                break;
        }
    }
    // The reader's next() also returns false when it fails, so the reason has to be looked at
    // before the program is handed over.
    if (!reader_.failure().empty()) return Result::failure(std::string(reader_.failure()));
    return Result(std::move(program_));
}

// Chooses the handler from the start address and, for some programs, from what was unpacked. The
// tests run in order: programs 0xA0 and 0xC0 are settled before the look for tags at address 0,
// because a billboard has such a tag too and would otherwise be taken for a strip.
core::Outcome<core::Done> Lifter::runProgram(const VifCommand& start) {
    if (start.continued)
        return batchFailure<core::Done>("a continued run of a program, which no stream has been seen to use");
    // Start addresses count 8-byte instructions, so a start at 0x0C is program 0x60.
    const std::uint32_t p = static_cast<std::uint32_t>(start.programAddress) * 8;
    if (sky_) {
        if (p == 0x20 || p == 0x30) return stripBatch(p);
        return batchFailure<core::Done>(
            core::formatText("sky program %d is not one the lifter names", static_cast<int>(p)));
    }
    if (p == 0x20) {
        // A marker draws nothing but still takes a place in the batch list, which matters to
        // redraws, as they count back through that list.
        program_.batches.push_back(BatchEntry{BatchKind::marker, 0x20, 0});
        return core::Done{};
    }
    if (p == 0xA0) return redrawBatch();
    if (p == 0xC0) return billboardBatch();
    if (const VifUnpack* tags = pending(kV4_32, 0)) {
        // Program 0x70 serves both strips and sprites. Primitive type 6 is the GS sprite; any
        // other type goes on to the strip reader, which accepts only type 4.
        if (p == 0x70) {
            const std::uint64_t low = core::loadLe64(stream_.data() + tags->dataOffset);
            if (decodePrim(gifTagPre(low).PRIM).type == 6) return spriteBatch(tags);
        }
        return stripBatch(p);
    }
    if (p == 0x60) return glowBatch();
    // With no tag in this run, the primitive of an earlier sprite tag is used again.
    if (p == 0x70) return spriteBatch(nullptr);
    // No tags were found, so this call ends in the strip batch's own error, which names the
    // program.
    return stripBatch(p);
}

// Gathers one length for each strip and the primitive they share. A batch gets a single draw
// state, so tags that disagree on the primitive are refused.
core::Outcome<StripTags> Lifter::readStripTags(const VifUnpack& t, std::uint32_t p) const {
    StripTags tags;
    for (std::uint32_t k = 0; k < t.count; ++k) {
        const std::uint64_t low = core::loadLe64(stream_.data() + t.dataOffset + static_cast<std::uint64_t>(k) * 16);
        std::uint32_t primitive;
        if (sky_) {
            // Sky tags are not asked for a primitive; the program decides it. The two words differ
            // only in bit 4, the GS texture bit: 0x5C is a textured strip and 0x4C an untextured
            // one.
            primitive = p == 0x30 ? 0x5C : 0x4C;
        } else {
            const GifTagPre pre = gifTagPre(low);
            if (!pre.PRE) return batchFailure<StripTags>("a strip tag that carries no primitive");
            primitive = pre.PRIM;
        }
        if (decodePrim(primitive).type != 4)
            return batchFailure<StripTags>("a strip tag whose primitive is not a triangle strip");
        if (k == 0)
            tags.primitive = primitive;
        else if (primitive != tags.primitive)
            return batchFailure<StripTags>("strip tags of one batch with different primitives");
        // The low 15 bits are the vertex count and bit 15 marks the last tag: 0x8005 is a strip of
        // 5 vertices with no tag after it. Tags past the marked one are ignored, even if the
        // unpack holds more.
        tags.lengths.push_back(static_cast<std::uint32_t>(low & 0x7FFF));
        if ((low >> 15) & 1) break;
    }
    return tags;
}

// Matches the tags with the position, colour and texture unpacks, and checks them all before
// appending, so a refused batch adds nothing. Either three-component colours for each vertex or
// one strength for each strip must be present; colours win if both are.
core::Outcome<core::Done> Lifter::stripBatch(std::uint32_t p) {
    const VifUnpack* tagUnpack = pending(kV4_32, 0);
    const VifUnpack* positions = nullptr;
    for (const VifUnpack& u : pending_)
        if (u.format == kV3_16) {
            positions = &u;
            break;
        }
    if (!tagUnpack || !positions)
        return batchFailure<core::Done>(
            core::formatText("a strip batch (program %u) without its tags or positions", p));
    auto tags = readStripTags(*tagUnpack, p);
    if (!tags.ok) return core::Outcome<core::Done>::passOn(tags);
    std::uint64_t total = 0;
    for (std::uint32_t n : tags.value.lengths) total += n;
    const std::uint32_t count = positions->count;
    // Strip lengths alone divide up the positions, so a mismatch would shift strips or index
    // vertices that do not exist.
    if (total != count)
        return batchFailure<core::Done>(core::formatText("strip lengths add up to %u, the unpack holds %u vertices",
                                                         static_cast<unsigned>(total), static_cast<unsigned>(count)));
    // Looks only at unpacks whose data lies after the positions in the stream and whose count fits
    // exactly, so an earlier unpack of the same format is not mistaken for this batch's data.
    auto later = [&](std::uint8_t format, std::uint64_t wanted) -> const VifUnpack* {
        for (const VifUnpack& u : pending_)
            if (u.dataOffset > positions->dataOffset && u.format == format && u.count == wanted) return &u;
        return nullptr;
    };
    const VifUnpack* colours = later(kV3_8, count);
    const VifUnpack* strengths = colours ? nullptr : later(kS16, tags.value.lengths.size());
    if (!colours && !strengths)
        return batchFailure<core::Done>("a strip batch with neither colours nor a strength for each strip");
    const VifUnpack* texCoords = later(kV2_16, count);
    auto state = converter_.drawState(tags.value.primitive);
    if (!state.ok) return batchFailure<core::Done>(state.error);
    if (state.value.textured && !texCoords)
        return batchFailure<core::Done>("a textured strip batch without texture coordinates");
    // Taken before the vertices are appended; the growth of the index list afterwards is the
    // batch's index count.
    const std::uint32_t indicesBefore = static_cast<std::uint32_t>(program_.indices.size());
    appendStripVertices(tags.value, *positions, colours, strengths, texCoords);
    // The entry goes in before its strip, so the current size of the strip list is the index the
    // strip is about to get. The other handlers keep the same order.
    program_.batches.push_back(BatchEntry{BatchKind::strip, static_cast<std::uint16_t>(p),
                                          static_cast<std::uint32_t>(program_.strips.size())});
    program_.strips.push_back(
        StripBatch{indicesBefore, static_cast<std::uint32_t>(program_.indices.size()) - indicesBefore, state.value});
    return core::Done{};
}

void Lifter::appendStripVertices(const StripTags& tags, const VifUnpack& positions, const VifUnpack* colours,
                                 const VifUnpack* strengths, const VifUnpack* texCoords) {
    const std::uint32_t before = static_cast<std::uint32_t>(program_.vertices.size());
    std::uint32_t strip = 0, inStrip = 0;
    for (std::uint32_t j = 0; j < positions.count; ++j) {
        // A loop and not a single test, so that strips of length 0 are stepped over and the
        // strength is read from the strip that owns this vertex.
        while (strip < tags.lengths.size() && inStrip >= tags.lengths[strip]) {
            ++strip;
            inStrip = 0;
        }
        LiftedVertex v;
        const Float3 pos = position(positions, j);
        v.x = pos.x;
        v.y = pos.y;
        v.z = pos.z;
        if (colours) {
            v.r = static_cast<float>(component(*colours, j, 0)) * 0.0078125f;
            v.g = static_cast<float>(component(*colours, j, 1)) * 0.0078125f;
            v.b = static_cast<float>(component(*colours, j, 2)) * 0.0078125f;
            v.a = 1.0f;
        } else {
            // With strengths the vertex is white and the strip's strength becomes its alpha; 128
            // gives 1.0.
            v.r = v.g = v.b = 1.0f;
            v.a = static_cast<float>(component(*strengths, strip, 0)) * 0.0078125f;
        }
        if (texCoords) {
            v.u = static_cast<float>(component(*texCoords, j, 0)) * 0.000244140625f;
            v.v = static_cast<float>(component(*texCoords, j, 1)) * 0.000244140625f;
        }
        program_.vertices.push_back(v);
        ++inStrip;
    }
    std::uint32_t first = before;
    for (std::uint32_t n : tags.lengths) {
        // Strips become separate triangles. With 10 vertices before and lengths 4 and 3, the
        // indices are 10 11 12, 11 12 13 and 14 15 16. Writing k + 2 < n keeps strips shorter than
        // 3 from wrapping below zero; they add vertices but no triangles. Winding alternates, as
        // it does in the strip.
        for (std::uint32_t k = 0; k + 2 < n; ++k) {
            program_.indices.push_back(first + k);
            program_.indices.push_back(first + k + 1);
            program_.indices.push_back(first + k + 2);
        }
        first += n;
    }
}

core::Outcome<LiftedProgram> liftProgram(std::span<const std::uint8_t> stream, bool sky) {
    Lifter lifter(stream, sky);
    return lifter.run();
}

// ---- the special batches: billboards, glows, window glass redraws and
// glares, with the state they keep from run to run within one stream -----

core::Outcome<core::Done> Lifter::billboardBatch() {
    for (const VifUnpack& u : pending_) {
        if (u.count == 0) continue;
        // Corners sit at addresses 1 to 4 and texture coordinates at 5 to 8. A partial unpack
        // replaces only its own slots: address 3 with count 2 sets corners 2 and 3, and the others
        // stay from earlier runs.
        if (u.format == kV3_16 && u.address >= 1 && u.address + u.count <= 5) {
            for (std::uint32_t i = 0; i < u.count; ++i)
                billboardCorners_[u.address - 1 + i] = Float3{static_cast<float>(component(u, i, 0)) * kPosition,
                                                              static_cast<float>(component(u, i, 1)) * kPosition,
                                                              static_cast<float>(component(u, i, 2)) * kPosition};
        } else if (u.format == kV2_16 && u.address >= 5 && u.address + u.count <= 9) {
            for (std::uint32_t i = 0; i < u.count; ++i)
                billboardTexCoords_[u.address - 5 + i] = Float2{static_cast<float>(component(u, i, 0)) * kTexCoord,
                                                                static_cast<float>(component(u, i, 1)) * kTexCoord};
        }
    }
    const VifUnpack* tags = pending(kV4_32, 0);
    const VifUnpack* anchors = pending(kV3_16, 9);
    if (!tags || !anchors) return batchFailure<core::Done>("a billboard batch without its tag or anchors");
    // The tag's vertex count field gives the number of quads here, one for each anchor.
    const std::uint32_t quads = core::loadLe16(stream_.data() + tags->dataOffset) & 0x7FFFu;
    if (quads == 0 || quads != anchors->count)
        return batchFailure<core::Done>(core::formatText("a billboard batch of %u quads with %u anchors", quads,
                                                         static_cast<unsigned>(anchors->count)));
    const VifUnpack* colourA = pending(kV3_8, 36);
    const VifUnpack* colourB = pending(kV3_8, 63);
    if ((colourA && colourA->count != quads) || (colourB && colourB->count != quads))
        return batchFailure<core::Done>("billboard colours that are not one for each anchor");
    // The primitive is fixed, not read from the tag: 0x74 is a GS triangle strip that is textured,
    // fogged and blended.
    auto state = converter_.drawState(0x74);
    if (!state.ok) return batchFailure<core::Done>(state.error);
    BillboardBatch batch;
    batch.state = state.value;
    batch.corners = billboardCorners_;
    batch.texCoords = billboardTexCoords_;
    batch.hasColourA = colourA != nullptr;
    batch.hasColourB = colourB != nullptr;
    batch.vertices.reserve(quads);
    for (std::uint32_t i = 0; i < quads; ++i) {
        BillboardVertex v;
        const Float3 p = position(*anchors, i);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        if (colourA) {
            v.rA = static_cast<float>(component(*colourA, i, 0)) * kColour;
            v.gA = static_cast<float>(component(*colourA, i, 1)) * kColour;
            v.bA = static_cast<float>(component(*colourA, i, 2)) * kColour;
        }
        if (colourB) {
            v.rB = static_cast<float>(component(*colourB, i, 0)) * kColour;
            v.gB = static_cast<float>(component(*colourB, i, 1)) * kColour;
            v.bB = static_cast<float>(component(*colourB, i, 2)) * kColour;
        }
        batch.vertices.push_back(v);
    }
    program_.batches.push_back(
        BatchEntry{BatchKind::billboard, 0xC0, static_cast<std::uint32_t>(program_.billboards.size())});
    program_.billboards.push_back(std::move(batch));
    return core::Done{};
}

// Colour and halo alpha may come from an earlier run. The seen flags are needed because 0 is a
// valid value for both and cannot stand for not yet sent.
core::Outcome<core::Done> Lifter::glowBatch() {
    const VifUnpack* positions = pending(kV3_16, 0);
    if (!positions) return batchFailure<core::Done>("a glow batch without its positions");
    if (const VifUnpack* colour = pending(kV4_8, 947); colour && colour->count == 1) {
        for (std::uint32_t c = 0; c < 4; ++c) glowColour_[c] = static_cast<std::uint8_t>(component(*colour, 0, c));
        glowColourSeen_ = true;
    }
    if (const VifUnpack* halo = pending(kS8, 952); halo && halo->count == 1) {
        haloAlpha_ = static_cast<std::uint8_t>(component(*halo, 0, 0));
        haloSeen_ = true;
    }
    if (!glowColourSeen_ || !haloSeen_)
        return batchFailure<core::Done>("a glow batch before any colour and halo alpha");
    GlowBatch batch;
    batch.colour = glowColour_;
    batch.haloAlpha = haloAlpha_;
    batch.positions.reserve(positions->count);
    for (std::uint32_t i = 0; i < positions->count; ++i) batch.positions.push_back(position(*positions, i));
    program_.batches.push_back(BatchEntry{BatchKind::glow, 0x60, static_cast<std::uint32_t>(program_.glows.size())});
    program_.glows.push_back(std::move(batch));
    return core::Done{};
}

core::Outcome<core::Done> Lifter::redrawBatch() {
    // This local hides the member function position() in the rest of the method; the three words
    // are kept as raw bits, without scale or origin.
    const VifUnpack* position = pending(kV3_32, 12);
    const VifUnpack* texCoords = pending(kV2_16, 82);
    if (!position || position->count != 1 || !texCoords)
        return batchFailure<core::Done>("a redraw batch without its position or texture coordinates");
    RedrawBatch batch;
    const std::size_t entries = program_.batches.size();
    // Counted before the redraw's own entry is added, and one entry is skipped: with 5 entries in
    // the list the target is entry 3, not 4. With fewer than 2 it is -1, which batchTexture turns
    // down.
    batch.redrawnEntry = entries >= 2 ? static_cast<std::int32_t>(entries - 2) : -1;
    for (std::uint32_t c = 0; c < 3; ++c) batch.position[c] = static_cast<std::uint32_t>(component(*position, 0, c));
    batch.texCoords.reserve(texCoords->count);
    for (std::uint32_t i = 0; i < texCoords->count; ++i)
        batch.texCoords.push_back(Float2{static_cast<float>(component(*texCoords, i, 0)) * kTexCoord,
                                         static_cast<float>(component(*texCoords, i, 1)) * kTexCoord});
    program_.batches.push_back(
        BatchEntry{BatchKind::redraw, 0xA0, static_cast<std::uint32_t>(program_.redraws.size())});
    program_.redraws.push_back(std::move(batch));
    return core::Done{};
}

// Refreshes whichever sprite settings this run sent, keeps the rest, and emits one sprite for each
// anchor. A null tag means the last described primitive still applies.
core::Outcome<core::Done> Lifter::spriteBatch(const VifUnpack* tag) {
    if (tag) {
        spritePrim_ = gifTagPre(core::loadLe64(stream_.data() + tag->dataOffset)).PRIM;
        spriteDescribed_ = true;
    }
    if (const VifUnpack* corners = pending(kV3_16, 1); corners && corners->count == 2) {
        Float3* targets[2] = {&spriteCorner0_, &spriteCorner1_};
        for (std::uint32_t i = 0; i < 2; ++i)
            *targets[i] = Float3{static_cast<float>(component(*corners, i, 0)) * kPosition,
                                 static_cast<float>(component(*corners, i, 1)) * kPosition,
                                 static_cast<float>(component(*corners, i, 2)) * kPosition};
    }
    if (const VifUnpack* words = pending(kV2_16, 3); words && words->count == 2) {
        spriteTexWords_ = {component(*words, 0, 0), component(*words, 0, 1), component(*words, 1, 0),
                           component(*words, 1, 1)};
    }
    if (const VifUnpack* blink = pending(kV2_16, 5); blink && blink->count == 1) {
        spriteBlink_ = static_cast<std::uint16_t>(component(*blink, 0, 0));
        spriteSecond_ = static_cast<std::uint16_t>(component(*blink, 0, 1));
    }
    if (!spriteDescribed_) return batchFailure<core::Done>("a sprite batch before any sprite was described");
    const VifUnpack* anchors = pending(kV3_16, 6);
    if (!anchors) return batchFailure<core::Done>("a sprite batch without its anchors");
    auto state = converter_.drawState(spritePrim_);
    if (!state.ok) return batchFailure<core::Done>(state.error);
    if (!state.value.textured) return batchFailure<core::Done>("a sprite that is not textured");
    // Texture sizes are powers of two held as exponents: 6 gives 64 texels.
    const float width = static_cast<float>(1u << state.value.texture.widthExponent);
    const float height = static_cast<float>(1u << state.value.texture.heightExponent);
    SpriteBatch sprite;
    sprite.state = state.value;
    sprite.corner0 = spriteCorner0_;
    sprite.corner1 = spriteCorner1_;
    // Texture words are in sixteenths of a texel and are divided by the size to give 0 to 1 across
    // the texture: a word of 512 is texel 32, or 0.5 in a texture 64 wide.
    sprite.tex0 = Float2{static_cast<float>(spriteTexWords_[0]) * kPosition / width,
                         static_cast<float>(spriteTexWords_[1]) * kPosition / height};
    sprite.tex1 = Float2{static_cast<float>(spriteTexWords_[2]) * kPosition / width,
                         static_cast<float>(spriteTexWords_[3]) * kPosition / height};
    sprite.blinkPhase = spriteBlink_;
    sprite.secondWord = spriteSecond_;
    // All anchors share the settings above; only the position changes, so 3 anchors give 3 sprites
    // and 3 batch entries.
    for (std::uint32_t i = 0; i < anchors->count; ++i) {
        const Float3 p = position(*anchors, i);
        sprite.x = p.x;
        sprite.y = p.y;
        sprite.z = p.z;
        program_.batches.push_back(
            BatchEntry{BatchKind::sprite, 0x70, static_cast<std::uint32_t>(program_.sprites.size())});
        program_.sprites.push_back(sprite);
    }
    return core::Done{};
}

// Tells whether the redraw has a texture coordinate for each vertex the strip uses. The strip's
// first index is taken as its lowest: if that is 40 and there are 6 coordinates, indices 40 to 45
// pass and 39 or 46 fail. Sums are made in 64 bits so they cannot wrap.
bool rangesValid(const LiftedProgram& program, const StripBatch& strip, const RedrawBatch& redraw) {
    if (strip.indexCount == 0) return false;
    if (static_cast<std::uint64_t>(strip.firstIndex) + strip.indexCount > program.indices.size()) return false;
    const std::uint64_t b = program.indices[strip.firstIndex];
    const std::uint64_t e = b + redraw.texCoords.size();
    if (e > program.vertices.size()) return false;
    for (std::uint32_t k = 0; k < strip.indexCount; ++k) {
        const std::uint64_t index = program.indices[strip.firstIndex + k];
        if (index < b || index >= e) return false;
    }
    return true;
}

// Gives the redrawn entry's place in the batch list, not its place among the strips. The result is
// empty when the target is missing or is not a strip.
std::optional<std::uint32_t> batchTexture(const LiftedProgram& program, const RedrawBatch& redraw) {
    const std::int32_t k = redraw.redrawnEntry;
    if (k < 0 || static_cast<std::size_t>(k) >= program.batches.size()) return std::nullopt;
    const BatchEntry& entry = program.batches[static_cast<std::size_t>(k)];
    if (entry.kind != BatchKind::strip || entry.index >= program.strips.size()) return std::nullopt;
    return static_cast<std::uint32_t>(k);
}

} // namespace varnel::assets::gs
