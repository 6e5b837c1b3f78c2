// Recording: every refusal is thrown at once, before anything is recorded;
// the commands and their transitions run at submit.

#include "rhi/cpu/accel.hpp"
#include "rhi/cpu/internal.hpp"

#include <cmath>

namespace varnel::rhi::cpu {

namespace {

// Refusals print these names with %s, so a resource made without a name gives "?" instead of a
// null pointer.
const char* nameOf(const Texture& t) { return t.desc().name != nullptr ? t.desc().name : "?"; }
const char* nameOf(const Buffer& b) { return b.desc().name != nullptr ? b.desc().name : "?"; }

// bytes at offset lie within size (64-bit, without wrapping).
bool within(std::uint64_t offset, std::uint64_t bytes, std::uint64_t size) {
    // The first test keeps size - bytes from going below zero, and the second adds nothing that
    // could wrap. With size 100, 8 bytes at offset 2^64 - 4 would sum to 4 and seem to fit; here
    // the offset is compared with 92 and fails.
    return bytes <= size && offset <= size - bytes;
}

} // namespace

// Brings the list back to its state before any recording. The caches go with what they refer to: a
// pointer left in held_ would make an object look held although keep has let go of it, and the
// numbers in heldPipeline_ mean nothing once drawPipelines is empty. drawRun_ at 0 means that no
// run is open.
void CommandListImpl::reset() {
    commands.clear();
    barriers.clear();
    words.clear();
    draws.clear();
    passes.clear();
    drawPipelines.clear();
    drawRun_ = 0;
    runLayout_ = nullptr;
    bindings.clear();
    keep.clear();
    scopes.reset();
    scope_ = nullptr;
    constantsLayout_ = nullptr;
    for (const Object*& h : held_) h = nullptr;
    for (std::uint16_t& e : heldPipeline_) e = 0;
    batch_.clear();
    pending_.clear();
    boundLayout_[0] = boundLayout_[1] = nullptr;
    current_ = nullptr;
    currentGraphics_ = false;
}

// Every command is stamped with the scope current at this moment, which is why beginScope and
// endScope take care over when they change scope_. The caller fills in the fields through the
// returned reference.
Command& CommandListImpl::add(Op op) { return commands.emplace(op, scope_); }

// Puts an object in slot h of the held_ cache and takes shared ownership of it through keep, so
// the raw pointers in commands stay valid until reset. The object must already be owned by a
// shared_ptr for shared_from_this to work. The slot's pipeline number is zeroed because it went
// with the slot's former object, which itself stays in keep.
void CommandListImpl::holdFirst(Object& object, std::size_t h) {
    held_[h] = &object;
    heldPipeline_[h] = 0;
    keep.push_back(object.shared_from_this());
}

// Turns the waiting transitions into one Barriers command naming a range of `barriers`: u[0] is
// its start, u[1] its length. Items marked unordered are left out, so with 5 barriers already
// stored and a batch of 3, one of them unordered, the command gets 5 and 2.
void CommandListImpl::flushBatch() {
    const auto start = static_cast<std::uint32_t>(barriers.size());
    for (const auto& item : batch_.items()) {
        if (item.unordered) continue;
        // The batch keeps untyped pointers. The cast back is exact because commit gives it the
        // address of an Object, not that of a derived class.
        auto* object = static_cast<Object*>(const_cast<void*>(item.resource));
        barriers.push_back({object, object->kind() == ObjectKind::Texture, item.transition});
    }
    batch_.clear();
    Command& c = add(Op::Barriers);
    c.u[0] = start;
    c.u[1] = static_cast<std::uint32_t>(barriers.size()) - start;
}

// Adds transitions to the batch instead of recording them at once, so that several can share one
// Barriers command. A transition that conflicts with one already waiting for the same resource
// sends the batch out first, which keeps the two in order. The resource is held before its raw
// address enters the batch.
void CommandListImpl::commit(Object& resource, bool, const std::vector<Transition>& transitions) {
    if (transitions.empty()) return;
    hold(resource);
    for (const Transition& t : transitions) {
        if (batch_.conflicts(&resource, t)) flush();
        batch_.add(&resource, t);
    }
}

void CommandListImpl::use(Texture& texture, std::uint32_t bits, std::int32_t subresource) {
    auto& t = static_cast<TextureImpl&>(texture);
    // The comparison is signed, so a negative subresource is not refused here but handed on to
    // planTextureUse, while one at or past the mip count is refused before any state is touched.
    if (subresource >= static_cast<std::int32_t>(t.recordStates.size()))
        refuse(VARNEL_RHI_HERE, "use: subresource %d is past the %zu mips of texture '%s'", subresource,
               t.recordStates.size(), nameOf(texture));
    // pending_ is a member used as working space, so its storage serves one call after another. It
    // is emptied before the plan is written into it and again once commit has copied the
    // transitions out.
    pending_.clear();
    planTextureUse(t.recordStates, resourceState(bits), subresource, pending_);
    commit(t, true, pending_);
    pending_.clear();
}

// The state is tracked as of recording, not of running: recordState holds what the last recorded
// use left, and a use that asks for the same state adds nothing. A buffer with a fixed state never
// gets a transition. The -1 stands where a texture's transition has its subresource.
void CommandListImpl::useBuffer(Buffer& buffer, std::uint32_t bits) {
    auto& b = static_cast<BufferImpl&>(buffer);
    if (b.fixedState) return;
    const std::int32_t after = resourceState(bits);
    if (b.recordState == after) return;
    pending_.clear();
    pending_.push_back({-1, b.recordState, after});
    b.recordState = after;
    commit(b, false, pending_);
    pending_.clear();
}

// Nothing to record: a list's commands run in order, so a write is complete for the commands
// recorded after it.
void CommandListImpl::uavBarrier(Buffer*) {}

// Layouts are compared by address elsewhere in the list, so the description is first turned into
// the device's LayoutInfo. When it equals the layout already bound for its kind, that pointer is
// reused and the device's table is not asked. Kind 0 is graphics and 1 is compute, chosen by
// inputAssembler.
void CommandListImpl::setLayout(const LayoutDesc& layout) {
    const int kind = layout.inputAssembler != 0 ? 0 : 1;
    const LayoutInfo* info = boundLayout_[kind];
    if (info == nullptr || !sameLayout(info->desc, layout)) info = &device_.layouts.get(layout);
    boundLayout_[kind] = info;
    current_ = info;
    currentGraphics_ = kind == 0;
    Command& c = add(Op::SetLayout);
    c.u[0] = static_cast<std::uint32_t>(kind);
    c.p = info;
}

// A pipeline brings its own layout, which becomes the current one, so constants and buffers set
// afterwards are checked against it without a call to setLayout.
void CommandListImpl::setPipeline(Pipeline& pipeline) {
    auto& p = static_cast<PipelineImpl&>(pipeline);
    hold(p);
    const int kind = p.compute ? 1 : 0;
    boundLayout_[kind] = p.layout;
    current_ = p.layout;
    currentGraphics_ = kind == 0;
    Command& c = add(Op::SetPipeline);
    c.res[0] = &p;
}

void CommandListImpl::setConstants(std::uint8_t reg, const std::uint32_t* values, std::uint32_t count,
                                   std::uint32_t offset) {
    // Repeated calls with the same layout and register skip the lookup and use the place
    // findConstants kept. A null current_ takes the slow way too, so that registerParameter sees
    // it before anything reads through it.
    if (current_ == nullptr || current_ != constantsLayout_ || reg != constantsRegister_) findConstants(current_, reg);
    // The sum is 64-bit, so a huge offset cannot wrap into range. For an entry of 8 words at root
    // word 4, 2 words at offset 6 end at 8 and go to root word 10; at offset 7 they would end at
    // 9, and checkConstantsRange takes over.
    if (std::uint64_t{offset} + count > constantsRoom_)
        checkConstantsRange(*current_, constantsParameter_, reg, count, offset);
    Command& c = add(Op::SetConstants);
    c.u[0] = currentGraphics_ ? 0u : 1u;
    c.u[1] = constantsRootWord_ + offset;
    c.u[2] = count;
    // The values are copied into the list's `words`, so the caller's array need not outlive the
    // call; the command keeps only their position there.
    c.u[3] = static_cast<std::uint32_t>(words.append(values, count));
}

// Looks up where a register's constants lie and remembers it for the calls that follow. The lookup
// comes first: if it throws, the place remembered before is still whole and still matches its own
// layout and register.
void CommandListImpl::findConstants(const LayoutInfo* layout, std::uint8_t reg) {
    constantsParameter_ = registerParameter("setConstants", layout, LayoutEntryKind::Constants, reg);
    constantsLayout_ = layout;
    constantsRegister_ = reg;
    constantsRoom_ = layout->desc.entries[constantsParameter_].count;
    constantsRootWord_ = layout->wordOffset[constantsParameter_];
}

// The register must belong to an entry of the current layout whose kind fits the view: 0 asks for
// a read buffer, any other value for a storage buffer. A null buffer passes the same check and is
// recorded as a null resource.
void CommandListImpl::setBuffer(std::uint8_t reg, Buffer* buffer, std::uint64_t offset, std::uint8_t viewKind) {
    registerParameter("setBuffer", current_,
                      viewKind == 0 ? LayoutEntryKind::ReadBuffer : LayoutEntryKind::StorageBuffer, reg);
    if (buffer != nullptr) {
        hold(*buffer);
        static_cast<BufferImpl*>(buffer)->zeroed();
    }
    Command& c = add(Op::SetRootBuffer);
    c.u[0] = currentGraphics_ ? 0u : 1u;
    c.u[1] = viewKind == 0 ? 0u : 1u;
    c.u[2] = reg;
    c.w[0] = offset;
    c.res[0] = buffer;
}

// Colour targets are counted up to the first null one, so with targets 0 and 2 given and 1 null
// only target 0 is used. The command has the colours in res[0] to res[3], unused ones null, and
// the depth target in res[4].
void CommandListImpl::setTargets(const Targets& targets) {
    flush();
    Command& c = add(Op::SetTargets);
    std::uint32_t count = 0;
    while (count < 4 && targets.colour[count].texture != nullptr) {
        hold(*targets.colour[count].texture);
        static_cast<TextureImpl*>(targets.colour[count].texture)->zeroed();
        c.res[count] = targets.colour[count].texture;
        ++count;
    }
    for (std::uint32_t k = count; k < 4; ++k) c.res[k] = nullptr;
    c.u[0] = count;
    c.res[4] = targets.depth.texture;
    if (targets.depth.texture != nullptr) {
        hold(*targets.depth.texture);
        static_cast<TextureImpl*>(targets.depth.texture)->zeroed();
    }
    // A load of 1 asks for a clear. The clears are commands of their own, recorded after
    // SetTargets is completely filled in: colours in order, then depth and stencil together.
    for (std::uint32_t i = 0; i < count; ++i)
        if (targets.colour[i].load == 1) clearColour(*targets.colour[i].texture, targets.colour[i].clear);
    if (targets.depth.texture != nullptr && targets.depth.load == 1)
        clearDepth(*targets.depth.texture, targets.depth.clearDepth, targets.depth.clearStencil);
}

// Waiting transitions are flushed first, so that a texture's move to the state the clear needs is
// recorded ahead of the clear. The other commands that do work on resources follow the same order.
void CommandListImpl::clearColour(Texture& texture, const float components[4]) {
    flush();
    hold(texture);
    static_cast<TextureImpl&>(texture).zeroed();
    Command& c = add(Op::ClearColour);
    c.res[0] = &texture;
    for (int i = 0; i < 4; ++i) c.f[i] = components[i];
}

void CommandListImpl::clearDepth(Texture& texture, float depth, std::uint8_t stencil) {
    flush();
    hold(texture);
    static_cast<TextureImpl&>(texture).zeroed();
    Command& c = add(Op::ClearDepth);
    c.res[0] = &texture;
    c.f[0] = depth;
    c.u[0] = stencil;
}

void CommandListImpl::setViewport(float x, float y, float width, float height, float minDepth, float maxDepth) {
    // The limit itself is allowed, for the sides as for the position. A NaN depth fails because
    // every comparison with it is false. The two depths are not compared with each other, so a
    // reversed range of 1 to 0 passes.
    const float limit = 32768.0f;
    const bool ok = std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) &&
                    width > 0.0f && height > 0.0f && width <= limit && height <= limit && x >= -limit && x <= limit &&
                    y >= -limit && y <= limit && minDepth >= 0.0f && minDepth <= 1.0f && maxDepth >= 0.0f &&
                    maxDepth <= 1.0f;
    if (!ok)
        refuse(VARNEL_RHI_HERE,
               "setViewport: (%g, %g) %g x %g, depth %g to %g is not a viewport (a NaN, a side not above 0, a value "
               "past 32,768 or a depth outside 0 to 1)",
               static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height),
               static_cast<double>(minDepth), static_cast<double>(maxDepth));
    Command& c = add(Op::Viewport);
    c.f[0] = x;
    c.f[1] = y;
    c.f[2] = width;
    c.f[3] = height;
    c.f[4] = minDepth;
    c.f[5] = maxDepth;
}

