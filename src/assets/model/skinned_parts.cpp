/*
 * Decodes the sections of skinned models: part sets, skeletons, tracks and vertex animations. Part
 * sets take two steps on the same section: readSkinnedParts checks the records and loads vertices
 * and skin groups, then readPartStrips uses the offsets and counts kept in those parts to add
 * texture coordinates, strips and weights. The other readers each take a section of their own kind
 * and compare it with a bone, entry or vertex count given by the caller. Ranges are checked before
 * bytes are loaded, and a reader returns its result only when the whole section has passed.
 */
#include "assets/model/skinned_parts.hpp"

#include "core/bytes.hpp"

#include <cmath>
#include <string>

namespace varnel::assets {
namespace {

using Bytes = std::span<const std::uint8_t>;

// True when [offset, offset + length) lies inside the section; offsets and
// lengths are 64-bit so that a pool plus an offset never wraps.
bool fits(Bytes section, std::uint64_t offset, std::uint64_t length) {
    // Comparing the length with the room left avoids adding the two. The offset is tested first,
    // so the subtraction cannot go below zero. A length of zero fits even at the very end.
    return offset <= section.size() && length <= section.size() - offset;
}

// Reads six bytes without a range check; callers have tested the range with fits.
std::array<std::int16_t, 3> triple(const std::uint8_t* p) {
    return {core::loadLeI16(p), core::loadLeI16(p + 2), core::loadLeI16(p + 4)};
}

bool finite(float value) { return std::isfinite(value); }

std::string partPrefix(std::size_t i) { return "part " + std::to_string(i) + ": "; }

// Appends count positions and normals read at the two section offsets.
void appendVertices(Bytes section, std::uint64_t positions, std::uint64_t normals, std::uint64_t count,
                    SkinnedPart& part) {
    for (std::uint64_t v = 0; v < count; ++v) {
        // Positions stay raw integers, while normals are divided by 4096, so a stored 4096 becomes
        // 1.0. The two lists grow in step, which lets one vertex number index both.
        part.positions.push_back(triple(section.data() + positions + 6 * v));
        const auto n = triple(section.data() + normals + 6 * v);
        part.normals.push_back({std::ldexp(static_cast<float>(n[0]), -12), std::ldexp(static_cast<float>(n[1]), -12),
                                std::ldexp(static_cast<float>(n[2]), -12)});
    }
}

// The tolerance absorbs the rounding of 12-bit fractions. A stored (2896, 2896, 0) has length
// 0.9999 and passes, while (4000, 0, 0) has length 0.977 and fails.
bool unitNormal(const std::array<float, 3>& n) {
    const float squares = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    const float length = std::sqrt(squares);
    if (std::isnan(length)) return false;
    return std::fabs(length - 1.0f) <= 0.005f;
}

} // namespace

// ---- part sets ---------------------------------------------------------------

core::Outcome<std::vector<SkinnedPart>> readSkinnedParts(Bytes section, std::uint32_t boneCount) {
    using Result = core::Outcome<std::vector<SkinnedPart>>;
    if (section.size() < 2 || section[0] != 'F' || section[1] != 'Y')
        return Result::failure("the section is not a part set (no \"FY\")");
    if (section.size() < 4 || core::loadLe16(section.data() + 2) == 0)
        return Result::failure("the part set has no parts");
    const std::uint64_t count = core::loadLe16(section.data() + 2);
    // A 16-byte header is followed by 48-byte records, so two parts need at least 112 bytes.
    if (16 + 48 * count > section.size()) return Result::failure("the part records pass the end of the section");

    // Skin groups start right behind the records and follow one another without gaps. With two
    // skinned parts the first table must be at 112, and if it holds three groups the second must
    // be at 208.
    std::uint64_t expectedGroups = 16 + 48 * count;
    std::vector<SkinnedPart> parts(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto fail = [&](std::string cause) { return Result::failure(partPrefix(i) + cause); };
        const std::uint8_t* r = section.data() + 16 + 48 * i;
        SkinnedPart& part = parts[i];
        part.skinned = core::loadLe16(r) != 0;
        part.partWord = core::loadLe16(r + 2);
        part.stripCount = core::loadLe16(r + 4);
        part.batchCount = core::loadLe16(r + 6);
        part.texCoordCount = core::loadLe16(r + 8);
        const std::uint32_t groupCount = core::loadLe16(r + 10);
        const std::uint32_t vertexCount = core::loadLe16(r + 12);
        part.stripPoolOffset = core::loadLe32(r + 16);
        part.texCoordPoolOffset = core::loadLe32(r + 20);
        const std::uint64_t positionPool = core::loadLe32(r + 24);
        const std::uint64_t normalPool = core::loadLe32(r + 28);
        const std::uint64_t groupTable = core::loadLe16(r + 32);
        part.tex0 = core::loadLe64(r + 40);

        if (vertexCount != core::loadLe16(r + 14)) return fail("the two vertex counts differ");
        // Only the starts are tested here. How far the pools reach is checked by readPartStrips,
        // which knows what it reads from them.
        if (part.stripPoolOffset >= section.size() || part.texCoordPoolOffset >= section.size())
            return fail("a pool starts outside the section");
        if (part.skinned) {
            // Rigid parts do not move expectedGroups, so a skinned part behind one continues from
            // the last skinned part before it.
            if (groupTable != expectedGroups) return fail("its skin groups do not follow the last part's");
            if (!fits(section, groupTable, 32 * std::uint64_t{groupCount}))
                return fail("the skin groups pass the end of the section");
            expectedGroups += 32 * std::uint64_t{groupCount};
            std::uint64_t sum = 0;
            for (std::uint32_t g = 0; g < groupCount; ++g) {
                const std::uint8_t* s = section.data() + groupTable + 32 * std::uint64_t{g};
                SkinGroup group;
                for (int b = 0; b < 4; ++b) {
                    group.bones[b] = core::loadLe16(s + 2 * b);
                    // The value 0xffff passes whatever the bone count is and stays in the group,
                    // so users of the bones must test for it before indexing. Any other value must
                    // be below the count: with 30 bones, 29 passes and 30 fails.
                    if (group.bones[b] != 0xffff && group.bones[b] >= boneCount) {
                        return fail("a skin group names bone " + std::to_string(group.bones[b]) + " of " +
                                    std::to_string(boneCount));
                    }
                }
                group.vertexCount = core::loadLe16(s + 8);
                if (group.vertexCount != core::loadLe16(s + 10)) return fail("a skin group's two vertex counts differ");
                group.vertexOffset = core::loadLe32(s + 16);
                group.weightOffset = core::loadLe32(s + 20);
                // The offset is stored once for positions and once for normals. Because the two
                // must agree, one vertexOffset is enough for both pools.
                if (core::loadLe32(s + 24) != group.vertexOffset)
                    return fail("a skin group's position and normal offsets differ");
                const std::uint64_t bytes = 6 * std::uint64_t{group.vertexCount};
                if (!fits(section, positionPool + group.vertexOffset, bytes) ||
                    !fits(section, normalPool + group.vertexOffset, bytes)) {
                    return fail("a skin group's vertices pass the end of the section");
                }
                // Groups are appended in table order, so a group's first vertex number is the sum
                // of the counts before it. With groups of 10 and 6 vertices, the second covers 10
                // to 15. The weights are later appended in the same order.
                appendVertices(section, positionPool + group.vertexOffset, normalPool + group.vertexOffset,
                               group.vertexCount, part);
                part.skinGroups.push_back(group);
                sum += group.vertexCount;
            }
            // The strips address the joined list, so the groups together must supply exactly the
            // number of vertices that the record states.
            if (sum != vertexCount) {
                return fail("its skin groups hold " + std::to_string(sum) + " vertices, not " +
                            std::to_string(vertexCount));
            }
        } else {
            if (groupCount != 0) return fail("a rigid part with skin groups");
            const std::uint64_t bytes = 6 * std::uint64_t{vertexCount};
            if (!fits(section, positionPool, bytes) || !fits(section, normalPool, bytes))
                return fail("the vertices pass the end of the section");
            // A rigid part's vertices start at the pools themselves, with no group offset added.
            appendVertices(section, positionPool, normalPool, vertexCount, part);
        }
        for (const auto& normal : part.normals) {
            if (!unitNormal(normal)) return fail("a normal is not a unit vector");
        }
    }
    return parts;
}

// Needs the parts that readSkinnedParts made from this same section, because it relies on their
// offsets, counts and positions. The lists it fills are cleared first, so a second call replaces
// them and does not append.
core::Outcome<core::Done> readPartStrips(Bytes section, std::vector<SkinnedPart>& parts) {
    using Result = core::Outcome<core::Done>;
    // Work on copies so that a failure leaves the caller's list as it was.
    std::vector<SkinnedPart> filled = parts;
    for (std::size_t i = 0; i < filled.size(); ++i) {
        const auto fail = [&](std::string cause) { return Result::failure(partPrefix(i) + cause); };
        SkinnedPart& part = filled[i];

        const std::uint64_t coordPool = part.texCoordPoolOffset;
        if (!fits(section, coordPool, 8 * std::uint64_t{part.texCoordCount}))
            return fail("the texture coordinates pass the end of the section");
        part.texCoords.clear();
        for (std::uint64_t t = 0; t < part.texCoordCount; ++t) {
            const std::uint8_t* p = section.data() + coordPool + 8 * t;
            part.texCoords.push_back({core::loadLeI32(p), core::loadLeI32(p + 4)});
        }

        part.strips.clear();
        // Taken from the decoded positions, so a strip record that passes the test below can index
        // both positions and normals.
        const std::uint64_t vertexCount = part.positions.size();
        // Strips lie back to back, and the next one is found only by stepping over the one before
        // it.
        std::uint64_t cursor = part.stripPoolOffset;
        std::uint32_t batches = 0;
        for (std::uint32_t s = 0; s < part.stripCount; ++s) {
            if (!fits(section, cursor, 8)) return fail("a strip starts outside the section");
            // The first record's head doubles as the strip's vertex count. It is read as signed,
            // so a head with its top bit set turns negative and is refused here, as is zero, which
            // would not move the cursor.
            const std::int32_t n = core::loadLeI16(section.data() + cursor);
            if (n < 1 || 8 * std::uint64_t(n) > section.size() - cursor)
                return fail("a strip of " + std::to_string(n) + " vertices passes the end of the section");
            PartStrip strip;
            strip.vertices.reserve(static_cast<std::size_t>(n));
            for (std::int32_t k = 0; k < n; ++k) {
                const std::uint8_t* p = section.data() + cursor + 8 * std::uint64_t(k);
                const StripVertex v{core::loadLe16(p), core::loadLe16(p + 2), core::loadLe16(p + 4),
                                    core::loadLe16(p + 6)};
                if (v.position >= vertexCount || v.normal >= vertexCount || v.texCoord >= part.texCoordCount) {
                    return fail("a strip record names a vertex or a texture coordinate that the part does not have");
                }
                strip.vertices.push_back(v);
            }
            // The last record's head carries the end-of-batch bit. A strip of one vertex cannot
            // set it, because there the same head is the count and must be positive.
            strip.endsBatch = (strip.vertices.back().head & 0x8000) != 0;
            batches += strip.endsBatch ? 1 : 0;
            part.strips.push_back(std::move(strip));
            cursor += 8 * std::uint64_t(n);
        }
        if (!part.strips.empty() && !part.strips.back().endsBatch) return fail("the last strip does not end its batch");
        // Three strips whose flags are 0, 1 and 1 form two batches: the first two strips together
        // and the third alone.
        if (batches != part.batchCount)
            return fail(std::to_string(batches) + " batches, not " + std::to_string(part.batchCount));

        part.weights.clear();
        if (part.skinned) {
            for (const SkinGroup& group : part.skinGroups) {
                // The weight offset counts from the start of the section, unlike vertexOffset,
                // which counts from the pools.
                if (!fits(section, group.weightOffset, 4 * std::uint64_t{group.vertexCount}))
                    return fail("a skin group's weights pass the end of the section");
                for (std::uint64_t v = 0; v < group.vertexCount; ++v) {
                    const std::uint8_t* p = section.data() + group.weightOffset + 4 * v;
                    const unsigned sum = unsigned{p[0]} + p[1] + p[2] + p[3];
                    // Four byte weights make up a whole of 255, with up to 3 lost to rounding. 85,
                    // 85, 84 and 0 sum to 254 and pass; four times 64 gives 256 and fails.
                    if (sum < 252 || sum > 255) return fail("a vertex's weights sum to " + std::to_string(sum));
                    part.weights.push_back({p[0], p[1], p[2], p[3]});
                }
            }
        }
    }
    // The caller's list changes only here, after the last part has passed.
    parts = std::move(filled);
    return core::Done{};
}

// Reads the scale apart from the parts, whose positions are left unscaled by readSkinnedParts.
core::Outcome<SkinnedPartSetHeader> readSkinnedPartSetHeader(Bytes section) {
    using Result = core::Outcome<SkinnedPartSetHeader>;
    if (section.size() < 2 || section[0] != 'F' || section[1] != 'Y')
        return Result::failure("the section is not a part set (no \"FY\")");
    if (section.size() < 16) return Result::failure("the part set's scale is not a positive float");
    const float scale = core::loadLeF32(section.data() + 8);
    if (!finite(scale) || !(scale > 0.0f)) return Result::failure("the part set's scale is not a positive float");
    return SkinnedPartSetHeader{scale, core::loadLe32(section.data() + 12)};
}

// Each pair is a first bit and a width, listed in the order of PartTex0's members, which is why
// bit 34 comes last. For the word 0x28000, bits(14, 6) gives 10.
PartTex0 decodePartTex0(std::uint64_t word) {
    const auto bits = [word](unsigned first, unsigned width) {
        return static_cast<std::uint32_t>((word >> first) & ((std::uint64_t{1} << width) - 1));
    };
    return PartTex0{bits(0, 14), bits(14, 6),  bits(20, 6), bits(26, 4),
                    bits(30, 4), bits(37, 14), bits(51, 4), bits(34, 1) != 0};
}

// ---- skeletons -------------------------------------------------------------------

core::Outcome<BoneHierarchy> readBoneHierarchy(Bytes section, std::uint32_t boneCount) {
    using Result = core::Outcome<BoneHierarchy>;
    const std::uint32_t count = section.size() < 2 ? 0 : core::loadLe16(section.data());
    // An 8-byte header and 8 bytes per bone, rounded up to 16: 5 bones take exactly 48 bytes. A
    // section too short to hold a count fails this size test even when boneCount is 0.
    const std::uint64_t size = (8 * std::uint64_t{boneCount} + 23) & ~std::uint64_t{15};
    if (count != boneCount || section.size() != size)
        return Result::failure("not a hierarchy section of " + std::to_string(boneCount) + " bones");
    BoneHierarchy hierarchy;
    hierarchy.parents.reserve(boneCount);
    hierarchy.trackFlags.reserve(boneCount);
    for (std::uint32_t i = 0; i < boneCount; ++i) {
        const std::int16_t parent = core::loadLeI16(section.data() + 8 + 2 * std::uint64_t{i});
        // Parents come before their children, so one pass in bone order meets a parent first and
        // no cycle can form. Bone 0 can therefore have no parent. Any negative value is stored as
        // -1.
        if (parent >= static_cast<std::int32_t>(i))
            return Result::failure("bone " + std::to_string(i) + " has a parent that is not an earlier bone");
        hierarchy.parents.push_back(parent < 0 ? std::int16_t{-1} : parent);
    }
    for (std::uint32_t i = 0; i < boneCount; ++i) {
        // The flags follow directly after the parents. With 5 bones the parents fill bytes 8 to 17
        // and the flags bytes 18 to 27.
        const std::uint16_t flag =
            core::loadLe16(section.data() + 8 + 2 * std::uint64_t{boneCount} + 2 * std::uint64_t{i});
        if (flag > 1) return Result::failure("a bone's track flag is not 0 or 1");
        hierarchy.trackFlags.push_back(static_cast<std::uint8_t>(flag));
    }
    return hierarchy;
}

core::Outcome<std::vector<RestOffset>> readRestOffsets(Bytes section, std::uint32_t boneCount) {
    using Result = core::Outcome<std::vector<RestOffset>>;
    const std::uint32_t count = section.size() < 2 ? 0 : core::loadLe16(section.data());
    // The size must match exactly, which keeps the reads below inside the section: 5 bones take 96
    // bytes.
    if (count != boneCount || section.size() != 16 + 16 * std::uint64_t{boneCount})
        return Result::failure("not a rest-offset section of " + std::to_string(boneCount) + " bones");
    std::vector<RestOffset> offsets(boneCount);
    for (std::uint64_t i = 0; i < boneCount; ++i) {
        for (std::uint64_t k = 0; k < 4; ++k) {
            const float value = core::loadLeF32(section.data() + 16 + 16 * i + 4 * k);
            if (!finite(value)) return Result::failure("an offset is not finite");
            offsets[i].values[k] = value;
        }
    }
    return offsets;
}

// ---- tracks ------------------------------------------------------------------------

namespace skin {

// Expects an 8-byte header and then 6 bytes for each bone and frame. The angles are kept as the
// raw 16-bit words, in section order.
core::Outcome<RotationTrack> readRotationTrack(Bytes section, std::uint32_t boneCount) {
    using Result = core::Outcome<RotationTrack>;
    const std::uint32_t b = section.size() < 2 ? 0 : core::loadLe16(section.data());
    const std::uint32_t f = section.size() < 4 ? 0 : core::loadLe16(section.data() + 2);
    // Missing header words count as 0, so a section that is too short to hold a frame count is
    // refused here.
    if (b != boneCount || f == 0) {
        return Result::failure("a rotation track of " + std::to_string(b) + " bones and " + std::to_string(f) +
                               " frames, not " + std::to_string(boneCount) + " bones");
    }
    const std::uint64_t bytes = 6 * std::uint64_t{b} * f;
    // Rounds header and angles up to 16 bytes. With 2 bones and 3 frames, 36 + 8 = 44 bytes are
    // used and the section must hold 48.
    if (section.size() != ((bytes + 8 + 15) & ~std::uint64_t{15})) {
        return Result::failure("the track's size is not its header and " + std::to_string(bytes) +
                               " bytes of angles, padded to 16");
    }
    RotationTrack track{b, f, {}};
    const std::uint64_t triples = std::uint64_t{b} * f;
    track.angles.resize(triples);
    for (std::uint64_t k = 0; k < triples; ++k) {
        const std::uint8_t* p = section.data() + 8 + 6 * k;
        track.angles[k].angles = {core::loadLe16(p), core::loadLe16(p + 2), core::loadLe16(p + 4)};
    }
    return track;
}

core::Outcome<TranslationTrack> readTranslationTrack(Bytes section, std::uint32_t entryCount) {
    using Result = core::Outcome<TranslationTrack>;
    const std::uint32_t e = section.size() < 2 ? 0 : core::loadLe16(section.data());
    const std::uint32_t f = section.size() < 4 ? 0 : core::loadLe16(section.data() + 2);
    if (e != entryCount || f == 0) {
        return Result::failure("a translation track of " + std::to_string(e) + " entries and " + std::to_string(f) +
                               " frames, not " + std::to_string(entryCount) + " entries");
    }
    const std::uint64_t bytes = 16 * std::uint64_t{e} * f;
    // The 16-byte header and 16-byte offsets leave nothing to pad: 2 entries over 3 frames need
    // 112 bytes.
    if (section.size() != 16 + bytes) {
        return Result::failure("the track's size is not its header and " + std::to_string(bytes) + " bytes of offsets");
    }
    TranslationTrack track{e, f, {}};
    const std::uint64_t count = std::uint64_t{e} * f;
    track.offsets.resize(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        for (std::uint64_t w = 0; w < 4; ++w)
            track.offsets[k].values[w] = core::loadLeF32(section.data() + 16 + 16 * k + 4 * w);
        // All four words are tested, so a single NaN or infinity refuses the whole track.
        for (const float value : track.offsets[k].values) {
            if (!finite(value)) return Result::failure("an offset is not finite");
        }
    }
    return track;
}

} // namespace skin

// ---- vertex animation ----------------------------------------------------------------

core::Outcome<VertexAnimationSet> readVertexAnimationSet(Bytes section,
                                                         std::span<const std::uint32_t> partVertexCounts) {
    using Result = core::Outcome<VertexAnimationSet>;
    if (section.size() < 2 || section[0] != 'F' || section[1] != 'Z')
        return Result::failure("the section is not a vertex-animation set (no \"FZ\")");
    if (section.size() < 16) return Result::failure("the set's scale is not a positive float");
    VertexAnimationSet set;
    set.scale = core::loadLeF32(section.data() + 8);
    if (!finite(set.scale) || !(set.scale > 0.0f)) return Result::failure("the set's scale is not a positive float");
    set.word12 = core::loadLe16(section.data() + 12);
    set.word14 = core::loadLe16(section.data() + 14);
    const std::uint64_t count = core::loadLe16(section.data() + 2);
    // The section is known to hold at least 16 bytes here, so the subtraction cannot wrap.
    if (32 * count > section.size() - 16) return Result::failure("the set's entries pass the end of the section");

    for (std::uint64_t t = 0; t < count; ++t) {
        const std::uint8_t* r = section.data() + 16 + 32 * t;
        VertexAnimationEntry entry;
        entry.part = core::loadLe16(r);
        // The distance in bytes from one frame to the next, used for positions and normals alike.
        const std::uint64_t stride = core::loadLe16(r + 2);
        entry.vertexCount = core::loadLe16(r + 4);
        const std::uint64_t positions = core::loadLe32(r + 8);
        const std::uint64_t normals = core::loadLe32(r + 12);
        const std::uint64_t keyTable = core::loadLe32(r + 16);
        const std::uint64_t keyCount = core::loadLe32(r + 20);
        if (entry.vertexCount != core::loadLe16(r + 6)) return Result::failure("an entry's two vertex counts differ");
        // The part number is tested before it indexes the caller's counts. Equal counts ensure
        // that each frame supplies one position and normal for every vertex of the part it
        // animates.
        if (entry.part >= partVertexCounts.size() || partVertexCounts[entry.part] != entry.vertexCount) {
            return Result::failure("entry " + std::to_string(t) + " does not match the vertex count of part " +
                                   std::to_string(entry.part));
        }
        const std::uint64_t block = 6 * std::uint64_t{entry.vertexCount};
        // Frames must not overlap and are spaced in steps of 16 bytes. Ten vertices need 60 bytes,
        // so a stride of 64 passes while 48 and 60 do not.
        if (stride < block || stride % 16 != 0)
            return Result::failure("entry " + std::to_string(t) + "'s stride is not a block of vertices");
        if (keyCount > 0) {
            // Tested before the reserve, so the memory asked for is bounded by the section's size.
            if (!fits(section, keyTable, 2 * keyCount))
                return Result::failure("the key table passes the end of the section");
            entry.keys.reserve(keyCount);
            for (std::uint64_t k = 0; k < keyCount; ++k) {
                const std::uint16_t key = core::loadLe16(section.data() + keyTable + 2 * k);
                // Keys must rise strictly; a repeated key fails too.
                if (k > 0 && key <= entry.keys.back()) return Result::failure("the keys do not rise");
                entry.keys.push_back(key);
            }
        }
        // An entry without keys still has one frame, read at the start of its two pools.
        entry.frameCount = keyCount > 0 ? static_cast<std::uint32_t>(keyCount) : 1u;
        for (std::uint64_t i = 0; i < entry.frameCount; ++i) {
            const std::uint64_t p = positions + stride * i;
            const std::uint64_t n = normals + stride * i;
            if (!fits(section, p, block) || !fits(section, n, block)) {
                return Result::failure("frame " + std::to_string(i) + " of entry " + std::to_string(t) +
                                       " passes the end of the section");
            }
            for (std::uint64_t v = 0; v < entry.vertexCount; ++v) {
                // Frames are joined into flat lists, so vertex v of frame i is at i * vertexCount
                // + v: with 10 vertices, vertex 3 of frame 2 is at 23. Normals stay raw integers
                // here, unlike those that appendVertices scales.
                entry.positions.push_back(triple(section.data() + p + 6 * v));
                entry.normals.push_back(triple(section.data() + n + 6 * v));
            }
        }
        set.entries.push_back(std::move(entry));
    }
    return set;
}

} // namespace varnel::assets
