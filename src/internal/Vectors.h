#pragma once
#include <newmat/newmat.h>

namespace zel {
namespace internal {

// A 3-element vector (x, y, z) of the matrix library: RowVector or
// ColumnVector.
template <class Vector>
Vector vector3(double x, double y, double z) {
  Vector v(3);
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

inline NEWMAT::RowVector rowVector3(double x, double y, double z) {
  return vector3<NEWMAT::RowVector>(x, y, z);
}

inline NEWMAT::ColumnVector columnVector3(double x, double y, double z) {
  return vector3<NEWMAT::ColumnVector>(x, y, z);
}

}  // namespace internal
}  // namespace zel