// The signed edges travel in unsigned fields, -1 as 4,294,967,295, so whatever reads the command
// has to cast them back to signed.
void CommandListImpl::setScissor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    Command& c = add(Op::Scissor);
    c.u[0] = static_cast<std::uint32_t>(left);
    c.u[1] = static_cast<std::uint32_t>(top);
    c.u[2] = static_cast<std::uint32_t>(right);
    c.u[3] = static_cast<std::uint32_t>(bottom);
}

// Setting state does not flush: the transitions keep waiting for the next command that needs them.
// As with any added command, though, an open run of draws ends here, because the run is no longer
// the last command.
void CommandListImpl::setStencilRef(std::uint8_t value) { add(Op::StencilRef).u[0] = value; }

void CommandListImpl::setBlendFactor(float factor) { add(Op::BlendFactor).f[0] = factor; }

// Copies the caller's list to the end of `bindings` and records where it starts. A null buffer
// still takes up its entry, so entry i always belongs to slot first + i.
void CommandListImpl::setVertexBuffers(std::uint32_t first, const VertexBufferBinding* list, std::uint32_t count) {
    checkVertexBufferRange(first, count);
    Command& c = add(Op::VertexBuffers);
    c.u[0] = first;
    c.u[1] = count;
    c.u[2] = static_cast<std::uint32_t>(bindings.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        bindings.push_back(list[i]);
        if (list[i].buffer != nullptr) {
            hold(*list[i].buffer);
            static_cast<BufferImpl*>(list[i].buffer)->zeroed();
        }
    }
}

