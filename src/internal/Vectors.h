#pragma once
#include <newmat/newmat.h>

namespace zel {
namespace internal {

// A 3-element row vector (x, y, z).
inline NEWMAT::RowVector rowVector3(double x, double y, double z) {
  NEWMAT::RowVector v(3);
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

// A 3-element column vector (x, y, z).
inline NEWMAT::ColumnVector columnVector3(double x, double y, double z) {
  NEWMAT::ColumnVector v(3);
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

}  // namespace internal
}  // namespace zel
