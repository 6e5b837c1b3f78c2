// The frame facts' capacities, the one-scene rule and the digests. The
// view facts record keeps the game's own names for its fields; the digests
// read them by position as the renderer's meanings:
//   camera: matrix, fields of view, factor and viewScale (near and far),
//     mode (the camera byte), placeCount (the camera serial);
//   light and each car's and object's light: kind (the light count), three
//     lights and the fourth one's seven words, the ambient colour;
//   billboardWeight: the view word; startSignal: the piece levels (fadeIn,
//     fadeOut, blink), variants (sign, message), variant set (reverse) and
//     animation choice (signalPhase, signalCar);
//   particles: the smoke; ring: the spark emitters (age, then the record's
//     position, velocity and seed); sceneryState: the view glow; raceClock:
//     the blink tick; flyoverState: the depth of field; fade and flash
//     colours: the two fade colours; otherByte and otherWords: the grade;
//     raceWord: the scene serial; viewport: two words, then the pixel
//     aspect's two; drawsScene: the lead view; mirror: mirrored.
#include "render/frame/frame_facts_check.hpp"

#include "core/hash.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace varnel::render {

namespace {

// Validates a frame's facts and reduces them to 64-bit digests. The helpers push fields through a
// FactsFeed, whose running hash makes the order and width of what is fed part of the result.
// hashViewScene feeds the subset that two views must agree on, and hashViewFacts feeds that subset
// through the same helpers along with the view's own camera, lights, fog and HUD. checkFrameFacts
// runs the capacity checks first, then compares scenes, and only then combines the views' digests.
// hashCallTrace uses the same feed for menu call traces and is independent of the rest.
constexpr std::uint32_t kViewFactsTag = 34;

// Running FNV-1a state: each call continues from h, so swapping two calls changes the digest.
struct FactsFeed {
    std::uint64_t h = core::kFnv1a64Basis;
    // Hashes the value's bytes in memory, so 0.0 and -0.0 differ and a changed field type changes
    // the digest. A struct with padding must be fed by its fields, since padding bytes are not
    // fixed.
    template <class T> void put(const T& value) { h = core::fnv1a64(&value, sizeof value, h); }
    void bytes(const void* data, std::size_t count) { h = core::fnv1a64(data, count, h); }
    template <class T, std::size_t N> void each(const std::array<T, N>& values) {
        for (const T& v : values) put(v);
    }
};

// Feeds only the lights in use, so leftovers in the others cannot alter the digest. A kind of 2
// feeds lights 0 and 1; a kind of 4 feeds all three and then the seven words. The ambient colour
// goes in whatever the kind.
void lightSet(FactsFeed& f, const sim::LightFacts& light) {
    f.put(light.kind);
    const std::uint32_t count = std::min<std::uint32_t>(light.kind, 4);
    for (std::uint32_t k = 0; k < count; ++k) {
        if (k < 3) {
            f.each(light.lights[k].direction);
            f.each(light.lights[k].colour);
        } else {
            f.each(light.words);
        }
    }
    f.each(light.ambient);
}

void matrix(FactsFeed& f, const sim::Mat4& m) { f.each(m); }

// The part of a car that the views of a frame must agree on; whatever may differ by view belongs
// in carView. A field added here also tightens viewsHoldOneScene.
void carShared(FactsFeed& f, const sim::CarFacts& car) {
    matrix(f, car.body);
    for (const sim::WheelFacts& w : car.wheels) {
        f.each(w.point);
        f.put(w.angle);
        f.put(w.angleStep);
        f.each(w.wheelAngles);
    }
    f.put(car.model);
    f.put(car.jumps);
    f.bytes(car.tints.data(), sizeof car.tints); // the 28 shading bytes, one by one
    f.put(car.statusEffect.a);
    f.put(car.statusEffect.b);
    f.put(car.statusEffect.c);
    f.put(car.statusEffect.count);
    f.put(car.statusEffect.kind);
    f.put(car.statusEffect.mode);
    // The flag itself is not fed; a set flag shows in the digest through the matrices that follow.
    // frameFlag below works the same way.
    if (car.otherByte != 0) {
        for (const sim::Mat4& m : car.otherMatrices) matrix(f, m);
    }
    f.put(car.statusScale);
    f.put(car.bodyWord);
    if (car.frameFlag != 0) {
        f.put(car.pitch);
        f.put(car.roll);
        f.put(car.height);
        f.put(car.spin16);
    }
}

// The part of a car that may differ between views, such as its light, reflection and trails. Only
// hashViewFacts calls it, right after carShared for the same car.
void carView(FactsFeed& f, const sim::CarFacts& car) {
    f.put(car.zero);
    f.put(car.drawn);
    // Fed only when it departs from one, so a car with the usual value adds no bytes. The beside
    // fields likewise add none while beside is zero.
    if (car.defaultOne == 0) f.put(car.defaultOne);
    if (car.beside != 0) {
        f.put(car.beside);
        f.put(car.besideMinX);
        f.put(car.besideMaxX);
    }
    lightSet(f, car.carLight);
    f.put(car.reflection.weight);
    f.put(car.reflection.heading);
    f.put(car.reflection.lateralWord);
    f.put(car.reflection.turnWord);
    f.put(car.reflection.mode);
    f.put(car.reflection.shown);
    f.put(car.trails.segment);
    f.put(car.trails.mask);
    f.put(car.trails.marked);
    f.each(car.trails.flags);
    // One index walks both arrays, so fades needs an entry for each segment.
    for (std::size_t b = 0; b < car.trails.segments.size(); ++b) {
        matrix(f, car.trails.segments[b]);
        f.each(car.trails.fades[b]);
    }
}

void pieceWords(FactsFeed& f, const sim::StartSignalFacts& s) {
    f.put(s.fadeIn);
    f.put(s.fadeOut);
    f.put(s.blink);
    f.put(s.sign);
    f.put(s.message);
    f.put(s.reverse);
    f.put(s.signalPhase);
    f.put(s.signalCar);
}

// Reached only from hashViewFacts, so two views may show different HUDs and still hold one scene.
void hud(FactsFeed& f, const sim::HudFacts& h) {
    f.put(h.kind);
    f.put(h.lapsShown);
    f.put(h.mode);
    f.put(h.event0D);
    f.put(h.event0C);
    f.put(h.event1A);
    f.put(h.carLap);
    f.put(h.laps);
    f.put(h.event0B);
    f.put(h.event0A);
    const auto marker = [&](const sim::MapMarker& m) {
        f.put(m.present);
        f.put(m.x);
        f.put(m.z);
        f.put(m.t1);
        f.put(m.t2);
        f.put(m.t3);
        f.put(m.t4);
    };
    marker(h.ownMarker);
    marker(h.leaderMarker);
    // Every list slot is fed, whatever listMarkerCount says, so unused slots must hold the same
    // values for two digests to match.
    for (const sim::MapMarker& m : h.listMarkers) marker(m);
    f.put(h.listMarkerArg);
    f.put(h.listMarkerCount);
    f.put(h.carWord91);
    f.each(h.hubWords580);
    f.put(h.viewIndex);
    f.put(h.hubWord600);
    f.put(h.playerWordA);
    f.put(h.playerWordB);
    f.put(h.carFlag);
    f.put(h.hubWord576);
    f.each(h.event2Words);
    f.each(h.event4Words);
    f.put(h.event3Seen);
    f.put(h.event6Word);
    f.put(h.eventCounter);
    f.put(h.lastEventCounter);
    f.put(h.startCount);
    f.put(h.shown);
}

void smoke(FactsFeed& f, const sim::ViewFacts& v) {
    f.put(v.particleCount);
    // The raw count is fed above, but the loop is held to the array's size, so an overfull view
    // can be hashed without reading past the end. Sparks, objects and cars are held in the same
    // way.
    const std::size_t count = std::min<std::size_t>(v.particleCount, sim::kFactsParticles);
    for (std::size_t k = 0; k < count; ++k) {
        const sim::ParticleFacts& p = v.particles[k];
        f.put(p.size);
        f.put(p.colour[3]);
        f.put(p.x);
        f.put(p.y);
        f.put(p.z);
        f.put(p.one);
        f.put(p.colour[0]);
        f.put(p.colour[1]);
        f.put(p.colour[2]);
        f.put(p.frame); // the four 16-bit texture offsets
    }
}

void sparks(FactsFeed& f, const sim::ViewFacts& v) {
    f.put(v.ringCount);
    const std::size_t count = std::min<std::size_t>(v.ringCount, sim::kFactsRing);
    for (std::size_t k = 0; k < count; ++k) {
        const sim::RingFacts& r = v.ring[k];
        f.put(r.age);
        // The seed lies behind position and velocity in the record but is fed ahead of them; the
        // order is part of the digest.
        f.bytes(r.record.data() + 32, 4); // the seed
        f.bytes(r.record.data(), 32);     // position and velocity
    }
}

void objects(FactsFeed& f, const sim::ViewFacts& v) {
    f.put(v.objectCount);
    const std::size_t count = std::min<std::size_t>(v.objectCount, sim::kFactsObjects);
    for (std::size_t k = 0; k < count; ++k) {
        const sim::ObjectFacts& o = v.objects[k];
        f.put(o.slot);
        f.put(o.type);
        f.put(o.partCount);
        f.put(o.beaconCount);
        f.put(o.cuts);
        lightSet(f, o.light);
        // Parts and beacons beyond the object's own counts are left out, and five is the most read
        // of either.
        for (std::size_t p = 0; p < std::min<std::size_t>(o.partCount, 5); ++p) matrix(f, o.parts[p]);
        for (std::size_t g = 0; g < std::min<std::size_t>(o.beaconCount, 5); ++g) {
            const sim::BeaconFacts& b = o.beacons[g];
            f.put(b.w0);
            f.put(b.w1);
            f.put(b.w2);
            f.each(b.colour);
            f.put(b.w4);
            f.put(b.w5);
            f.put(b.w10);
            f.put(b.w11);
        }
    }
    const sim::SceneryStateFacts& glow = v.sceneryState;
    f.put(glow.flag);
    // With the flag at zero the remaining glow fields are skipped, so stale values there do not
    // matter.
    if (glow.flag != 0) {
        f.put(glow.lastBeaconFloat);
        f.each(glow.beaconColour);
        f.each(glow.poolWords);
    }
}

void afterObjects(FactsFeed& f, const sim::ViewFacts& v) {
    f.put(v.raceClock);
    f.put(v.flyoverState.first);
    f.each(v.flyoverState.words);
    f.each(v.fadeColour);
    f.each(v.flashColour);
    // A grade that is off adds nothing, not even its zero byte.
    if (v.otherByte != 0) {
        f.put(v.otherByte);
        for (std::size_t k = 0; k < 6; ++k) f.put(v.otherWords[k]);
        float mode = 0.0f;
        float argument = 0.0f;
        std::memcpy(&mode, &v.otherWords[6], 4);
        std::memcpy(&argument, &v.otherWords[7], 4);
        // Compared as floats, not as bits: 0x80000000 is -0.0 and counts as zero, so the pair is
        // left out if both are zeros of either sign. A NaN compares unequal and is fed.
        if (!(mode == 0.0f && argument == 0.0f)) {
            f.put(v.otherWords[6]);
            f.put(v.otherWords[7]);
        }
    }
}

std::size_t carsInUse(const sim::ViewFacts& v) { return std::min<std::size_t>(v.carCount, sim::kFactsCars); }

} // namespace

