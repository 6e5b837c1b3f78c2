/*
 * Skins a character's parts with a compute shader that writes a table of rows, one table for each
 * frame slot. The constructor packs the static vertex data into upload buffers, and submitUploads
 * copies them to GPU memory once, which must happen before record. For each tick checkParts tests
 * the parts against the data and the buffers' limits; record then fills the slot's jobs, matrices
 * and groups through mapped memory and adds one dispatch to the caller's list. readBack takes the
 * same path on slot 0 and waits for the rows.
 */
#include "render/execute/character_skin.hpp"

#include "core/contract.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace varnel::render {

namespace {

using Result = core::Outcome<core::Done>;

using namespace skin;

// A positive float with a zero fraction field (0.5, 1, 2, 64 ...).
bool powerOfTwo(float v) {
    const std::uint32_t b = bitsOf(v);
    // Zero and denormals have exponent 0, infinity and NaN 255, and both are refused. 64.0 is
    // 0x42800000 with an empty fraction and passes; 96.0 is 0x42C00000 and fails.
    const std::uint32_t exponent = (b >> 23) & 0xFFu;
    return (b >> 31) == 0 && exponent != 0 && exponent != 0xFFu && (b & 0x7FFFFFu) == 0;
}

// Two words a triple: the second value above the first, then the third alone. (1, -2, 3) gives
// 0xFFFE0001 and 0x00000003. The casts to 16 unsigned bits keep a negative first value from
// filling the upper half with ones.
std::vector<std::uint32_t> packTriples(const std::vector<std::array<std::int16_t, 3>>& triples) {
    std::vector<std::uint32_t> out;
    out.reserve(triples.size() * 2);
    for (const auto& t : triples) {
        out.push_back(std::uint32_t{static_cast<std::uint16_t>(t[1])} << 16 | static_cast<std::uint16_t>(t[0]));
        out.push_back(static_cast<std::uint16_t>(t[2]));
    }
    return out;
}

// Five words a run, bones in pairs with the lower index in the lower half: bones 3 and 7 give
// 0x00070003. The last word holds flags, where any non-zero value counts as one: skinned 1 with
// weights 5 gives 3.
std::vector<std::uint32_t> packRuns(const std::vector<SkinRun>& runs) {
    std::vector<std::uint32_t> out;
    out.reserve(runs.size() * 5);
    for (const SkinRun& r : runs) {
        out.push_back(r.first);
        out.push_back(r.count);
        out.push_back(std::uint32_t{r.bones[1]} << 16 | r.bones[0]);
        out.push_back(std::uint32_t{r.bones[3]} << 16 | r.bones[2]);
        out.push_back((r.skinned != 0 ? 1u : 0u) | (r.weights != 0 ? 2u : 0u));
    }
    return out;
}

// In the order of StreamCharacter's matrix lists and of `needed` in checkParts.
const char* const kListNames[4] = {"the skin's", "the light's", "the environment's", "the shadow's"};

} // namespace

// The inverse of encodeSkinPart; the word positions of both must change together. A set of
// 0xFFFFFFFF comes back as -1, which positionBase takes as the rest vertices. In word 11 each flag
// has a byte: 0x00010001 sets castsShadow and reflective.
CharacterSkinPart decodeSkinPart(const std::array<std::uint32_t, 14>& w) {
    CharacterSkinPart p;
    p.part = w[0];
    p.source = {static_cast<std::int32_t>(w[1]), w[2], w[3]};
    p.secondSource = {static_cast<std::int32_t>(w[4]), w[5], w[6]};
    p.blended = static_cast<std::uint8_t>(w[7] & 0xFFu);
    p.factors = {floatOf(w[8]), floatOf(w[9]), floatOf(w[10])};
    p.castsShadow = static_cast<std::uint8_t>(w[11] & 0xFFu);
    p.lit = static_cast<std::uint8_t>((w[11] >> 8) & 0xFFu);
    p.reflective = static_cast<std::uint8_t>((w[11] >> 16) & 0xFFu);
    p.noEnvironment = static_cast<std::uint8_t>(w[11] >> 24);
    p.reflectionWidth = floatOf(w[12]);
    p.reflectionHeight = floatOf(w[13]);
    return p;
}

