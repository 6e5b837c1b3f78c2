#pragma once
// A car's colours and racing number, painted into its texture file's bytes
// before the file's chains are read: 30 colour ramps into every section's
// palette, and the number's glyph packets into the chains of sections 0 to 2.

#include "assets/model/car_textures.hpp"
#include "assets/model/colour_entry.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <span>

namespace varnel::assets {

struct ExecutableImage;
struct ReleaseRow;

// Four colours of three bytes R, G, B: one entry of a course pack's colour table.
using CarColours = ColourEntry;
static_assert(sizeof(CarColours) == 12);

struct CarPaint {
    CarColours colours;
    std::uint32_t number = 0;
    bool hasNumber = false;
};

// The index of a car's colours in the course pack's table.
core::Outcome<std::uint64_t> carColourEntry(std::int32_t model, std::int32_t variant, std::int32_t colour);
core::Outcome<core::Done> paintCarTextures(std::span<std::uint8_t> file, const CarPaint& paint,
                                           const ExecutableImage& executable, const ReleaseRow& row);
core::Outcome<core::Done> paintRamps(std::span<std::uint8_t> file, const CarTextureHeader& header,
                                     const CarColours& colours, std::span<const std::uint8_t> rampOrder);
core::Outcome<core::Done> writeNumberPackets(std::span<std::uint8_t> file, const CarTextureHeader& header,
                                             std::uint32_t number, const ExecutableImage& executable,
                                             const ReleaseRow& row);

} // namespace varnel::assets