// The buffer is held and zeroed() is called at recording, before the command that refers to it is
// added.
void CommandListImpl::setIndexBuffer(Buffer& buffer, std::uint64_t offset, std::uint32_t size) {
    hold(buffer);
    static_cast<BufferImpl&>(buffer).zeroed();
    Command& c = add(Op::IndexBuffer);
    c.res[0] = &buffer;
    c.w[0] = offset;
    c.u[0] = size;
}

// The draw flushes first, so the transitions its resources wait for are recorded before it. As a
// command of its own it also closes the open run, and a later drawIndexedWith starts a new one.
void CommandListImpl::drawIndexed(std::uint32_t indexCount, std::uint32_t firstIndex, std::int32_t baseVertex,
                                  std::uint32_t instanceCount, std::uint32_t firstInstance) {
    flush();
    Command& c = add(Op::DrawIndexed);
    c.u[0] = indexCount;
    c.u[1] = firstIndex;
    c.i[0] = baseVertex;
    c.u[2] = instanceCount;
    c.u[3] = firstInstance;
}

// Does what setPipeline does to the list's state, without a SetPipeline command, since the draw
// itself names the pipeline. Callers pass the pipeline's own layout and kind, and later calls see
// them as bound.
inline void CommandListImpl::bindDrawPipeline(PipelineImpl& p, const LayoutInfo* layout, bool graphics) {
    hold(p);
    boundLayout_[graphics ? 0 : 1] = layout;
    current_ = layout;
    currentGraphics_ = graphics;
}

