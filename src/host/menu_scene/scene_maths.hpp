#pragma once
// The menus' scene's matrix products: full 4 x 4 products in single
// precision whose zero terms are added in, so that signed zeros and
// roundings come out as the game's.

#include "core/maths.hpp"

namespace varnel::host::live {

// a x b (row-major, row vectors): each element summed over k = 0 to 3 in order.
core::Matrix4 fullProduct(const core::Matrix4& a, const core::Matrix4& b);

inline constexpr core::Matrix4 kIdentity4{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

} // namespace varnel::host::live