// Floats travel as their bit patterns, so decodeSkinPart gives back exactly the same values.
std::array<std::uint32_t, 14> encodeSkinPart(const CharacterSkinPart& p) {
    return {p.part,
            static_cast<std::uint32_t>(p.source.set),
            p.source.entry,
            p.source.frame,
            static_cast<std::uint32_t>(p.secondSource.set),
            p.secondSource.entry,
            p.secondSource.frame,
            p.blended,
            bitsOf(p.factors[0]),
            bitsOf(p.factors[1]),
            bitsOf(p.factors[2]),
            std::uint32_t{p.castsShadow} | std::uint32_t{p.lit} << 8 | std::uint32_t{p.reflective} << 16 |
                std::uint32_t{p.noEnvironment} << 24,
            bitsOf(p.reflectionWidth),
            bitsOf(p.reflectionHeight)};
}

// A single entry of constants, which record fills with the base index of the slot's descriptor
// set. Built on the first call and kept for the life of the process, so the reference may be held.
const rhi::LayoutDesc& characterSkinLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "character-skin";
        d.count = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 1, 0};
        return d;
    }();
    return layout;
}

// The static buffers serve every slot, while each slot has its own tick data and table. A slot may
// therefore be filled while the GPU works on another, but not while it still reads the same one.
struct CharacterSkinPass::State {
    struct Slot {
        std::shared_ptr<rhi::Buffer> jobs, matrices, groups, table;
        std::shared_ptr<rhi::DescriptorSet> set;
    };
    rhi::Device* device = nullptr;
    CharacterSkinData data;
    std::shared_ptr<rhi::Pipeline> pipeline;
    // Positions, normals, weights and runs, in this order, in GPU memory; `uploads` holds their
    // sources in the same order until submitUploads gives them away.
    std::array<std::shared_ptr<rhi::Buffer>, 4> statics;
    std::array<std::shared_ptr<rhi::Buffer>, 4> uploads;
    bool uploadsPending = false;
    std::vector<Slot> slots;
    // Scratch space of record, kept as a member so that its memory is reused from tick to tick.
    // Each pair is a job's index and the first vertex of a thread group.
    std::vector<std::array<std::uint32_t, 2>> groups;

    // The first position of a source, or nothing when it does not resolve.
    bool positionBase(const SkinVertexSource& s, std::uint32_t part, std::uint32_t& base) const {
        // `part` is used as an index unchecked; checkParts bounds it before calling.
        const SkinPartRecord& record = data.parts[part];
        // A negative set means the part's rest vertices; entry and frame are then ignored.
        if (s.set < 0) {
            base = record.restBase;
            return true;
        }
        const auto set = static_cast<std::size_t>(s.set);
        if (set >= data.animationSets.size() || s.entry >= data.animationSets[set].size()) return false;
        const SkinFrameRange& e = data.animationSets[set][s.entry];
        // An entry belongs to one part, and using it for another would mix vertex counts.
        if (e.part != part || s.frame >= e.frameCount) return false;
        // Frames follow one another, each vertexCount long: with a base of 1000 and 200 vertices,
        // frame 3 starts at 1600.
        base = e.base + s.frame * record.vertexCount;
        return true;
    }
};