// Appends one record to the open run. drawRun_ is the run command's index plus one, so it must not
// be 0 here. The run counts records in u[1] and draws in w[0]: a record of 3 passes adds 1 to the
// first and 3 to the second. constantCount must be at most kDrawRecordWords, which holds because a
// run is only opened with such a count and only joined with the same one.
inline DrawRecord& CommandListImpl::addRunRecord(const IndexedDrawWith& d, std::uint32_t drawCount) {
    Command& run = commands[drawRun_ - 1];
    ++run.u[1];
    run.w[0] += drawCount;
    DrawRecord& r = draws.next();
    r.indexCount = d.indexCount;
    r.firstIndex = d.firstIndex;
    r.baseVertex = d.baseVertex;
    r.pipeline = 0;
    // A whole record's words go as one block.
    if (d.constantCount == kDrawRecordWords)
        std::memcpy(r.constants, d.constants, sizeof r.constants);
    else if (d.constantCount != 0)
        std::memcpy(r.constants, d.constants, std::size_t{d.constantCount} * 4);
    return r;
}

// Completes a record for a single draw. Pipeline 0 means that the draw keeps the one before it.
// Bit 0 of the flags tells whether the stencil byte counts: a reference of 7 gives byte 7 and flag
// 1, while -1 gives byte 255 and flag 0.
inline void CommandListImpl::addRunDraw(const IndexedDrawWith& d, PipelineImpl* p) {
    DrawRecord& r = addRunRecord(d, 1);
    if (p != nullptr) r.pipeline = drawPipeline(*p);
    r.stencilRef = static_cast<std::uint8_t>(d.stencilRef);
    r.flags = d.stencilRef >= 0 ? 1 : 0;
}

void CommandListImpl::drawIndexedWith(const IndexedDrawWith& d) {
    auto* p = static_cast<PipelineImpl*>(d.pipeline);
    // A draw without a pipeline goes by the layout and kind the list has now; one with a pipeline
    // goes by what it brings, whatever was bound before.
    const LayoutInfo* layout = p != nullptr ? p->layout : current_;
    const bool graphics = p != nullptr ? !p->compute : currentGraphics_;
    // The many draws of a pass: the next of the run that is the list's last
    // command, its constants those of a draw of the run already checked (the
    // same layout, register, count and root), no transitions waiting.
    if (drawRun_ != 0 && drawRun_ == commands.size() && layout == runLayout_ && d.reg == runRegister_ &&
        d.constantCount == runCount_ && graphics == runGraphics_ && batch_.empty() &&
        (p == nullptr || drawPipelines.size() < kMaxDrawPipelines)) {
        if (p != nullptr) bindDrawPipeline(*p, layout, graphics);
        addRunDraw(d, p);
        return;
    }
    // Anything that cannot simply join goes here. The test on the pipeline count is cautious: once
    // the table is full, a draw that names a pipeline comes this way even if that pipeline is
    // already in it.
    drawIndexedWithChecked(d, p, layout, graphics);
}

void CommandListImpl::drawIndexedPasses(const IndexedDrawWith& d, std::uint32_t passWord, const DrawPass* given,
                                        std::uint32_t count) {
    // All the passes as one record of the run that is the list's last
    // command, when each draw would join it as drawIndexedWith's does: the
    // layout of every pass's pipeline the run's (a first pass without one
    // keeps the list's), its constants those of the run's draws, no
    // transitions waiting, and room for the pipelines.
    bool joins = drawRun_ != 0 && drawRun_ == commands.size() && d.reg == runRegister_ &&
                 d.constantCount == runCount_ && passWord < d.constantCount && count - 1 < kMaxRecordPasses &&
                 batch_.empty() && drawPipelines.size() + count <= kMaxDrawPipelines &&
                 (given[0].pipeline != nullptr || (current_ == runLayout_ && currentGraphics_ == runGraphics_));
    // p->compute must differ from runGraphics_: a graphics pipeline (false) fits a graphics run
    // (true), and a compute pipeline a compute run. A pass without a pipeline changes nothing and
    // so needs no test.
    for (std::uint32_t i = 0; joins && i < count; ++i)
        if (const auto* p = static_cast<const PipelineImpl*>(given[i].pipeline))
            joins = p->layout == runLayout_ && p->compute != runGraphics_;
    // Nothing has been recorded or bound yet, so the base class starts from an untouched list. A
    // count of 0 also ends up here: count - 1 wraps to the largest value, fails the limit, and
    // given[0] is never read.
    if (!joins) {
        CommandList::drawIndexedPasses(d, passWord, given, count);
        return;
    }
    DrawRecord& r = addRunRecord(d, count);
    // For a record of passes the stencil byte holds passWord instead, and the count sits above bit
    // 0 of the flags. Three passes give 6, and one pass gives 2, so a value above 1 tells such a
    // record from a single draw, whose flags are 0 or 1.
    r.stencilRef = static_cast<std::uint8_t>(passWord);
    r.flags = static_cast<std::uint8_t>(count << 1);
    // The passes lie one after another in the order of their records. The run stores only where
    // its first pass lies, in u[5], so this order must be kept for a record's passes to be found
    // by counting.
    PassRecord* q = passes.extend(count);
    bool bound = false;
    for (std::uint32_t i = 0; i < count; ++i, ++q) {
        const DrawPass& g = given[i];
        q->pipeline = 0;
        if (g.pipeline != nullptr) {
            q->pipeline = drawPipeline(*static_cast<PipelineImpl*>(g.pipeline));
            bound = true;
        }
        q->stencilRef = static_cast<std::uint8_t>(g.stencilRef);
        q->setsStencil = g.stencilRef >= 0 ? 1 : 0;
        q->word = g.word;
    }
    // Every pipeline given has the run's layout, so which of them came last makes no difference to
    // the list's state. With none given, the list's layout and kind were already the run's, as the
    // test for joining required.
    if (bound) {
        boundLayout_[runGraphics_ ? 0 : 1] = runLayout_;
        current_ = runLayout_;
        currentGraphics_ = runGraphics_;
    }
}

