/*
 * Turns a command stream into one block of bytes and back, and saves or loads that block as a
 * file. The writer puts down a magic, a version, the fields in a fixed order and a checksum over
 * all that precedes it. The reader checks these from the outside in, then takes the fields in the
 * same order through a cursor that remembers its first failure. Field order is the format: a
 * change in writeStreamFile needs the same change in readStreamFile, and older files then no
 * longer fit the version.
 */
#include "render/frame/stream_file.hpp"

#include "core/byte_writer.hpp"
#include "core/bytes.hpp"
#include "core/files.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

namespace varnel::render {

namespace {

// The records kept as their bytes: plain words and bytes with no padding
// between them, so that their bytes are their fields.
static_assert(std::endian::native == std::endian::little, "the file's records are the records' own bytes");
// Records go to the file as raw memory, so a changed size here means a changed file layout.
static_assert(sizeof(StreamCamera) == 664, "the camera block is 166 words");
static_assert(sizeof(StreamTransform) == 128, "a transform is two matrices");
static_assert(sizeof(StreamCharacter::SlotRange) == 8, "a slot range is two words");
static_assert(sizeof(RtLight) == 48, "a ray-traced light is twelve words");
static_assert(sizeof(AnimatedMaterial) == 8, "an animated material is two words");
static_assert(sizeof(OwnVertex) == 60 && sizeof(LitConstants) == 240 && sizeof(DrawCommand) == 48 &&
              sizeof(HudQuad) == 68 && sizeof(HudTriangle) == 108 && sizeof(RtInstance) == 192);

constexpr std::array<std::uint8_t, 8> kStreamMagic = {'V', 'S', 'T', 'R', 'E', 'A', 'M', 0x1A};
// The magic's 8 bytes and the version's 4. The reader adds this to its own position so that
// messages give offsets from the start of the file.
constexpr std::size_t kStreamHeaderBytes = 12;
constexpr std::size_t kStreamChecksumBytes = 8;

// Copies the record's memory as it stands, which is why the type must be trivially copyable and
// hold no pointers that matter after loading.
template <class T> void putRecord(core::ByteWriter& w, const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    w.putBytes(std::span(reinterpret_cast<const std::uint8_t*>(&record), sizeof(T)));
}

// A 4-byte count comes first, then the records end to end: three transforms take 4 + 3 * 128 = 388
// bytes, and an empty list takes four.
template <class T> void putList(core::ByteWriter& w, const std::vector<T>& list) {
    static_assert(std::is_trivially_copyable_v<T>);
    w.putLe(list.size(), 4);
    if (!list.empty())
        w.putBytes(std::span(reinterpret_cast<const std::uint8_t*>(list.data()), sizeof(T) * list.size()));
}

// The width goes first, ahead of both lists; the reader's layer() depends on that.
void putLayer(core::ByteWriter& w, const HudLayer& layer) {
    w.putLe(std::bit_cast<std::uint32_t>(layer.width), 4);
    putList(w, layer.quads);
    putList(w, layer.triangles);
}

// Reads the fields in order; the first field that is not there ends the
// reading with its name and offset.
class StreamFieldReader {
public:
    // Expects the bytes between header and checksum. The reader keeps a view of them, so they must
    // outlive it.
    explicit StreamFieldReader(std::span<const std::uint8_t> body) : body_(body) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t offset() const { return at_; }

    // On a failure the target keeps the value it had.
    template <class T> void record(T& into, const char* field) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (const std::uint8_t* p = take(sizeof(T), field)) std::memcpy(&into, p, sizeof(T));
    }
    // Gives 0 once reading has failed, as word() does, so the caller can read straight through and
    // check for failure once at the end.
    std::uint8_t byte(const char* field) {
        const std::uint8_t* p = take(1, field);
        return p != nullptr ? *p : 0;
    }
    std::uint32_t word(const char* field) {
        const std::uint8_t* p = take(4, field);
        return p != nullptr ? core::loadLe32(p) : 0;
    }
    float real(const char* field) { return std::bit_cast<float>(word(field)); }

    template <class T> void list(std::vector<T>& into, const char* field) {
        static_assert(std::is_trivially_copyable_v<T>);
        into.clear();
        // Noted before word() moves the position, so the message can point at the count itself.
        const std::size_t countAt = kStreamHeaderBytes + at_;
        const std::uint32_t count = word(field);
        if (failed()) return;
        const std::size_t left = body_.size() - at_;
        // Dividing what is left avoids an overflowing product, and testing before the resize keeps
        // a wild count from reserving memory. With 100 bytes left and 48-byte records, 2 fit and a
        // count of 3 is refused.
        if (count > left / sizeof(T)) {
            fail(std::string(field) + "' count at byte " + std::to_string(countAt) + " is " + std::to_string(count) +
                 ", " + std::to_string(std::uint64_t{count} * sizeof(T)) + " bytes of records where " +
                 std::to_string(left) + " are left");
            return;
        }
        into.resize(count);
        // This take cannot fail, because the count was checked against the bytes left.
        if (count != 0) std::memcpy(into.data(), take(sizeof(T) * count, field), sizeof(T) * count);
    }

