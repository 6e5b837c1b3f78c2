// A submitted list's run: transitions checked against the run-time states,
// copies, clears, dispatches and draws, each fault reported by the command
// that made it.

#include "rhi/cpu/run.hpp"

#include "rhi/cpu/accel.hpp"

#include "core/copy_bytes.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace varnel::rhi::cpu {

namespace {

// Plays the recorded commands of one list in order. Run::execute hands each to runOne, which
// either changes the RunState that later draws and dispatches use or works at once on the bytes of
// buffers and textures. Draws go to rasterDraw and may wait in a batch, which rasterFlush draws
// before a command joinsBatch does not accept and again at the end of the list. Barriers move the
// run states that textureAllows and bufferAllows test; a command that fails such a test reports a
// fault and does nothing more. Faults pass through vfault, which drops repeated texts under a
// lock.
std::uint64_t nowNs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// True when [offset, offset + bytes) lies inside size bytes. The sum is never formed, so a huge
// offset cannot wrap past the test, and bytes <= size is tested first to keep the subtraction from
// going below zero. With size 100 and bytes 20, offset 80 passes and 81 does not.
bool runWithin(std::uint64_t offset, std::uint64_t bytes, std::uint64_t size) {
    return bytes <= size && offset <= size - bytes;
}

// The name a fault's text gives the command. The recorded forms DrawIndexedWith and DrawRun answer
// "drawIndexed", so a fault reads the same whichever form the draw was recorded in. The switch has
// no default; a value outside it ends at "?".
const char* operationName(Op op) {
    switch (op) {
        case Op::Barriers:
            return "use";
        case Op::SetLayout:
            return "setLayout";
        case Op::SetPipeline:
            return "setPipeline";
        case Op::SetConstants:
            return "setConstants";
        case Op::SetRootBuffer:
            return "setBuffer";
        case Op::SetTargets:
            return "setTargets";
        case Op::ClearColour:
            return "clearColour";
        case Op::ClearDepth:
            return "clearDepth";
        case Op::Viewport:
            return "setViewport";
        case Op::Scissor:
            return "setScissor";
        case Op::StencilRef:
            return "setStencilRef";
        case Op::BlendFactor:
            return "setBlendFactor";
        case Op::VertexBuffers:
            return "setVertexBuffers";
        case Op::IndexBuffer:
            return "setIndexBuffer";
        case Op::Draw:
            return "draw";
        case Op::DrawIndexed:
            return "drawIndexed";
        case Op::Dispatch:
            return "dispatch";
        case Op::ExecuteIndirect:
            return "executeIndirect";
        case Op::CopyBuffer:
            return "copyBuffer";
        case Op::CopyBufferToTexture:
            return "copyBufferToTexture";
        case Op::CopyTexture:
            return "copyTexture";
        case Op::CopyTextureToBuffer:
            return "copyTextureToBuffer";
        case Op::WriteTimestamp:
            return "writeTimestamp";
        case Op::ResolveTimestamps:
            return "resolveTimestamps";
        case Op::BeginScope:
            return "beginScope";
        case Op::EndScope:
            return "endScope";
        case Op::DrawIndexedWith:
        case Op::DrawRun:
            return "drawIndexed";
        case Op::BuildAccel:
            return "buildAccel";
        case Op::QueryCompactedSize:
            return "queryCompactedSize";
        case Op::CompactAccel:
            return "compactAccel";
    }
    return "?";
}

// Commands that leave the batched draws waiting: state a draw copies and
// draws themselves.
bool joinsBatch(Op op) {
    switch (op) {
        case Op::SetLayout:
        case Op::SetPipeline:
        case Op::SetConstants:
        case Op::SetRootBuffer:
        case Op::SetTargets:
        case Op::Viewport:
        case Op::Scissor:
        case Op::StencilRef:
        case Op::BlendFactor:
        case Op::VertexBuffers:
        case Op::IndexBuffer:
        case Op::Draw:
        case Op::DrawIndexed:
        case Op::DrawIndexedWith:
        case Op::DrawRun:
        case Op::ExecuteIndirect:
            return true;
        // An operation not named above flushes the batch first. That is the cautious answer for a
        // new one: at worst it costs a batch, while joining wrongly would let it touch memory that
        // waiting draws have still to read or write.
        default:
            return false;
    }
}

// Below this many bytes a clear is written by the calling thread: waking
// the workers costs more.
constexpr std::size_t kSharedClearBytes = std::size_t{1} << 17;

// fill(first, end) over rows [first, end) of a clear, in ranges the workers
// take when the rows hold many bytes: every row gets the same bytes
// whoever writes it.
template <typename Fill>
void clearRows(Workers& workers, std::uint32_t first, std::uint32_t end, std::size_t rowBytes, const Fill& fill) {
    // Also keeps the unsigned subtraction below from wrapping. A colour clear starts at row 1, so
    // a target of a single row comes here with an empty range.
    if (end <= first) return;
    const std::uint32_t rows = end - first;
    // The product is taken in size_t, so it is not cut to 32 bits. For rows of 9600 bytes, 13 rows
    // make 124800 bytes and stay on this thread, while 14 make 134400, past the 131072 limit, and
    // are shared out.
    if (workers.count() == 1 || std::size_t{rows} * rowBytes < kSharedClearBytes) {
        fill(first, end);
        return;
    }
    // The workers count rows from 0, so first is added back to both ends of each range. The lambda
    // borrows fill and first from this frame, and job borrows the lambda: run must have finished
    // every range before this function returns.
    const auto body = [&](unsigned, std::uint64_t begin, std::uint64_t stop) {
        fill(first + static_cast<std::uint32_t>(begin), first + static_cast<std::uint32_t>(stop));
    };
    // One pointer fits the function's own storage: no allocation per clear.
    const std::function<void(unsigned, std::uint64_t, std::uint64_t)> job =
        [b = &body](unsigned w, std::uint64_t begin, std::uint64_t stop) { (*b)(w, begin, stop); };
    workers.run(rows, job);
}

} // namespace