bool viewFactsFit(const sim::ViewFacts& v) {
    if (v.carCount > sim::kFactsCars || v.blockCount > sim::kFactsBlocks || v.light.kind > 4 ||
        v.particleCount > sim::kFactsParticles || v.ringCount > sim::kFactsRing || v.objectCount > sim::kFactsObjects) {
        return false;
    }
    // Runs after the count checks, which keep objectCount within the array it indexes.
    for (std::size_t k = 0; k < v.objectCount; ++k) {
        if (v.objects[k].partCount > 5 || v.objects[k].beaconCount > 5) return false;
    }
    return true;
}

// Leaves out the view index, viewport, camera, blocks, fog, HUD and the view's light, so views
// from different cameras can still match.
std::uint64_t hashViewScene(const sim::ViewFacts& v) {
    FactsFeed f;
    f.put(v.carCount);
    for (std::size_t k = 0; k < carsInUse(v); ++k) carShared(f, v.cars[k]);
    pieceWords(f, v.startSignal);
    smoke(f, v);
    sparks(f, v);
    objects(f, v);
    afterObjects(f, v);
    return f.h;
}

std::uint64_t hashViewFacts(const sim::ViewFacts& v) {
    FactsFeed f;
    f.put(kViewFactsTag);
    f.put(v.viewIndex);
    f.put(v.viewport[0]);
    f.put(v.viewport[1]);
    f.put(v.viewport[2]);
    f.put(v.viewport[3]);
    f.put(v.drawsScene);
    // Fed only when set, so an unmirrored view adds no bytes here.
    if (v.mirror != 0) f.put(v.mirror);
    matrix(f, v.camera.matrix);
    f.put(v.camera.fieldOfViewY);
    f.put(v.camera.fieldOfViewX);
    f.put(v.camera.factor);
    f.put(v.camera.viewScale);
    f.put(v.camera.mode);
    f.put(v.camera.placeCount);
    f.put(v.carCount);
    for (std::size_t k = 0; k < carsInUse(v); ++k) {
        carShared(f, v.cars[k]);
        carView(f, v.cars[k]);
    }
    f.put(v.blockCount);
    for (std::size_t k = 0; k < std::min<std::size_t>(v.blockCount, sim::kFactsBlocks); ++k) {
        f.put(v.blocks[k].block);
        f.put(v.blocks[k].afterSplit);
    }
    lightSet(f, v.light);
    f.put(v.fog.near);
    f.put(v.fog.far);
    f.put(v.fog.red);
    f.put(v.fog.green);
    f.put(v.fog.blue);
    f.put(v.fog.limit);
    f.put(v.billboardWeight);
    pieceWords(f, v.startSignal);
    hud(f, v.hud);
    smoke(f, v);
    sparks(f, v);
    objects(f, v);
    afterObjects(f, v);
    f.put(v.raceWord);
    return f.h;
}