// The path for a draw that opens a run, joins one after a full check, or stands alone. It also
// leaves behind the run's layout, register, count and kind, which let the draws after it take the
// short way in drawIndexedWith.
void CommandListImpl::drawIndexedWithChecked(const IndexedDrawWith& d, PipelineImpl* p, const LayoutInfo* layout,
                                             bool graphics) {
    // Every refusal before anything is recorded: the constants are checked
    // against the layout the pipeline brings.
    std::uint32_t rootWord = 0;
    // A draw without constants looks up nothing and needs no layout; its root word stays 0.
    if (d.constantCount != 0) {
        if (layout == nullptr || layout != constantsLayout_ || d.reg != constantsRegister_)
            findConstants(layout, d.reg);
        if (d.constantCount > constantsRoom_)
            checkConstantsRange(*layout, constantsParameter_, d.reg, d.constantCount, 0);
        rootWord = constantsRootWord_;
    }
    // Binding and flushing wait until the checks above have passed. The flush must also come
    // before the search for an open run: a Barriers command added now ends the run, and this draw
    // has to come after it.
    if (p != nullptr) bindDrawPipeline(*p, layout, graphics);
    flush();
    if (d.constantCount <= kDrawRecordWords && (p == nullptr || drawPipelines.size() < kMaxDrawPipelines)) {
        // The run the last command is, when the constants go where its
        // draws' go; else a new run.
        const std::uint32_t kind = graphics ? 0u : 1u;
        const Command* last = drawRun_ != 0 && drawRun_ == commands.size() ? &commands[drawRun_ - 1] : nullptr;
        // The run is matched by where the constants go, not by the layout's address. Two layouts
        // that both put 8 words at root word 4 can share a run, and runLayout_ then becomes that
        // of the newest draw.
        if (last == nullptr || last->u[2] != rootWord || last->u[3] != d.constantCount || last->u[4] != kind) {
            Command& c = add(Op::DrawRun);
            c.u[0] = static_cast<std::uint32_t>(draws.size());
            // Records and draws start at 0 because addRunDraw counts this draw as it counts those
            // after it. drawRun_ is taken after the command is added, which makes it the index
            // plus one.
            c.u[1] = 0;
            c.u[2] = rootWord;
            c.u[3] = d.constantCount;
            c.u[4] = kind;
            c.u[5] = static_cast<std::uint32_t>(passes.size());
            c.w[0] = 0;
            drawRun_ = commands.size();
        }
        runLayout_ = layout;
        runRegister_ = d.reg;
        runCount_ = d.constantCount;
        runGraphics_ = graphics;
        addRunDraw(d, p);
        return;
    }
    // Reached when the constants are more than a record holds, or when the draw names a pipeline
    // and the table of pipelines is full. The draw then becomes a command of its own, with its
    // constants in `words`.
    Command& c = add(Op::DrawIndexedWith);
    c.res[0] = p;
    // The root word fills the low 32 bits and bit 32 marks compute, so root word 4 for compute is
    // 0x100000004. In w[1], bit 8 says that a stencil reference was given: reference 0 becomes
    // 0x100 and stays distinct from none, which is 0.
    c.w[0] = rootWord | (graphics ? 0u : std::uint64_t{1} << 32);
    c.w[1] = d.stencilRef >= 0 ? 0x100u | static_cast<std::uint8_t>(d.stencilRef) : 0u;
    c.u[4] = d.constantCount;
    c.u[5] = static_cast<std::uint32_t>(words.append(d.constants, d.constantCount));
    c.u[0] = d.indexCount;
    c.u[1] = d.firstIndex;
    c.i[0] = d.baseVertex;
    // This kind of draw is always one instance, the first.
    c.u[2] = 1;
    c.u[3] = 0;
}