// ---------------------------------------------------------------- texels

void decodeBlocks(const TextureImpl& t, std::uint32_t mip, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                  std::uint32_t h) {
    // Refreshes the decoded copy of a block-compressed level for the texels in the given
    // rectangle. A format without a decoder, or a level without a decoded plane, is left as it is.
    const BlockDecoder decode = blockDecoder(t.desc().format);
    const Plane& p = t.planes[mip];
    if (decode == nullptr || !p.decoded) return;
    // The rectangle is widened to whole 4 x 4 blocks: the start rounds down, the end rounds up and
    // is then held to the blocks the level has. With x = 5 and w = 6, bx0 is 1 and bx1 is (5 + 6 +
    // 3) / 4 = 3, so blocks 1 and 2 are decoded, texels 4 to 11.
    const std::uint32_t bx0 = x / 4, by0 = y / 4;
    const std::uint32_t bx1 = std::min((x + w + 3) / 4, (p.width + 3) / 4);
    const std::uint32_t by1 = std::min((y + h + 3) / 4, (p.height + 3) / 4);
    for (std::uint32_t by = by0; by < by1; ++by)
        for (std::uint32_t bx = bx0; bx < bx1; ++bx) {
            std::uint32_t texels[16];
            // Here pitch is the distance between rows of blocks, not rows of texels, and each
            // block takes 16 bytes.
            decode(p.data.get() + std::size_t{by} * p.pitch + std::size_t{bx} * 16, texels);
            // A block at the right or bottom edge can reach past the level, and its surplus texels
            // are dropped: in a level 10 wide, block 2 spans texels 8 to 11 and only 8 and 9 are
            // stored. The decoded plane has width * 4 bytes a row with no padding, so writing the
            // others would spill into the next row.
            for (std::uint32_t j = 0; j < 4 && by * 4 + j < p.height; ++j)
                for (std::uint32_t i = 0; i < 4 && bx * 4 + i < p.width; ++i)
                    std::memcpy(p.decoded.get() + ((std::size_t{by} * 4 + j) * p.width + bx * 4 + i) * 4,
                                &texels[j * 4 + i], 4);
        }
}

// n / 255 for each byte value, worked out once so that reading an 8-bit channel is a lookup
// instead of a division. Byte 0 gives 0, 51 gives 0.2 and 255 gives exactly 1.
const std::array<float, 256> kUnormToFloat = [] {
    std::array<float, 256> table{};
    for (int n = 0; n < 256; ++n) table[static_cast<std::size_t>(n)] = static_cast<float>(n) / 255.0f;
    return table;
}();

// Reads one texel as four floats. Channels the format lacks come back as 0, and a lacking alpha as
// 1. The coordinates are not checked against the level, so the caller must keep them inside it. A
// format without a case yields a default Float4.
Float4 readTexel(const TextureImpl& t, std::uint32_t mip, std::uint32_t x, std::uint32_t y) {
    const Plane& p = t.planes[mip];
    const std::uint8_t* at = p.data.get() + std::size_t{y} * p.pitch;
    switch (t.desc().format) {
        case Format::R8:
            return {at[x] / 255.0f, 0, 0, 1};
        case Format::RGBA8: {
            const std::uint8_t* q = at + std::size_t{x} * 4;
            return {kUnormToFloat[q[0]], kUnormToFloat[q[1]], kUnormToFloat[q[2]], kUnormToFloat[q[3]]};
        }
        case Format::R32F:
        case Format::D32:
        // Only depth is read for D32S8: stencil is kept in an array of its own, so a texel in this
        // plane is 4 bytes, as for D32.
        case Format::D32S8: {
            float v;
            std::memcpy(&v, at + std::size_t{x} * 4, 4);
            return {v, 0, 0, 1};
        }
        case Format::RG16F: {
            std::uint16_t h[2];
            std::memcpy(h, at + std::size_t{x} * 4, 4);
            return {floatFromHalf(h[0]), floatFromHalf(h[1]), 0, 1};
        }
        case Format::RGBA16F: {
            std::uint16_t h[4];
            std::memcpy(h, at + std::size_t{x} * 8, 8);
            return {floatFromHalf(h[0]), floatFromHalf(h[1]), floatFromHalf(h[2]), floatFromHalf(h[3])};
        }
        case Format::BC7: {
            // Block-compressed texels are read from the decoded copy, whose rows are width * 4
            // bytes apart, not pitch. The answer is therefore only as fresh as the last
            // decodeBlocks over that texel.
            if (!p.decoded) return {};
            const std::uint8_t* q = p.decoded.get() + (std::size_t{y} * p.width + x) * 4;
            return {kUnormToFloat[q[0]], kUnormToFloat[q[1]], kUnormToFloat[q[2]], kUnormToFloat[q[3]]};
        }
        default:
            return {};
    }
}

