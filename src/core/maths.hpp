#pragma once

// Single-precision maths that repeats the console's results bit for bit.
//
// The C library group (floor, sine, cosine, arctangents, scalbn) follows the
// classic single-precision fdlibm routines operation for operation; the
// vector group (sinCos, transformPoint, rotationY) is the game's own. Every
// operation is one single-precision operation rounded to nearest even, in the
// order written; nothing here may call the platform's maths library, and the
// build must not contract, reassociate or widen.

#include <array>
#include <cstdint>

namespace varnel::core {

// A 4x4 matrix, row-major: element (i, j) at index 4 * i + j.
using Matrix4 = std::array<float, 16>;
using Vector4 = std::array<float, 4>;

// x = n * pi/2 + y0 + y1, with |y0 + y1| at most about pi/4.
struct PiOver2Reduction {
    std::int32_t n = 0;
    float y0 = 0.0f;
    float y1 = 0.0f;
};

struct Atan2Result {
    float value = 0.0f;
    std::int32_t errorNumber = 0; // 0, or 33 (EDOM) for atan2(+-0, +-0)
};

struct SineCosine {
    float sine = 0.0f;
    float cosine = 0.0f;
};

// The library mode that asks for the plain result without the error number.
inline constexpr std::int32_t kIeeeLibraryMode = -1;
inline constexpr std::int32_t kDomainErrorNumber = 33;

float floorf(float x);
float sinf(float x);
float cosf(float x);

// Sine and cosine on [-pi/4, pi/4]; y is the tail of the reduced argument,
// iy = 0 says that y is zero.
float kernelSinf(float x, float y, std::int32_t iy);
float kernelCosf(float x, float y);

// Reduction by pi/2: every finite x; infinities and NaN give n = 0 and NaN.
PiOver2Reduction remPio2f(float x);
// The medium-size reduction, for 3pi/4 <= |x| <= 2^7 * pi/2.
PiOver2Reduction remPio2fFast(float x);
// The large-argument kernel: pieces holds count (1 to 3) 8-bit chunks of
// |x| scaled by 2^-e0; precision 0, 1 or 2 (only 2 gives y1; the others
// leave it 0 or are less accurate). Answers n mod 8 and y0, y1.
PiOver2Reduction kernelRemPio2f(const float* pieces, std::int32_t count, std::int32_t e0, std::int32_t precision,
                                const std::int32_t* twoOverPi);
// The first 198 bytes of the fraction 2/pi, most significant first.
extern const std::array<std::int32_t, 198> kTwoOverPiChunks;

float scalbnf(float x, std::int32_t n);

float atanFloat(float x);
float atan2fCore(float y, float x);
// mode -1 is the plain result; any other mode answers atan2(+-0, +-0) with
// +0 and error number 33.
Atan2Result atan2f(float y, float x, std::int32_t libraryMode);
// The form every game caller uses: library mode 1, the float only.
float atan2f(float y, float x);

// The game's polynomial sine and cosine, for x in [-pi, pi].
SineCosine sinCos(float x);
// The row vector v times m, each lane summed over the rows in order.
Vector4 transformPoint(const Matrix4& m, const Vector4& v);
// Rows (c, 0, -s, 0), (0, 1, 0, 0), (s, 0, c, 0), (0, 0, 0, 1) from sinCos(x).
Matrix4 rotationY(float x);

// The console's float-to-word conversion: truncation toward zero; when the
// exponent field is above that of 2^30 (magnitudes of 2^31 and more,
// infinities and NaN) the answer saturates by the sign bit alone, 2147483647
// when clear and -2147483648 when set. Every ported conversion of a float to
// a word goes through here.
std::int32_t consoleWord(float x);

} // namespace varnel::core