void CommandListImpl::draw(std::uint32_t vertexCount, std::uint32_t firstVertex, std::uint32_t instanceCount,
                           std::uint32_t firstInstance) {
    flush();
    Command& c = add(Op::Draw);
    c.i[0] = 0;
    c.u[0] = vertexCount;
    c.u[1] = firstVertex;
    c.u[2] = instanceCount;
    c.u[3] = firstInstance;
}

// The limit holds for each direction by itself, not for the product. A count of 0 passes and is
// recorded.
void CommandListImpl::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    if (x > 65535 || y > 65535 || z > 65535)
        refuse(VARNEL_RHI_HERE, "dispatch: %u x %u x %u groups; at most 65,535 in each direction", x, y, z);
    flush();
    Command& c = add(Op::Dispatch);
    c.u[0] = x;
    c.u[1] = y;
    c.u[2] = z;
}

namespace {
// A structure this device made, or refused in the call's name.
AccelImpl& ownAccel(AccelStruct& structure, const char* call) {
    auto* a = dynamic_cast<AccelImpl*>(&structure);
    if (a == nullptr) refuse(VARNEL_RHI_HERE, "%s: the structure was not made by the CPU device", call);
    return *a;
}
} // namespace

// The structure, and for a top level its instances as well, are checked while the list is still
// untouched; the build itself runs at submit. u[0] tells an update from a full build.
void CommandListImpl::buildAccel(AccelStruct& structure, bool update) {
    AccelImpl& a = ownAccel(structure, "buildAccel");
    checkBuild(a, update);
    if (a.topLevel) checkInstances(a);
    flush();
    hold(structure);
    Command& c = add(Op::BuildAccel);
    c.res[0] = &structure;
    c.u[0] = update ? 1u : 0u;
}

// The device runs a list's commands in order: a build is complete for
// whatever the list records after it.
void CommandListImpl::accelBarrier(AccelStruct&) {}

void CommandListImpl::queryCompactedSize(AccelStruct& structure) {
    AccelImpl& a = ownAccel(structure, "queryCompactedSize");
    if (!a.allowCompaction) refuse(VARNEL_RHI_HERE, "queryCompactedSize on a structure made without allowCompaction");
    flush();
    hold(structure);
    Command& c = add(Op::QueryCompactedSize);
    c.res[0] = &structure;
}

// Both structures are held, since the copy runs at submit, when the caller may have let go of
// either one.
void CommandListImpl::compactAccel(AccelStruct& destination, AccelStruct& source) {
    checkCompact(ownAccel(destination, "compactAccel"), ownAccel(source, "compactAccel"));
    flush();
    hold(destination);
    hold(source);
    Command& c = add(Op::CompactAccel);
    c.res[0] = &destination;
    c.res[1] = &source;
}

// The draws or dispatches are read from `arguments` when the command runs, so only the signature,
// the buffer, the offset and the upper limit are recorded here.
void CommandListImpl::executeIndirect(IndirectSignature& signature, std::uint32_t maxCount, Buffer& arguments,
                                      std::uint64_t offset) {
    flush();
    hold(signature);
    hold(arguments);
    static_cast<BufferImpl&>(arguments).zeroed();
    Command& c = add(Op::ExecuteIndirect);
    c.res[0] = &signature;
    c.res[1] = &arguments;
    c.u[0] = maxCount;
    c.w[0] = offset;
}

// Both ranges are checked before the flush, so a refused copy leaves the waiting transitions where
// they were. A copy of 16 bytes into a buffer of 64 calls zeroed() on the destination, because the
// other 48 bytes are not written by it.
void CommandListImpl::copyBuffer(Buffer& destination, std::uint64_t destinationOffset, Buffer& source,
                                 std::uint64_t sourceOffset, std::uint64_t bytes) {
    if (!within(destinationOffset, bytes, destination.desc().size))
        refuse(VARNEL_RHI_HERE, "copyBuffer: %llu bytes at %llu are past the %llu bytes of buffer '%s'",
               static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(destinationOffset),
               static_cast<unsigned long long>(destination.desc().size), nameOf(destination));
    if (!within(sourceOffset, bytes, source.desc().size))
        refuse(VARNEL_RHI_HERE, "copyBuffer: %llu bytes at %llu are past the %llu bytes of buffer '%s'",
               static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(sourceOffset),
               static_cast<unsigned long long>(source.desc().size), nameOf(source));
    flush();
    hold(destination);
    hold(source);
    // A copy into the whole buffer needs no zeroing before it: its run marks the buffer written.
    if (!(destinationOffset == 0 && bytes == destination.desc().size)) static_cast<BufferImpl&>(destination).zeroed();
    static_cast<BufferImpl&>(source).zeroed();
    Command& c = add(Op::CopyBuffer);
    c.res[0] = &destination;
    c.res[1] = &source;
    c.w[0] = destinationOffset;
    c.w[1] = sourceOffset;
    c.w[2] = bytes;
}

