/*
 * Lists the live particles and recent effects of a view in fixed-size lists. collectParticles
 * passes the particles of both pools through particleFacts, which drops dead ones, carries
 * attached ones into the world and divides by w; collectRing walks the ring from its head. Both
 * clear the whole list first, so entries past the count are defaults.
 */
#include "sim/facts/effect_facts.hpp"

#include <cstring>

namespace varnel::sim {

namespace {

constexpr float kWorldScale = 16.0f; // 0x41800000

} // namespace

void particleFacts(const ParticleRecord& particle, const RaceState& state, ParticleList& list, std::uint16_t& count) {
    // The record's size lives in its life word; a particle with none left is
    // not drawn (a NaN counts as none).
    if (!(particle.life > 0.0f)) return;
    float x = particle.position[0];
    float y = particle.position[1];
    float z = particle.position[2];
    float w = particle.position[3];
    // Car numbers start at 1. For 0 the unsigned subtraction wraps to a huge value, so one
    // comparison rejects both 0 and numbers above 14.
    if (particle.phase < 3) {
        // Still attached: carried into the world by its car's matrix.
        if (particle.car - 1u >= 14u) return;
        const Mat4& m = state.cars[particle.car - 1].orientation;
        float out[4];
        for (std::size_t j = 0; j < 4; ++j) out[j] = ((y * m[4 + j] + x * m[j]) + z * m[8 + j]) + w * m[12 + j];
        x = out[0];
        y = out[1];
        z = out[2];
        w = out[3];
    }
    if (!(w > 0.0f)) return;
    if (count >= list.size()) return;
    ParticleFacts& entry = list[count];
    // x = 10 with w = 2 gives 5, stored as 80; the size is divided by w but not scaled by 16.
    entry.x = (x / w) * kWorldScale;
    entry.y = (y / w) * kWorldScale;
    entry.z = (z / w) * kWorldScale;
    entry.one = 1.0f;
    entry.size = particle.size / w;
    entry.colour = {particle.tint[0], particle.tint[1], particle.tint[2], particle.alpha};
    std::memcpy(&entry.frame, particle.spinAngles.data(), sizeof entry.frame);
    count += 1;
}

std::uint16_t collectParticles(const RaceState& state, ParticleList& list) {
    list.fill(ParticleFacts{});
    std::uint16_t count = 0;
    for (const ParticleRecord& particle : state.particlesA) particleFacts(particle, state, list, count);
    for (const ParticleRecord& particle : state.particlesB) particleFacts(particle, state, list, count);
    return count;
}

std::uint8_t collectRing(const EventRing& ring, RingList& list) {
    list.fill(RingFacts{});
    static_assert(sizeof(EventRingEntry::record) == 40);
    const auto live = static_cast<std::uint32_t>(ring.count);
    std::uint8_t count = 0;
    for (std::uint32_t i = 0; i < live && count < list.size(); ++i) {
        // The mask wraps the index: head 6 and i = 3 give 9 & 7 = 1.
        const EventRingEntry& entry = ring.entries[(ring.head + i) & 7];
        RingFacts& out = list[count++];
        out.age = ring.ticks - entry.stamp;
        // The record's first four bytes are left out.
        std::memcpy(out.record.data(), reinterpret_cast<const std::uint8_t*>(&entry.record) + 4, out.record.size());
    }
    return count;
}

} // namespace varnel::sim
