#pragma once

// The exact constants of the library, each defined once; derived values are
// computed from their sources. Internal (not installed): the public classes
// that expose a constant (TAV, CommonModel, Geoid) state it in their own
// header, and tests check that it equals the value here.
//
// Some classes keep a deliberately less exact value that their formats or
// published results depend on (CommonModel's eight-decimal pi, Geoid's
// thirteen-decimal pi); those stay beside their class, with the reason.
namespace zel {
namespace internal {

constexpr double PI = 3.14159265358979323846;
constexpr double RADIANS_PER_DEGREE = PI / 180.0;  // exact pi/180
constexpr double DEGREES_PER_RADIAN = 180.0 / PI;  // exact 180/pi

// The international foot.
constexpr double METRES_PER_FOOT = 0.3048;
constexpr double FEET_PER_METRE = 1.0 / METRES_PER_FOOT;

// The WGS 84 ellipsoid (NIMA TR8350.2): defining a and 1/f, and what follows.
constexpr double WGS84_A_M = 6378137.0;                         // semi-major axis, metres
constexpr double WGS84_INVERSE_F = 298.257223563;               // 1/f
constexpr double WGS84_F = 1.0 / WGS84_INVERSE_F;               // flattening
constexpr double WGS84_B_M = WGS84_A_M * (1.0 - WGS84_F);       // semi-minor axis, metres
constexpr double WGS84_E2 = 2.0 * WGS84_F - WGS84_F * WGS84_F;  // first eccentricity squared
constexpr double WGS84_ONE_MINUS_E2 = 1.0 - WGS84_E2;
constexpr double WGS84_A_FT = WGS84_A_M / METRES_PER_FOOT;  // semi-major axis, feet
constexpr double WGS84_B_FT = WGS84_B_M * FEET_PER_METRE;   // semi-minor axis, feet

}  // namespace internal
}  // namespace zel