CharacterSkinPass::CharacterSkinPass(rhi::Device& device, CharacterSkinData&& data, std::uint32_t frameSlots,
                                     bool deferUploads)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.device = &device;
    s.data = std::move(data);
    s.pipeline = device.computePipeline(characterSkinLayout(), rhi::shaderByName("character-skin"));
    const char* const names[4] = {"character positions", "character normals", "character weights", "character runs"};
    // The order fixes the names, the static buffers and the first four descriptors alike.
    std::array<std::vector<std::uint32_t>, 4> packed = {packTriples(s.data.positions), packTriples(s.data.normals),
                                                        s.data.weights, packRuns(s.data.runs)};
    for (std::size_t i = 0; i < 4; ++i) {
        // An empty list still gets one zero word, so that no buffer is created with size 0.
        if (packed[i].empty()) packed[i].push_back(0);
        const std::uint64_t bytes = 4ull * packed[i].size();
        rhi::BufferDesc u;
        u.size = bytes;
        u.memory = rhi::MemoryKind::Upload;
        u.usage = rhi::UseCopySource;
        u.initialUse = rhi::UseCopySource;
        u.name = names[i];
        s.uploads[i] = device.createBuffer(u, packed[i].data(), bytes);
        rhi::BufferDesc g;
        g.size = bytes;
        g.memory = rhi::MemoryKind::Gpu;
        g.usage = rhi::UseCopyDest | rhi::UseShaderRead | rhi::UseComputeRead;
        g.initialUse = rhi::UseCopyDest;
        g.name = names[i];
        // Created without contents; the data arrives with the copies in submitUploads.
        s.statics[i] = device.createBuffer(g, nullptr, 0);
    }
    s.uploadsPending = true;
    const auto upload = [&](std::uint64_t size, const char* name) {
        rhi::BufferDesc d;
        d.size = size;
        d.memory = rhi::MemoryKind::Upload;
        d.usage = rhi::UseShaderRead | rhi::UseComputeRead;
        d.initialUse = rhi::UseComputeRead;
        d.name = name;
        return device.createBuffer(d, nullptr, 0);
    };
    const std::uint64_t tableBytes = kRowBytes * std::max<std::uint32_t>(s.data.slotCount, 1);
    // At least one slot and one row exist even when zero are asked for, as readBack works on slot
    // 0.
    s.slots.resize(std::max<std::uint32_t>(frameSlots, 1));
    for (State::Slot& slot : s.slots) {
        // The tick buffers are sized for the limits that checkParts enforces, so record never has
        // to grow them.
        slot.jobs = upload(kJobBytes * kSkinJobs, "character jobs");
        slot.matrices = upload(kMatricesBytes, "character matrices");
        slot.groups = upload(8ull * kSkinGroups, "character groups");
        rhi::BufferDesc t;
        t.size = tableBytes;
        t.memory = rhi::MemoryKind::Gpu;
        t.usage = rhi::UseStorage | rhi::UseCopySource | rhi::UseComputeRead;
        t.initialUse = rhi::UseStorage;
        t.name = "character table (skinned)";
        slot.table = device.createBuffer(t, nullptr, 0);
        slot.set = device.createDescriptorSet(8, "character skin");
        // These positions are the descriptor indexes the shader sees, so the order may not change
        // on one side alone.
        rhi::Buffer* const entries[8] = {s.statics[0].get(), s.statics[1].get(), s.statics[2].get(),
                                         s.statics[3].get(), slot.jobs.get(),    slot.matrices.get(),
                                         slot.groups.get(),  slot.table.get()};
        // Sizes are given in 4-byte words. The last argument is true for entry 7 alone, the table,
        // which is the buffer the shader writes.
        for (std::uint32_t e = 0; e < 8; ++e)
            slot.set->setBuffer(e, entries[e], static_cast<std::uint32_t>(entries[e]->desc().size / 4), 0, e == 7);
    }
    // With deferUploads the caller has to call submitUploads before the first list it records
    // into.
    if (!deferUploads) submitUploads();
}

CharacterSkinPass::~CharacterSkinPass() {
    if (!state_) return;
    State& s = *state_;
    rhi::Device& device = *s.device;
    std::uint64_t fence = 0;
    // While the copies are pending, record refuses to run, so no submitted list uses these buffers
    // and fence 0 will do. Afterwards a new signal is taken, which comes after the work already
    // submitted.
    if (s.uploadsPending) {
        for (auto& u : s.uploads)
            if (u) device.retire(std::move(u), 0);
    } else {
        fence = device.signal();
    }
    if (s.pipeline) device.retire(std::move(s.pipeline), fence);
    for (auto& b : s.statics)
        if (b) device.retire(std::move(b), fence);
    for (State::Slot& slot : s.slots) {
        for (auto* b : {&slot.jobs, &slot.matrices, &slot.groups, &slot.table})
            if (*b) device.retire(std::move(*b), fence);
        if (slot.set) device.retire(std::move(slot.set), fence);
    }
}

void CharacterSkinPass::submitUploads() {
    State& s = *state_;
    // Later calls do nothing, which lets readBack call this every time.
    if (!s.uploadsPending) return;
    rhi::CommandList* list = s.device->createCommandList();
    for (std::size_t i = 0; i < 4; ++i) {
        // Each buffer is put in the copy state before its copy and in the read state after it.
        list->useBuffer(*s.statics[i], rhi::UseCopyDest);
        list->copyBuffer(*s.statics[i], 0, *s.uploads[i], 0, s.uploads[i]->desc().size);
        list->useBuffer(*s.statics[i], rhi::UseShaderRead);
    }
    const std::uint64_t fence = s.device->submit(list);
    // The GPU still reads the upload buffers after submit returns, so they are retired under this
    // submission's fence.
    for (auto& u : s.uploads) s.device->retire(std::move(u), fence);
    s.uploadsPending = false;
}

