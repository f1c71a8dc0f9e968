#pragma once

// Internal: the inverse geodesic problem on an ellipsoid of revolution, solved
// on the auxiliary sphere after C. F. F. Karney, "Algorithms for geodesics",
// J. Geodesy 87 (2013) 43-55. It converges for every pair of points, nearly
// antipodal ones included, where Vincenty's iteration may not.

namespace zel {
namespace geodesic {

// Shortest distance in metres between two points given in degrees on the
// ellipsoid with semi-major axis `a` (metres) and flattening `f` (0 <= f < 0.1).
// NaN when an argument is not finite or a latitude lies outside [-90, 90].
double inverseDistance(double a, double f, double lat1, double lon1, double lat2, double lon2);

}  // namespace geodesic
}  // namespace zel
