#pragma once
// The order of texture keys that texture records and maps are kept in.

#include "assets/gs/register_converter.hpp"

namespace varnel::render {

// Field by field as unsigned numbers: base block, buffer width, format, width
// and height exponents, palette block, format, layout and offset.
inline bool drawStateLess(const assets::TextureKey& a, const assets::TextureKey& b) { return a < b; }

struct DrawStateLess {
    bool operator()(const assets::TextureKey& a, const assets::TextureKey& b) const { return drawStateLess(a, b); }
};

} // namespace varnel::render