namespace {

// The region a footprint copies into or out of a mip, checked against the
// mip and the buffer.
void checkFootprint(const char* operation, const TextureImpl& t, std::uint32_t mip, const Buffer& buffer,
                    const CopyLayout& layout, std::uint32_t x, std::uint32_t y, std::uint32_t& w, std::uint32_t& h) {
    // Each refusal here comes before the caller flushes or holds anything. The region's size goes
    // back through w and h, which the caller records in the command.
    if (mip >= t.planes.size())
        refuse(VARNEL_RHI_HERE, "%s: mip %u is past the %zu of texture '%s'", operation, mip, t.planes.size(),
               nameOf(t));
    // A native format of 0 means that the footprint names none, and the texture's own is used.
    if (layout.nativeFormat != 0 && layout.nativeFormat != dxgiFormat(t.desc().format))
        refuse(VARNEL_RHI_HERE, "%s: the footprint's format %u is not the format %u of texture '%s'", operation,
               layout.nativeFormat, dxgiFormat(t.desc().format), nameOf(t));
    const Plane& p = t.planes[mip];
    const FormatBlock block = formatBlock(t.desc().format);
    // The footprint's width decides for both sides. At 0 the whole mip is taken and the given
    // height is ignored; otherwise both are used as given, and a height of 0 is refused below.
    w = layout.width != 0 ? layout.width : p.width;
    h = layout.width != 0 ? layout.height : p.height;
    // The limit is the mip rounded up to whole blocks. With blocks of 4 x 4, a mip of 10 x 2 is
    // padded to 12 x 4, so a region may reach past the mip's edge to the end of its last block,
    // but must start on a block's corner.
    const std::uint64_t paddedW = wholeBlocks(p.width, block.width) * block.width;
    const std::uint64_t paddedH = wholeBlocks(p.height, block.height) * block.height;
    if (std::uint64_t{x} + w > paddedW || std::uint64_t{y} + h > paddedH || x % block.width != 0 ||
        y % block.height != 0 || w == 0 || h == 0)
        refuse(VARNEL_RHI_HERE, "%s: a %u x %u region at (%u, %u) is outside mip %u (%u x %u) of texture '%s'",
               operation, w, h, x, y, mip, p.width, p.height, nameOf(t));
    // D32S8 is copied with 4 bytes to an element, whatever its block size says.
    const std::uint64_t elementBytes = t.desc().format == Format::D32S8 ? 4u : block.bytes;
    const std::uint64_t rowBytes = wholeBlocks(w, block.width) * elementBytes;
    const std::uint64_t rows = wholeBlocks(h, block.height);
    if (layout.rowPitch < rowBytes)
        refuse(VARNEL_RHI_HERE, "%s: a row pitch of %u is below the %llu bytes of a row", operation, layout.rowPitch,
               static_cast<unsigned long long>(rowBytes));
    // The last row needs only its own bytes, not a full pitch: 3 rows of 24 bytes at a pitch of
    // 256 span 2 * 256 + 24 = 536. An h of 0 has been refused by now, so rows is at least 1 and
    // rows - 1 cannot wrap.
    const std::uint64_t span = std::uint64_t{layout.rowPitch} * (rows - 1) + rowBytes;
    if (!within(layout.offset, span, buffer.desc().size))
        refuse(VARNEL_RHI_HERE, "%s: the footprint of %llu bytes at %llu is past the %llu bytes of buffer '%s'",
               operation, static_cast<unsigned long long>(span), static_cast<unsigned long long>(layout.offset),
               static_cast<unsigned long long>(buffer.desc().size), nameOf(buffer));
}

} // namespace

// The check runs before the flush and also yields the region's size, which coversLevel needs to
// tell a full copy from a partial one. Only the level being written is considered for zeroing, not
// the texture's other mips.
void CommandListImpl::copyBufferToTexture(Texture& destination, std::uint32_t mip, Buffer& source,
                                          const CopyLayout& layout, std::uint32_t x, std::uint32_t y) {
    std::uint32_t w = 0, h = 0;
    auto& t = static_cast<TextureImpl&>(destination);
    checkFootprint("copyBufferToTexture", t, mip, source, layout, x, y, w, h);
    flush();
    hold(destination);
    hold(source);
    // A copy into the whole level needs no zeroing before it: its run marks the level written.
    if (!coversLevel(t, mip, x, y, w, h)) t.zeroed(mip);
    static_cast<BufferImpl&>(source).zeroed();
    Command& c = add(Op::CopyBufferToTexture);
    c.res[0] = &destination;
    c.res[1] = &source;
    c.u[0] = mip;
    c.u[1] = x;
    c.u[2] = y;
    c.u[3] = w;
    c.u[4] = h;
    c.w[0] = layout.offset;
    c.u[5] = layout.rowPitch;
}

void CommandListImpl::copyTextureToBuffer(Buffer& destination, const CopyLayout& layout, Texture& source,
                                          std::uint32_t mip) {
    std::uint32_t w = 0, h = 0;
    // The region always starts at the mip's corner, so a footprint with a smaller width and height
    // takes the upper left part.
    checkFootprint("copyTextureToBuffer", static_cast<TextureImpl&>(source), mip, destination, layout, 0, 0, w, h);
    flush();
    hold(destination);
    hold(source);
    // The destination is zeroed in every case, unlike in copyBuffer: the rows may be shorter than
    // the pitch, and the bytes between them are not written by the copy.
    static_cast<BufferImpl&>(destination).zeroed();
    static_cast<TextureImpl&>(source).zeroed(mip);
    Command& c = add(Op::CopyTextureToBuffer);
    c.res[0] = &destination;
    c.res[1] = &source;
    c.u[0] = mip;
    c.u[1] = c.u[2] = 0;
    c.u[3] = w;
    c.u[4] = h;
    c.w[0] = layout.offset;
    c.u[5] = layout.rowPitch;
}