// The inverse of readTexel for the uncompressed formats: channels the format lacks are dropped,
// and D32S8 gets its depth but no stencil. BC7 has no case and the call leaves the texture
// unchanged, since a single texel of a block cannot be stored alone.
void writeTexel(TextureImpl& t, std::uint32_t mip, std::uint32_t x, std::uint32_t y, const Float4& v) {
    const Plane& p = t.planes[mip];
    std::uint8_t* at = p.data.get() + std::size_t{y} * p.pitch;
    switch (t.desc().format) {
        case Format::R8:
            at[x] = unorm8FromFloat(v.x);
            break;
        case Format::RGBA8: {
            std::uint8_t* q = at + std::size_t{x} * 4;
            q[0] = unorm8FromFloat(v.x);
            q[1] = unorm8FromFloat(v.y);
            q[2] = unorm8FromFloat(v.z);
            q[3] = unorm8FromFloat(v.w);
            break;
        }
        case Format::R32F:
        case Format::D32:
        case Format::D32S8:
            std::memcpy(at + std::size_t{x} * 4, &v.x, 4);
            break;
        case Format::RG16F: {
            const std::uint16_t h[2] = {halfFromFloat(v.x), halfFromFloat(v.y)};
            std::memcpy(at + std::size_t{x} * 4, h, 4);
            break;
        }
        case Format::RGBA16F: {
            const std::uint16_t h[4] = {halfFromFloat(v.x), halfFromFloat(v.y), halfFromFloat(v.z), halfFromFloat(v.w)};
            std::memcpy(at + std::size_t{x} * 8, h, 8);
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- faults

thread_local const FaultOrigin* Run::origin = nullptr;

void Run::vfault(std::int32_t id, const char* format, va_list args) {
    char what[400];
    std::vsnprintf(what, sizeof what, format, args);
    char text[600];
    // origin is thread-local, so a thread that works on behalf of an earlier command can name that
    // one. Where it is null the fault belongs to the command the run is at now.
    const FaultOrigin at = origin != nullptr ? *origin : here();
    std::snprintf(text, sizeof text, "%s #%u in scope '%s': %s", at.operation, at.command,
                  at.scope != nullptr ? at.scope : "(none)", what);
    // Faults can come from several threads at once. The lock covers both the search and the
    // insertion, so two threads with the same text give one report, and it is held through report,
    // so the run's messages go out one at a time.
    std::lock_guard lock(faultMutex_);
    for (const auto& seen : reported_)
        if (seen == text) return;
    reported_.emplace_back(text);
    device.report({true, id, text});
}

void Run::fault(std::int32_t id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfault(id, format, args);
    va_end(args);
}

// Puts the resource's kind and name before the message. The message is formatted first and handed
// on as a %s argument, so a percent sign in it or in the name is not read as a format again. The
// resource must be a texture or a buffer: whatever is not a texture is cast to a buffer.
void Run::faultResource(std::int32_t id, const Object* resource, const char* format, ...) {
    char what[300];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    const bool texture = resource->kind() == ObjectKind::Texture;
    const char* name = texture ? static_cast<const Texture*>(resource)->desc().name
                               : static_cast<const Buffer*>(resource)->desc().name;
    fault(id, "%s '%s' %s", texture ? "texture" : "buffer", name != nullptr ? name : "?", what);
}

// Whether the texture may be used as wanted, with a fault when not. A usage of 0 skips the usage
// test and leaves only the states; a negative mip asks about all levels. The first level in a
// wrong state is reported and ends the search.
bool Run::textureAllows(TextureImpl& t, std::int32_t mip, std::int32_t wanted, std::uint32_t usage, const char* what) {
    if (usage != 0 && (t.desc().usage & usage) == 0) {
        // A mask with several usages takes the message of the first that matches, in the order
        // render target, depth, storage; what remains counts as a shader resource.
        const std::int32_t id = (usage & UseRenderTarget) != 0 ? message::kRenderTargetViewResource
                                : (usage & UseDepthWrite) != 0 ? message::kDepthStencilViewResource
                                : (usage & UseStorage) != 0    ? message::kUnorderedAccessViewResource
                                                               : message::kShaderResourceViewResource;
        faultResource(id, &t, "is %s without the usage that allows it", what);
        return false;
    }
    const std::size_t first = mip < 0 ? 0 : static_cast<std::size_t>(mip);
    const std::size_t last = mip < 0 ? t.runStates.size() : first + 1;
    for (std::size_t m = first; m < last && m < t.runStates.size(); ++m) {
        const std::int32_t s = t.runStates[m];
        // Every wanted bit must be present, and a level may hold others besides. The common state
        // is compared whole instead, because a wanted value without bits would pass the mask test
        // in any state.
        const bool ok = wanted == kStateCommon ? s == kStateCommon : (s & wanted) == wanted;
        if (!ok) {
            faultResource(message::kInvalidSubresourceState, &t, "is %s while mip %zu is in state 0x%X", what, m,
                          static_cast<unsigned>(s));
            return false;
        }
    }
    return true;
}

bool Run::bufferAllows(BufferImpl& b, std::int32_t wanted, const char* what) {
    // One shared bit is enough here, whereas textureAllows asks for all wanted bits. The two agree
    // for a state of a single bit; a combined one would be held to less here.
    if ((b.runState & wanted) == 0) {
        faultResource(message::kInvalidSubresourceState, &b, "is %s while in state 0x%X", what,
                      static_cast<unsigned>(b.runState));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the run

void Run::execute() {
    // A run of draws counts as a command for each of its draws.
    for (std::uint32_t i = 0, ordinal = 0; i < list.commands.size(); ++i) {
        const Command& c = list.commands[i];
        // The batched draws are drawn before any command that reads or
        // writes what they draw, times them or ends the list.
        if (!joinsBatch(c.op)) rasterFlush(*this);
        command = ordinal;
        // For a run, w[0] holds its number of draws. If command 1 is a run of 5, its draws are
        // numbered 1 to 5 and the next command is 6, the numbers they would have had if recorded
        // one by one.
        ordinal += c.op == Op::DrawRun ? static_cast<std::uint32_t>(c.w[0]) : 1;
        operation = operationName(c.op);
        scope = c.scope;
        // A fault's text names its command, so faults seen once per
        // command are seen once over the batch's commands too.
        if (!rasterPending(device)) reported_.clear();
        runOne(c);
    }
    // Draws at the end of the list have no later command to flush them. The texts are forgotten
    // only afterwards, since this flush can still raise faults.
    rasterFlush(*this);
    reported_.clear();
}

// Carries out one command. The slots c.u, c.w, c.f, c.i and c.res mean something different to each
// operation, so a case here must match the way its command was recorded. Indices and sizes are
// mostly used as recorded; the tests made here are of states, which are known only when the list
// runs.
void Run::runOne(const Command& c) {
    RunState& s = state;
    switch (c.op) {
        case Op::Barriers:
            for (std::uint32_t b = c.u[0]; b < c.u[0] + c.u[1]; ++b) {
                const RecordedBarrier& r = list.barriers[b];
                if (r.texture) {
                    auto& t = static_cast<TextureImpl&>(*r.resource);
                    const std::int32_t sub = r.transition.subresource;
                    // A negative subresource stands for all levels of the texture; otherwise just
                    // the one is moved.
                    const std::size_t first = sub < 0 ? 0 : static_cast<std::size_t>(sub);
                    const std::size_t last = sub < 0 ? t.runStates.size() : first + 1;
                    for (std::size_t m = first; m < last; ++m) {
                        // A mismatch is reported but does not stop the transition: the level still
                        // takes the after state, so later commands are judged by what the list
                        // recorded and one misplaced list does not raise a fault at each use. The
                        // text holds the level's number, so every wrong level is reported, not
                        // only the first.
                        if (t.runStates[m] != r.transition.before)
                            faultResource(message::kBarrierBeforeAfterMismatch, &t,
                                          "mip %zu is in state 0x%X, not the 0x%X its transition starts from (lists "
                                          "submitted out of order?)",
                                          m, static_cast<unsigned>(t.runStates[m]),
                                          static_cast<unsigned>(r.transition.before));
                        t.runStates[m] = r.transition.after;
                    }
                } else {
                    auto& buffer = static_cast<BufferImpl&>(*r.resource);
                    if (buffer.runState != r.transition.before)
                        faultResource(message::kBarrierBeforeAfterMismatch, &buffer,
                                      "is in state 0x%X, not the 0x%X its transition starts from (lists submitted out "
                                      "of order?)",
                                      static_cast<unsigned>(buffer.runState),
                                      static_cast<unsigned>(r.transition.before));
                    buffer.runState = r.transition.after;
                }
            }
            break;
        case Op::SetLayout:
            s.layout[c.u[0]] = static_cast<const LayoutInfo*>(c.p);
            break;
        case Op::SetPipeline: {
            const auto* p = static_cast<const PipelineImpl*>(c.res[0]);
            s.pipeline = p;
            // A pipeline brings its own layout, in slot 1 for compute and slot 0 otherwise, and
            // replaces what an earlier SetLayout put there.
            s.layout[p->compute ? 1 : 0] = p->layout;
            break;
        }
        case Op::SetConstants:
            // u holds the row of root words, the first word, the count and the start in
            // list.words. Words at or past kMaxRootWords are dropped; words outside the range keep
            // their earlier values, so constants can be set piece by piece.
            for (std::uint32_t k = 0; k < c.u[2] && c.u[1] + k < kMaxRootWords; ++k)
                s.root[c.u[0]][c.u[1] + k] = list.words[c.u[3] + k];
            break;
        case Op::SetRootBuffer: {
            s.rootBuffers[c.u[0]][c.u[1]][c.u[2]] = {static_cast<BufferImpl*>(c.res[0]), c.w[0]};
            std::uint32_t& end = s.rootBufferEnd[c.u[0]][c.u[1]];
            // One past the highest register set so far for this pair of indices, so a reader need
            // not go over all kMaxRegisters. It only grows here: setting register 3 and then
            // register 0 leaves it at 4.
            end = std::max(end, std::min<std::uint32_t>(c.u[2] + 1, kMaxRegisters));
            break;
        }
        case Op::SetTargets:
            s.colourCount = c.u[0];
            // All four slots are written whatever the count, so no texture of the previous targets
            // stays behind in an unused one.
            for (int k = 0; k < 4; ++k) s.colour[k] = static_cast<TextureImpl*>(c.res[k]);
            s.depth = static_cast<TextureImpl*>(c.res[4]);
            break;
        case Op::ClearColour: {
            auto& t = *static_cast<TextureImpl*>(c.res[0]);
            if (!textureAllows(t, 0, kStateRenderTarget, UseRenderTarget, "cleared as a render target")) break;
            const Float4 v{c.f[0], c.f[1], c.f[2], c.f[3]};
            // The colour is converted to the texture's format once, in the first texel, and the
            // rest of the clear copies bytes: first along row 0, then row 0 over the others.
            writeTexel(t, 0, 0, 0, v);
            const Plane& p = t.planes[0];
            const std::size_t bytes = formatBlock(t.desc().format).bytes;
            std::uint8_t* row0 = p.data.get();
            for (std::uint32_t x = 1; x < p.width; ++x) std::memcpy(row0 + x * bytes, row0, bytes);
            // Row 0 must be complete before this call, as the workers all read it while they write
            // rows from 1 on. Whole pitches are copied, with any padding at the end of a row.
            clearRows(device.workers, 1, p.rows, p.pitch, [&](std::uint32_t first, std::uint32_t end) {
                for (std::uint32_t y = first; y < end; ++y) std::memcpy(row0 + std::size_t{y} * p.pitch, row0, p.pitch);
            });
            break;
        }
        case Op::ClearDepth: {
            auto& t = *static_cast<TextureImpl*>(c.res[0]);
            if (!textureAllows(t, 0, kStateDepthWrite, UseDepthWrite, "cleared as a depth target")) break;
            const Plane& p = t.planes[0];
            auto* d = reinterpret_cast<float*>(p.data.get());
            const std::size_t w = p.width;
            // A row costs 4 bytes a texel for depth and 1 more with stencil, which is what decides
            // whether the workers are woken. The fill indexes both arrays by y * w + x, so it
            // relies on depth rows following one another without padding.
            clearRows(device.workers, 0, p.height, w * (t.stencil ? 5 : 4),
                      [&](std::uint32_t first, std::uint32_t end) {
                          for (std::size_t k = first * w, n = end * w; k < n; ++k) std::memcpy(d + k, &c.f[0], 4);
                          if (t.stencil)
                              std::memset(t.stencil.get() + first * w, static_cast<int>(c.u[0]), (end - first) * w);
                      });
            break;
        }
        case Op::Viewport:
            s.viewportSet = true;
            for (int k = 0; k < 6; ++k) s.viewport[k] = c.f[k];
            break;
        case Op::Scissor:
            s.scissorSet = true;
            for (int k = 0; k < 4; ++k) s.scissor[k] = static_cast<std::int32_t>(c.u[k]);
            break;
        case Op::StencilRef:
            s.stencilRef = static_cast<std::uint8_t>(c.u[0]);
            break;
        case Op::BlendFactor:
            s.blendFactor = c.f[0];
            break;
        case Op::VertexBuffers:
            for (std::uint32_t k = 0; k < c.u[1]; ++k) s.vertexBuffers[c.u[0] + k] = list.bindings[c.u[2] + k];
            break;
        case Op::IndexBuffer:
            s.indexBuffer = static_cast<BufferImpl*>(c.res[0]);
            s.indexOffset = c.w[0];
            s.indexSize = c.u[0];
            break;
        case Op::Draw:
            draw(c, false);
            break;
        case Op::DrawIndexed:
            draw(c, true);
            break;
        case Op::DrawIndexedWith: {
            if (c.res[0] != nullptr) {
                const auto* p = static_cast<const PipelineImpl*>(c.res[0]);
                s.pipeline = p;
                s.layout[p->compute ? 1 : 0] = p->layout;
            }
            // Bit 8 tells whether the command sets a stencil reference and the low byte is its
            // value, so that 0 can be set too: 0x100 sets 0, 0x180 sets 128, and 0x080 leaves the
            // reference alone.
            if ((c.w[1] & 0x100u) != 0) s.stencilRef = static_cast<std::uint8_t>(c.w[1]);
            // w[0] packs two numbers, the row of root words in the upper half and the first word
            // in the lower: 0x0000000100000004 means row 1, from word 4.
            const auto kind = static_cast<std::uint32_t>(c.w[0] >> 32);
            const auto first = static_cast<std::uint32_t>(c.w[0]);
            for (std::uint32_t k = 0; k < c.u[4] && first + k < kMaxRootWords; ++k)
                s.root[kind][first + k] = list.words[c.u[5] + k];
            draw(c, true);
            break;
        }
        case Op::DrawRun:
            drawRun(c);
            break;
        case Op::Dispatch:
            dispatch(c);
            break;
        case Op::BuildAccel: {
            auto& a = *static_cast<AccelImpl*>(c.res[0]);
            if (!a.topLevel) {
                runBottomLevelBuild(a);
                break;
            }
            std::uint32_t first = 0;
            // Said of the instance buffer: a structure has no name of its own.
            if (const std::uint32_t bad = runTopLevelBuild(a, first); bad != 0)
                faultResource(message::kInvalidResource, a.instances,
                              "of a top-level structure: %u of its %u instances name no built bottom-level structure "
                              "it keeps alive (the first is instance %u): they are left out",
                              bad, a.instanceCount, first);
            break;
        }
        case Op::QueryCompactedSize: {
            auto& a = *static_cast<AccelImpl*>(c.res[0]);
            // The release store pairs with an acquire load on another thread: a reader that sees
            // this size also sees what this thread wrote before it, the build included.
            a.sizeRead.store(a.postBuild, std::memory_order_release);
            break;
        }
        case Op::CompactAccel: {
            auto& d = *static_cast<AccelImpl*>(c.res[0]);
            const auto& src = *static_cast<const AccelImpl*>(c.res[1]);
            d.bottom = src.bottom;
            break;
        }
        case Op::ExecuteIndirect:
            executeIndirect(c);
            break;
        case Op::CopyBuffer: {
            auto& d = *static_cast<BufferImpl*>(c.res[0]);
            auto& src = *static_cast<BufferImpl*>(c.res[1]);
            // The destination is tested first, and the source only if that passes, so a copy wrong
            // on both sides reports one fault.
            if (!bufferAllows(d, kStateCopyDest, "copied into") || !bufferAllows(src, kStateCopySource, "copied from"))
                break;
            if (c.w[0] == 0 && c.w[2] == d.desc().size) d.lazy.cover();
            // Two ranges of one buffer can overlap, which only memmove allows; different buffers
            // take the plain copy.
            if (&d == &src)
                std::memmove(d.bytes.get() + c.w[0], src.bytes.get() + c.w[1], static_cast<std::size_t>(c.w[2]));
            else
                core::copyBytes(d.bytes.get() + c.w[0], src.bytes.get() + c.w[1], static_cast<std::size_t>(c.w[2]));
            break;
        }
        case Op::CopyBufferToTexture:
        case Op::CopyTextureToBuffer: {
            const bool in = c.op == Op::CopyBufferToTexture;
            auto& t = *static_cast<TextureImpl*>(c.res[in ? 0 : 1]);
            auto& b = *static_cast<BufferImpl*>(c.res[in ? 1 : 0]);
            const auto mip = static_cast<std::int32_t>(c.u[0]);
            if (in ? !(textureAllows(t, mip, kStateCopyDest, 0, "copied into") &&
                       bufferAllows(b, kStateCopySource, "copied from"))
                   : !(textureAllows(t, mip, kStateCopySource, 0, "copied from") &&
                       bufferAllows(b, kStateCopyDest, "copied into")))
                break;
            const FormatBlock block = formatBlock(t.desc().format);
            // A D32S8 copy moves the depth plane alone, 4 bytes a texel; the stencil array is not
            // touched.
            const std::size_t element = t.desc().format == Format::D32S8 ? 4u : block.bytes;
            const Plane& p = t.planes[c.u[0]];
            // Sizes are counted in blocks from here on. For 4 x 4 blocks of 16 bytes, a region 8
            // wide and 8 high is 2 rows of 32 bytes; for uncompressed formats a block is a single
            // texel.
            const std::size_t rowBytes = wholeBlocks(c.u[3], block.width) * element;
            const auto rows = static_cast<std::uint32_t>(wholeBlocks(c.u[4], block.height));
            if (in && coversLevel(t, c.u[0], c.u[1], c.u[2], c.u[3], c.u[4])) t.covered(c.u[0]);
            std::uint8_t* texels =
                p.data.get() + std::size_t{c.u[2] / block.height} * p.pitch + c.u[1] / block.width * element;
            std::uint8_t* bytes = b.bytes.get() + c.w[0];
            // Rows that follow each other on both sides go as one block.
            const bool packed = rowBytes == p.pitch && rowBytes == c.u[5];
            // Taken as one block only when the texture's pitch and the buffer's row distance u[5]
            // both equal the row's bytes. With all three at 256 and 64 rows, one copy of 16384
            // bytes replaces 64 copies.
            const std::size_t blockBytes = packed ? rowBytes * rows : rowBytes;
            for (std::uint32_t r = 0, n = packed ? 1 : rows; r < n; ++r) {
                if (in)
                    core::copyBytes(texels, bytes, blockBytes);
                else
                    core::copyBytes(bytes, texels, blockBytes);
                texels += p.pitch;
                bytes += c.u[5];
            }
            // Must follow the copy, as it decodes the bytes just written. Without it readTexel
            // would go on returning the old texels of this region.
            if (in && p.decoded) decodeBlocks(t, c.u[0], c.u[1], c.u[2], c.u[3], c.u[4]);
            break;
        }
        case Op::CopyTexture: {
            auto& d = *static_cast<TextureImpl*>(c.res[0]);
            auto& src = *static_cast<TextureImpl*>(c.res[1]);
            if (!textureAllows(d, 0, kStateCopyDest, 0, "copied into") ||
                !textureAllows(src, 0, kStateCopySource, 0, "copied from"))
                break;
            // The destination's format gives the texel size for both sides, so the source must
            // have texels of the same size. Only level 0 is copied.
            const std::size_t element = d.desc().format == Format::D32S8 ? 4u : formatBlock(d.desc().format).bytes;
            for (std::uint32_t r = 0; r < c.u[5]; ++r) {
                std::memmove(d.planes[0].data.get() + std::size_t{c.u[1] + r} * d.planes[0].pitch + c.u[0] * element,
                             src.planes[0].data.get() + std::size_t{c.u[3] + r} * src.planes[0].pitch +
                                 c.u[2] * element,
                             c.u[4] * element);
                // Stencil has its own array of one byte a texel and width bytes a row, hence the
                // separate move. A destination with stencil needs a source with stencil.
                if (d.stencil)
                    std::memmove(d.stencil.get() + std::size_t{c.u[1] + r} * d.planes[0].width + c.u[0],
                                 src.stencil.get() + std::size_t{c.u[3] + r} * src.planes[0].width + c.u[2], c.u[4]);
            }
            break;
        }
        case Op::WriteTimestamp:
            // Not a joining operation, so execute has already drawn the waiting draws and their
            // time falls before this stamp. The clock is steady: differences between stamps do not
            // jump when the system time is changed.
            static_cast<TimestampImpl*>(c.res[0])->written[c.u[0]] = nowNs();
            break;
        case Op::ResolveTimestamps: {
            auto* t = static_cast<TimestampImpl*>(c.res[0]);
            // Copied to an array of its own, so a later stamp in the same slot leaves the resolved
            // value as it was until the next resolve.
            for (std::uint32_t k = 0; k < c.u[1]; ++k) t->resolved[c.u[0] + k] = t->written[c.u[0] + k];
            break;
        }
        case Op::BeginScope:
            list.scopeBegin[c.u[0]] = nowNs();
            break;
        case Op::EndScope:
            list.scopeEnd[c.u[0]] = nowNs();
            break;
    }
}

// The call carries only the draw's numbers; pipeline, targets and bindings are taken from the
// run's state, which must therefore be complete before this point. For an indexed draw, first
// counts indices and baseVertex, which is signed, is handed on separately.
void Run::draw(const Command& c, bool indexed) {
    DrawCall call;
    call.indexed = indexed;
    call.count = c.u[0];
    call.first = c.u[1];
    call.baseVertex = c.i[0];
    call.instances = c.u[2];
    call.firstInstance = c.u[3];
    rasterDraw(*this, call);
}

void Run::drawRun(const Command& c) {
    RunState& s = state;
    const std::uint32_t first = c.u[2], count = c.u[3], kind = c.u[4];
    const auto setPipeline = [&](std::uint16_t index) {
        // Pipelines are numbered from 1 in the records, so 0 can mean that the current one stays:
        // index 1 is drawPipelines[0]. Callers test for 0 before they come here.
        const PipelineImpl* p = list.drawPipelines[index - 1];
        s.pipeline = p;
        s.layout[p->compute ? 1 : 0] = p->layout;
    };
    DrawCall call;
    call.indexed = true;
    call.instances = 1;
    call.firstInstance = 0;
    bool later = false;
    const auto draw = [&](const DrawRecord& r) {
        // Each draw after the run's first is a command of its own.
        if (later) {
            // execute has already set command to the number of the run's first draw, so only the
            // later ones advance it. The number of draws made here has to match the w[0] that
            // execute adds, or the commands after the run would be misnumbered.
            ++command;
            reported_.clear();
        }
        later = true;
        call.count = r.indexCount;
        call.first = r.firstIndex;
        call.baseVertex = r.baseVertex;
        rasterDraw(*this, call);
    };
    // One cursor for the whole run: the passes of successive records lie one after another in
    // list.passes, so it is never reset between records.
    std::size_t pass = c.u[5];
    for (std::uint32_t k = 0; k < c.u[1]; ++k) {
        const DrawRecord& r = list.draws[c.u[0] + k];
        if (r.pipeline != 0) setPipeline(r.pipeline);
        for (std::uint32_t w = 0; w < count && first + w < kMaxRootWords; ++w) s.root[kind][first + w] = r.constants[w];
        // Bit 0 of flags says that the record sets a stencil reference, and the bits above it
        // count its passes: flags of 1 is one plain draw with a reference, flags of 6 is three
        // passes.
        const std::uint32_t passes = r.flags >> 1;
        if (passes == 0) {
            if ((r.flags & 1) != 0) s.stencilRef = r.stencilRef;
            draw(r);
            continue;
        }
        // In a record with passes, stencilRef is not a stencil value but the offset of the one
        // root word that differs between passes. With first = 4 and stencilRef = 2, each pass
        // replaces word 6 and the record's other constants stay as set above.
        const std::uint32_t word = first + r.stencilRef;
        for (std::uint32_t j = 0; j < passes; ++j) {
            const PassRecord& q = list.passes[pass++];
            if (q.pipeline != 0) setPipeline(q.pipeline);
            if (q.setsStencil != 0) s.stencilRef = q.stencilRef;
            if (word < kMaxRootWords) s.root[kind][word] = q.word;
            draw(r);
        }
    }
}

void Run::dispatch(const Command& c) {
    const PipelineImpl* p = state.pipeline;
    if (p == nullptr || !p->compute) {
        fault(message::kPipelineStateNotSet, "no compute pipeline is set");
        return;
    }
    const std::uint64_t x = c.u[0], y = c.u[1], z = c.u[2];
    // With a count of zero the total is 0 and there is no group to run, so the divisions by x and
    // y below are never reached.
    const std::uint64_t total = x * y * z;
    const auto body = [&](unsigned worker, std::uint64_t begin, std::uint64_t end) {
        // Each worker has its own context, so groups running at the same time share none. begin
        // and end enclose the whole range, not each group.
        Context& context = *device.contexts[worker];
        context.begin(*this, 1);
        // Turns the flat group number back into three coordinates, x running fastest. In a
        // dispatch of 4 x 3 x 2, group 17 is x = 17 % 4 = 1, y = 17 / 4 % 3 = 1 and z = 17 / 12 =
        // 1.
        for (std::uint64_t g = begin; g < end; ++g)
            p->cs->compute(context, static_cast<std::uint32_t>(g % x), static_cast<std::uint32_t>(g / x % y),
                           static_cast<std::uint32_t>(g / (x * y)));
        context.end();
    };
    const std::function<void(unsigned, std::uint64_t, std::uint64_t)> job =
        [b = &body](unsigned w, std::uint64_t begin, std::uint64_t end) { (*b)(w, begin, end); };
    device.workers.run(total, job);
}

void Run::executeIndirect(const Command& c) {
    const auto& sig = *static_cast<const IndirectImpl*>(c.res[0]);
    auto& args = *static_cast<BufferImpl*>(c.res[1]);
    if (!bufferAllows(args, kStateIndirect, "read as indirect arguments")) return;
    const std::uint64_t stride = indirectStride(sig.constants);
    for (std::uint64_t k = 0; k < c.u[0]; ++k) {
        const std::uint64_t at = c.w[0] + k * stride; // k < 2^32 and stride < 2^12: no wrap
        // The first test catches a start so high that adding the record's offset wraps around. A
        // record outside the buffer ends the command, but the draws of the records before it have
        // already been handed on.
        if (at < c.w[0] || !runWithin(at, stride, args.desc().size)) {
            faultResource(message::kExecuteIndirectParameters, &args,
                          "holds no record %llu at byte %llu (records of %llu bytes)",
                          static_cast<unsigned long long>(k), static_cast<unsigned long long>(at),
                          static_cast<unsigned long long>(stride));
            return;
        }
        std::uint32_t w[5 + 255];
        std::memcpy(w, args.bytes.get() + at, static_cast<std::size_t>(stride));
        const std::uint32_t first = sig.layout->wordOffset[sig.parameter];
        for (std::uint32_t v = 0; v < sig.constants && first + v < kMaxRootWords; ++v) state.root[0][first + v] = w[v];
        // A record is the signature's constants followed by the five words of an indexed draw.
        // With 2 constants, w[0] and w[1] go to the root words, w[2] is the index count, w[5] the
        // base vertex and w[6] the first instance.
        const std::uint32_t* d = w + sig.constants;
        DrawCall call;
        call.indexed = true;
        call.count = d[0];
        call.instances = d[1];
        call.first = d[2];
        // The base vertex is signed, so its bits are copied rather than converted: 0xFFFFFFFF
        // becomes -1.
        std::memcpy(&call.baseVertex, &d[3], 4);
        call.firstInstance = d[4];
        rasterDraw(*this, call);
    }
}

} // namespace varnel::rhi::cpu
