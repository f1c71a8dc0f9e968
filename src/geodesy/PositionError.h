#pragma once
// CE90, LE90 and the east-north-up covariance of an ECEF covariance in given
// local axes: CommonModel::calculatePositionError once its axes are found,
// for callers that hold the axes already (image to ground knows the
// solution's latitude and longitude). Internal header (not installed).

namespace zel {
namespace internal {

#if defined(__GNUC__)
#define VUZIZA_GEODESY_HIDDEN __attribute__((visibility("hidden")))
#else
#define VUZIZA_GEODESY_HIDDEN
#endif

// The up axis calculatePositionError takes at an ECEF position: the
// ellipsoid normal (x, y, (1 + e'^2) z), normalised.
VUZIZA_GEODESY_HIDDEN void upAxisAt(const double position[3], double up[3]);

// North from up and east (up x east, east horizontal).
VUZIZA_GEODESY_HIDDEN void northAxisOf(const double up[3], const double east[3], double north[3]);

// `east`, `north`, `up`: unit vectors (the rows of the rotation);
// covariances as nine values row by row. Throws as calculatePositionError.
VUZIZA_GEODESY_HIDDEN void positionErrorInAxes(const double east[3], const double north[3], const double up[3],
                         const double ecefCovariance[9], double& ce90, double& le90,
                         double enuCovariance[9]);

}  // namespace internal
}  // namespace zel