// Gives the first failure found and changes nothing. record reports no such failures, so callers
// run this on the same character first.
core::Outcome<core::Done> CharacterSkinPass::checkParts(const StreamCharacter& c) const {
    const State& s = *state_;
    if (c.skinParts.size() > kSkinJobs)
        return Result::failure("character skin: " + std::to_string(c.skinParts.size()) + " parts, over the " +
                               std::to_string(kSkinJobs) + " a tick holds");
    std::uint64_t groups = 0;
    bool lit = false, environment = false, shadow = false;
    for (std::size_t p = 0; p < c.skinParts.size(); ++p) {
        const CharacterSkinPart part = decodeSkinPart(c.skinParts[p]);
        // The text only when the part fails: a drawn tick allocates nothing.
        const auto which = [&] {
            return "character skin: part " + std::to_string(p) + " (" + std::to_string(part.part) + ") ";
        };
        // Must come before positionBase and the vertex count below, which both index the parts by
        // this number.
        if (part.part >= kSkinPartCount) return Result::failure(which() + "is not one of the character's");
        std::uint32_t base = 0;
        // The second source matters for a blended part alone; otherwise its words may hold
        // anything.
        if (!s.positionBase(part.source, part.part, base) ||
            (part.blended != 0 && !s.positionBase(part.secondSource, part.part, base)))
            return Result::failure(which() + "names vertices the data does not have");
        // record stores half of each side and its reciprocal, which are exact for a power of two:
        // 64 gives 32 and 0.015625.
        if (part.reflective != 0 && !(powerOfTwo(part.reflectionWidth) && powerOfTwo(part.reflectionHeight)))
            return Result::failure(which() + "has a reflection picture whose size is not a power of two");
        // Rounds up, as record starts a group for any remainder: if a group held 64 vertices, 130
        // would take 3.
        groups += (std::uint64_t{s.data.parts[part.part].vertexCount} + kSkinGroupVertices - 1) / kSkinGroupVertices;
        lit = lit || part.lit != 0;
        environment = environment || (part.reflective != 0 && part.noEnvironment == 0);
        shadow = shadow || part.castsShadow != 0;
    }
    if (groups > kSkinGroups)
        return Result::failure("character skin: " + std::to_string(groups) + " thread groups, over the " +
                               std::to_string(kSkinGroups) + " a tick holds");
    const bool needed[4] = {!c.skinParts.empty(), lit, environment, shadow};
    // A list of another size passes when no part needs it; record then leaves it out.
    for (std::size_t k = 0; k < 4; ++k)
        if (needed[k] && c.matrices[k].size() != kSkinMatrices)
            return Result::failure(std::string("character skin: ") + kListNames[k] + " matrices are " +
                                   std::to_string(c.matrices[k].size()) + ", not " + std::to_string(kSkinMatrices));
    return core::Done{};
}

void CharacterSkinPass::record(rhi::CommandList& list, const StreamCharacter& c, std::uint32_t slotIndex) {
    State& s = *state_;
    // Nothing is recorded for a character without parts, and the slot's table keeps its earlier
    // rows.
    if (c.skinParts.empty()) return;
    if (s.uploadsPending)
        core::contractViolated("CharacterSkinPass::record: the static buffers' copies are not submitted "
                               "(submitUploads, before the list is begun)");
    State::Slot& slot = s.slots.at(slotIndex);
    s.groups.clear();
    std::uint8_t* jobs = slot.jobs->mapped();
    for (std::size_t p = 0; p < c.skinParts.size() && p < kSkinJobs; ++p) {
        const CharacterSkinPart part = decodeSkinPart(c.skinParts[p]);
        const SkinPartRecord& r = s.data.parts[part.part < kSkinPartCount ? part.part : 0];
        std::uint32_t first = 0, second = 0;
        if (!s.positionBase(part.source, part.part, first)) first = 0;
        if (part.blended != 0 && !s.positionBase(part.secondSource, part.part, second)) second = 0;
        const bool reflective = part.reflective != 0;
        // 24 words, 96 bytes, in the order the shader reads. The tenth is a set of flags with 2
        // always on: blended and lit give 2 + 1 + 4 = 7. The reflection words stay zero for a part
        // that is not reflective, whose size may be 0 and would otherwise be divided by.
        const std::uint32_t job[24] = {first,
                                       second,
                                       first,
                                       second,
                                       r.weightBase,
                                       r.weightCount,
                                       r.runBase,
                                       r.runCount,
                                       r.vertexCount,
                                       2u + (part.blended != 0 ? 1u : 0u) + (part.lit != 0 ? 4u : 0u) +
                                           (reflective ? 8u : 0u),
                                       part.castsShadow != 0 ? 192u : 0u,
                                       64u,
                                       part.noEnvironment == 0 ? 128u : 0u,
                                       r.slotBase,
                                       bitsOf(part.factors[0]),
                                       bitsOf(part.factors[1]),
                                       bitsOf(part.factors[2]),
                                       reflective ? bitsOf(part.reflectionWidth * 0.5f) : 0u,
                                       reflective ? bitsOf(part.reflectionHeight * 0.5f) : 0u,
                                       reflective ? bitsOf(1.0f / part.reflectionWidth) : 0u,
                                       reflective ? bitsOf(1.0f / part.reflectionHeight) : 0u,
                                       0u,
                                       0u,
                                       0u};
        std::memcpy(jobs + p * kJobBytes, job, sizeof job);
        // One pair for each group of vertices; the last group covers the remainder.
        for (std::uint32_t o = 0; o < r.vertexCount; o += kSkinGroupVertices)
            s.groups.push_back({static_cast<std::uint32_t>(p), o});
    }
    std::uint8_t* matrices = slot.matrices->mapped();
    for (std::size_t k = 0; k < 4; ++k)
        if (c.matrices[k].size() == kSkinMatrices)
            std::memcpy(matrices + k * kMatrixListBytes, c.matrices[k].data(), kMatrixListBytes);
    // The tints sit directly behind the four matrix lists.
    std::memcpy(matrices + 4 * kMatrixListBytes, c.tints.data(), sizeof c.tints);
    // Cut to what the groups buffer holds, 8 bytes a pair.
    const std::size_t groupCount = std::min<std::size_t>(s.groups.size(), kSkinGroups);
    if (groupCount != 0) std::memcpy(slot.groups->mapped(), s.groups.data(), groupCount * 8);
    list.beginScope("skin");
    for (auto& b : s.statics) list.useBuffer(*b, rhi::UseComputeRead);
    // The table turns writable for the dispatch and readable again after it, so later work in the
    // list can read the finished rows.
    list.useBuffer(*slot.table, rhi::UseStorage);
    list.setLayout(characterSkinLayout());
    const std::uint32_t base = slot.set->baseIndex();
    list.setConstants(0, &base, 1, 0);
    list.setPipeline(*s.pipeline);
    list.dispatch(static_cast<std::uint32_t>(groupCount), 1, 1);
    list.useBuffer(*slot.table, rhi::UseComputeRead);
    list.endScope();
}