void CommandListImpl::copyTexture(Texture& destination, std::uint32_t x, std::uint32_t y, Texture& source,
                                  const CopyRect* rect) {
    auto& d = static_cast<TextureImpl&>(destination);
    auto& s = static_cast<TextureImpl&>(source);
    if (d.desc().format != s.desc().format)
        refuse(VARNEL_RHI_HERE, "copyTexture: texture '%s' and texture '%s' differ in format", nameOf(d), nameOf(s));
    // Without a rectangle the whole of the source's mip 0 is copied. Both textures take part with
    // mip 0 alone.
    CopyRect r{0, 0, s.planes[0].width, s.planes[0].height};
    if (rect != nullptr) r = *rect;
    // An empty or reversed rectangle is refused here, so the subtractions that follow cannot wrap
    // and both sides are at least 1.
    if (r.right <= r.left || r.bottom <= r.top || r.right > s.planes[0].width || r.bottom > s.planes[0].height)
        refuse(VARNEL_RHI_HERE, "copyTexture: the rectangle (%u, %u) to (%u, %u) is outside texture '%s' (%u x %u)",
               r.left, r.top, r.right, r.bottom, nameOf(s), s.planes[0].width, s.planes[0].height);
    const std::uint64_t w = r.right - r.left, h = r.bottom - r.top;
    // The sums are 64-bit, so a large x or y cannot wrap into range. A rectangle from (8, 8) to
    // (24, 16) is 16 x 8; at x = 100 the destination must be at least 116 wide.
    if (std::uint64_t{x} + w > d.planes[0].width || std::uint64_t{y} + h > d.planes[0].height)
        refuse(VARNEL_RHI_HERE, "copyTexture: a %llu x %llu region at (%u, %u) is outside texture '%s' (%u x %u)",
               static_cast<unsigned long long>(w), static_cast<unsigned long long>(h), x, y, nameOf(d),
               d.planes[0].width, d.planes[0].height);
    const FormatBlock block = formatBlock(d.desc().format);
    // The formats are equal by now, so the destination's block speaks for both textures.
    if (block.compressed)
        refuse(VARNEL_RHI_HERE, "copyTexture: texture '%s' is block-compressed; copy it through a buffer", nameOf(d));
    flush();
    hold(destination);
    hold(source);
    d.zeroed(0);
    s.zeroed(0);
    Command& c = add(Op::CopyTexture);
    c.res[0] = &destination;
    c.res[1] = &source;
    c.u[0] = x;
    c.u[1] = y;
    c.u[2] = r.left;
    c.u[3] = r.top;
    c.u[4] = static_cast<std::uint32_t>(w);
    c.u[5] = static_cast<std::uint32_t>(h);
}

void CommandListImpl::writeTimestamp(TimestampSet& set, std::uint32_t index) {
    auto& t = static_cast<TimestampImpl&>(set);
    if (index >= t.written.size())
        refuse(VARNEL_RHI_HERE, "writeTimestamp: query %u is past the %zu of the set", index, t.written.size());
    // Transitions recorded before this call are flushed, so they run ahead of the timestamp and
    // not after it.
    flush();
    hold(set);
    Command& c = add(Op::WriteTimestamp);
    c.res[0] = &set;
    c.u[0] = index;
}

void CommandListImpl::resolveTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count) {
    auto& t = static_cast<TimestampImpl&>(set);
    // The end may equal the set's size: 4 queries from 4 fit a set of 8. Unlike writeTimestamp,
    // resolving does not flush, so waiting transitions stay in the batch.
    if (std::uint64_t{first} + count > t.written.size())
        refuse(VARNEL_RHI_HERE, "resolveTimestamps: queries %u to %llu are past the %zu of the set", first,
               static_cast<unsigned long long>(std::uint64_t{first} + count), t.written.size());
    hold(set);
    Command& c = add(Op::ResolveTimestamps);
    c.res[0] = &set;
    c.u[0] = first;
    c.u[1] = count;
}

void CommandListImpl::beginScope(const char* name) {
    // The name is tried on a copy because the flush has to come before the real begin: transitions
    // already waiting belong to the outer scope, and add stamps them with scope_ as it still is.
    // If the trial throws, both the stack and the batch are unchanged.
    ScopeStack check = scopes; // a refused begin records nothing
    check.begin(name);
    flush();
    const std::uint32_t scope = scopes.begin(name);
    // scope_ moves on before the command is added, so BeginScope carries the new scope itself.
    scope_ = scopes.innermost();
    Command& c = add(Op::BeginScope);
    c.u[0] = scope;
}

void CommandListImpl::endScope() {
    if (scopes.depth() == 0) scopes.end(); // refused
    flush();                               // the scope's own transitions belong to it
    const std::uint32_t scope = scopes.end();
    // Here too scope_ changes first, so EndScope carries the enclosing scope, while the
    // transitions flushed above still carry the one being closed.
    scope_ = scopes.innermost();
    Command& c = add(Op::EndScope);
    c.u[0] = scope;
}

} // namespace varnel::rhi::cpu
