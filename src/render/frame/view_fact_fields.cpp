/*
 * Copies a spark emitter, the view glow and an object's glow from the simulation's records into
 * the structs frame building reads.
 */
#include "render/frame/view_fact_fields.hpp"

#include <cstring>

namespace varnel::render::facts {

SparkEmitter sparkEmitterOf(const sim::RingFacts& ring) {
    SparkEmitter e;
    e.age = ring.age;
    // Bytes 0 to 15 of the record are the position, 16 to 31 the velocity and 32 to 35 the seed.
    std::memcpy(e.position.data(), ring.record.data(), 16);
    std::memcpy(e.velocity.data(), ring.record.data() + 16, 16);
    std::memcpy(&e.seed, ring.record.data() + 32, 4);
    return e;
}

ViewGlow viewGlowOf(const sim::ViewFacts& v) {
    ViewGlow g;
    g.on = v.sceneryState.flag;
    g.threshold = v.sceneryState.lastBeaconFloat;
    g.red = v.sceneryState.beaconColour[0];
    g.green = v.sceneryState.beaconColour[1];
    g.blue = v.sceneryState.beaconColour[2];
    g.glowAlpha = v.sceneryState.beaconColour[3];
    // The words hold float bits, so they are reinterpreted; a numeric conversion would give other
    // values.
    for (std::size_t k = 0; k < 16; ++k) g.matrix[k] = std::bit_cast<float>(v.sceneryState.poolWords[k]);
    return g;
}

ObjectGlow objectGlowOf(const sim::BeaconFacts& b) {
    ObjectGlow g;
    g.position = {std::bit_cast<float>(b.w0), std::bit_cast<float>(b.w1), std::bit_cast<float>(b.w2)};
    g.red = b.colour[0];
    g.green = b.colour[1];
    g.blue = b.colour[2];
    // The fourth colour byte is no alpha here.
    g.directional = b.colour[3];
    g.ringLevel = b.w4;
    g.burstLevel = b.w5;
    g.minScale = b.w10;
    g.scaleFactor = b.w11;
    return g;
}

} // namespace varnel::render::facts