// Compares digests, not fields. Fewer than two views agree trivially, and a count above the
// array's size is cut to it.
bool viewsHoldOneScene(const sim::FrameFacts& frame) {
    const std::size_t count = std::min<std::size_t>(frame.viewCount, frame.views.size());
    if (count < 2) return true;
    const std::uint64_t first = hashViewScene(frame.views[0]);
    for (std::size_t k = 1; k < count; ++k) {
        if (hashViewScene(frame.views[k]) != first) return false;
    }
    return true;
}

core::Outcome<std::uint64_t> checkFrameFacts(const sim::FrameFacts& frame) {
    using Result = core::Outcome<std::uint64_t>;
    const std::uint32_t count = frame.viewCount;
    bool fits = count == 1 || count == 2;
    std::uint32_t leads = 0;
    // Testing fits first keeps a bad count from indexing views: with three views the body never
    // runs. It also stops the loop after the first view that fails.
    for (std::uint32_t j = 0; fits && j < count; ++j) {
        const sim::ViewFacts& view = frame.views[j];
        if (view.viewIndex != j || !viewFactsFit(view)) fits = false;
        if (view.drawsScene != 0) ++leads;
    }
    // One message serves every case here: a wrong number of views, a view out of its place, an
    // overfull record, or no single lead view.
    if (!fits || leads != 1) {
        return Result::failure("the frame's facts are over their capacity (" + std::to_string(count) + " views)");
    }
    if (!viewsHoldOneScene(frame)) {
        return Result::failure("the frame's " + std::to_string(count) + " views do not hold one scene");
    }
    FactsFeed f;
    f.put(kViewFactsTag);
    f.put(frame.viewCount);
    // Each view is hashed from a fresh basis and only its 64-bit result goes into the frame's
    // digest.
    for (std::uint32_t j = 0; j < count; ++j) f.put(hashViewFacts(frame.views[j]));
    return f.h;
}