    // The width is read first although its name comes last in the arguments.
    void layer(HudLayer& into, const char* quads, const char* triangles, const char* width) {
        into.width = real(width);
        list(into.quads, quads);
        list(into.triangles, triangles);
    }

private:
    // Returns the start of the next count bytes and moves past them, or null without moving. After
    // one failure it returns null at once, which keeps the first error.
    const std::uint8_t* take(std::size_t count, const char* field) {
        if (failed()) return nullptr;
        // The position never passes the end of the body, so the subtraction cannot wrap.
        if (body_.size() - at_ < count) {
            fail(std::string(field) + "' at byte " + std::to_string(kStreamHeaderBytes + at_) + " needs " +
                 std::to_string(count) + " bytes where " + std::to_string(body_.size() - at_) + " are left");
            return nullptr;
        }
        const std::uint8_t* p = body_.data() + at_;
        at_ += count;
        return p;
    }
    // Opens the quotation mark that the callers close after the field's name.
    void fail(std::string text) { error_ = "the stream file's '" + text; }

    std::span<const std::uint8_t> body_;
    std::size_t at_ = 0;
    std::string error_;
};

} // namespace

std::vector<std::uint8_t> writeStreamFile(const CommandStream& s) {
    core::ByteWriter w;
    w.putBytes(kStreamMagic);
    w.putLe(kStreamFileVersion, 4);
    putRecord(w, s.camera);
    putList(w, s.transforms);
    putList(w, s.litConstants);
    putList(w, s.ownGeometry.vertices);
    putList(w, s.ownGeometry.indices);
    const StreamCharacter& c = s.character;
    putList(w, c.table);
    putList(w, c.slotRanges);
    putList(w, c.skinParts);
    // The number of lists is not written here or for the rows below; it comes from the stream's
    // own types.
    for (const std::vector<Matrix16>& m : c.matrices) putList(w, m);
    putRecord(w, c.tints);
    for (const std::vector<DrawCommand>& row : s.rows) putList(w, row);
    const ColourGrade& g = s.grade;
    w.putByte(g.on);
    w.putByte(g.levelsOn);
    w.putLe(std::bit_cast<std::uint32_t>(g.levelScale), 4);
    w.putLe(std::bit_cast<std::uint32_t>(g.levelOffset), 4);
    putRecord(w, g.matrixRows);
    w.putLe(g.mode, 4);
    w.putLe(g.modeArgument, 4);
    const DepthOfFieldPlanes& d = s.depthOfField;
    w.putByte(d.on);
    w.putLe(d.nearCount, 4);
    w.putLe(d.farCount, 4);
    for (const Float4* planes : {&d.nearPlanes, &d.farPlanes, &d.nearAlphas, &d.farAlphas}) putRecord(w, *planes);
    w.putLe(std::bit_cast<std::uint32_t>(s.screenFillZoom), 4);
    putRecord(w, s.fadeColours);
    putLayer(w, s.layer);
    putLayer(w, s.preGradeLayer);
    w.putByte(s.mirrored);
    const RayTracingRecord& rt = s.rayTracing;
    w.putByte(rt.on);
    putList(w, rt.instances);
    w.putByte(rt.shadows);
    w.putByte(rt.reflections);
    w.putByte(rt.hasSunDirection);
    putRecord(w, rt.sunDirection);
    putList(w, rt.animatedMaterials);
    putList(w, rt.lights);
    w.putByte(rt.litConstantsLit);
    // The hash is worked out before its 8 bytes are appended, so it covers the magic, the version
    // and all the fields but not itself.
    w.putLe(core::fnv1a64(w.bytes, core::kFnv1a64Basis), 8);
    // The bytes are a member of the writer, so without the move they would be copied.
    return std::move(w.bytes);
}