core::Outcome<std::vector<std::array<std::uint32_t, 10>>> CharacterSkinPass::readBack(const StreamCharacter& c) {
    using Rows = std::vector<std::array<std::uint32_t, 10>>;
    const auto checked = checkParts(c);
    if (!checked.ok) return core::Outcome<Rows>::passOn(checked);
    // Has to come before record, which demands submitted copies.
    submitUploads();
    State& s = *state_;
    rhi::Device& device = *s.device;
    rhi::BufferDesc d;
    d.size = kRowBytes * std::max<std::uint32_t>(s.data.slotCount, 1);
    d.memory = rhi::MemoryKind::Readback;
    d.usage = rhi::UseCopyDest;
    d.initialUse = rhi::UseCopyDest;
    d.name = "character table readback";
    auto readback = device.createBuffer(d, nullptr, 0);
    rhi::CommandList* list = device.createCommandList();
    // Overwrites slot 0's jobs and table, so no frame in flight may be using that slot.
    record(*list, c, 0);
    list->useBuffer(*s.slots[0].table, rhi::UseCopySource);
    if (s.data.slotCount != 0) list->copyBuffer(*readback, 0, *s.slots[0].table, 0, kRowBytes * s.data.slotCount);
    device.submit(list);
    // The mapped memory holds the rows only after the GPU has passed this signal; the wait also
    // lets the local readback buffer go on return.
    device.waitIdle(device.signal());
    Rows rows(s.data.slotCount);
    // A row here is ten words, 40 bytes, and the copy relies on kRowBytes being the same.
    if (!rows.empty()) std::memcpy(rows.data(), readback->mapped(), rows.size() * kRowBytes);
    return rows;
}

std::uint32_t CharacterSkinPass::frameSlotCount() const { return static_cast<std::uint32_t>(state_->slots.size()); }
std::uint32_t CharacterSkinPass::tableRows() const { return state_->data.slotCount; }
const rhi::Buffer& CharacterSkinPass::jobs(std::uint32_t slot) const { return *state_->slots.at(slot).jobs; }
const rhi::Buffer& CharacterSkinPass::groups(std::uint32_t slot) const { return *state_->slots.at(slot).groups; }

rhi::Buffer& CharacterSkinPass::skinnedTable(std::uint32_t slot) const {
    // Throws std::out_of_range, as at() does in jobs and groups.
    if (slot >= state_->slots.size()) throw std::out_of_range("invalid vector subscript");
    return *state_->slots[slot].table;
}

} // namespace varnel::render