std::uint64_t hashCallTrace(const ui::menu::kit::CallTrace& trace) {
    FactsFeed f;
    // Feeding each count ahead of its list keeps the lists apart, and the fixed 64 bits make the
    // digest independent of the width of size_t.
    f.put(static_cast<std::uint64_t>(trace.calls.size()));
    for (const ui::menu::kit::CallRecord& call : trace.calls) {
        f.put(call.kind);
        f.put(call.reserved);
        f.put(call.intArgCount);
        f.put(call.floatArgCount);
        f.put(static_cast<std::uint8_t>(call.zero16 & 0xFF));
        f.put(call.sequence);
        f.put(call.site);
        // The whole argument array is fed, not just the entries counted above, so unused ones must
        // be set consistently.
        f.bytes(call.args, sizeof call.args);
    }
    f.put(static_cast<std::uint64_t>(trace.commands.size()));
    for (const ui::menu::kit::CommandRecord& command : trace.commands) {
        f.put(command.code);
        f.put(command.value);
        f.put(command.index);
        f.bytes(command.words, sizeof command.words);
        f.put(command.callIndex);
    }
    f.put(static_cast<std::uint64_t>(trace.text.size()));
    if (!trace.text.empty()) f.bytes(trace.text.data(), trace.text.size());
    return f.h;
}

} // namespace varnel::render