core::Outcome<CommandStream> readStreamFile(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<CommandStream>;
    // With at least 20 bytes, the fixed-position reads of magic, version and checksum below stay
    // inside the data.
    if (bytes.size() < kStreamHeaderBytes + kStreamChecksumBytes)
        return Result::failure("the stream file is " + std::to_string(bytes.size()) +
                               " bytes, shorter than a header and a checksum (20)");
    if (!std::equal(kStreamMagic.begin(), kStreamMagic.end(), bytes.begin()))
        return Result::failure("not a stream file: it does not start with \"VSTREAM\" and byte 0x1A");
    const std::uint32_t version = core::loadLe32(bytes.data() + 8);
    // Tested before the checksum, so a file of another version is reported as that and not as
    // damaged.
    if (version != kStreamFileVersion)
        return Result::failure("the stream file is version " + std::to_string(version) +
                               "; this program reads version " + std::to_string(kStreamFileVersion));
    const std::size_t end = bytes.size() - kStreamChecksumBytes;
    const std::uint64_t stored = core::loadLe64(bytes.data() + end);
    const std::uint64_t made = core::fnv1a64(bytes.first(end), core::kFnv1a64Basis);
    if (stored != made)
        return Result::failure("the stream file's checksum is " + core::hex16(stored) + " but its bytes give " +
                               core::hex16(made) + ": the file is damaged or cut short");

    Result result(std::in_place);
    CommandStream& s = result.value;
    // A file of just 20 bytes leaves an empty body, and the first read then reports that the
    // camera at byte 12 needs 664 bytes where 0 are left.
    StreamFieldReader r(bytes.subspan(kStreamHeaderBytes, end - kStreamHeaderBytes));
    r.record(s.camera, "camera");
    r.list(s.transforms, "transforms");
    r.list(s.litConstants, "lighting blocks");
    r.list(s.ownGeometry.vertices, "own vertices");
    r.list(s.ownGeometry.indices, "own indices");
    StreamCharacter& c = s.character;
    r.list(c.table, "character table");
    r.list(c.slotRanges, "character slot ranges");
    r.list(c.skinParts, "character skin parts");
    for (std::vector<Matrix16>& m : c.matrices) r.list(m, "character matrices");
    r.record(c.tints, "character tints");
    // Each row's list is read under its name from the row table. Only the pointer is passed on, so
    // the names must end in a zero byte.
    for (std::size_t k = 0; k < kStreamRows; ++k) r.list(s.rows[k], kStreamRowTable[k].name.data());
    ColourGrade& g = s.grade;
    g.on = r.byte("grade");
    g.levelsOn = r.byte("grade");
    g.levelScale = r.real("grade");
    g.levelOffset = r.real("grade");
    r.record(g.matrixRows, "grade");
    g.mode = r.word("grade");
    g.modeArgument = r.word("grade");
    DepthOfFieldPlanes& d = s.depthOfField;
    d.on = r.byte("depth of field");
    d.nearCount = r.word("depth of field");
    d.farCount = r.word("depth of field");
    for (Float4* planes : {&d.nearPlanes, &d.farPlanes, &d.nearAlphas, &d.farAlphas})
        r.record(*planes, "depth of field");
    s.screenFillZoom = r.real("screen fill zoom");
    r.record(s.fadeColours, "fade colours");
    r.layer(s.layer, "layer quads", "layer triangles", "layer");
    r.layer(s.preGradeLayer, "pre-grade layer quads", "pre-grade layer triangles", "pre-grade layer");
    s.mirrored = r.byte("mirrored");
    RayTracingRecord& rt = s.rayTracing;
    rt.on = r.byte("ray tracing");
    // The instances sit between the first flag and the other three, as in the writer.
    r.list(rt.instances, "ray-traced instances");
    rt.shadows = r.byte("ray tracing");
    rt.reflections = r.byte("ray tracing");
    rt.hasSunDirection = r.byte("ray tracing");
    r.record(rt.sunDirection, "sun direction");
    r.list(rt.animatedMaterials, "animated materials");
    r.list(rt.lights, "ray-traced lights");
    rt.litConstantsLit = r.byte("ray tracing");
    // One check serves all the reads above, and the message names the first field that was not
    // there.
    if (r.failed()) return Result::failure(std::string(r.error()));
    // The fields must use up the body exactly; bytes left over are refused even when the checksum
    // agrees.
    if (kStreamHeaderBytes + r.offset() != end)
        return Result::failure("the stream file has " + std::to_string(end - kStreamHeaderBytes - r.offset()) +
                               " bytes after its last field (at byte " +
                               std::to_string(kStreamHeaderBytes + r.offset()) + ")");
    return result;
}

// Builds the complete file in memory before the path is touched; a failed write comes back with
// the path added.
core::Outcome<core::Done> saveStreamFile(const std::filesystem::path& path, const CommandStream& stream) {
    const std::vector<std::uint8_t> bytes = writeStreamFile(stream);
    auto written = core::writeFileAtomically(path, bytes);
    if (!written.ok)
        return core::Outcome<core::Done>::wrap("cannot write the stream file " + core::pathText(path), written);
    return core::Done{};
}

core::Outcome<CommandStream> loadStreamFile(const std::filesystem::path& path) {
    const auto bytes = core::readFileBytes(path.string());
    if (!bytes.ok)
        return core::Outcome<CommandStream>::wrap("cannot read the stream file " + core::pathText(path), bytes);
    auto stream = readStreamFile(bytes.value);
    // The reader's message already says what is wrong, so only the path is put in front of it.
    if (!stream.ok) return core::Outcome<CommandStream>::wrap(core::pathText(path), stream);
    return stream;
}

} // namespace varnel::render
