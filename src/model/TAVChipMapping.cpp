// Chip <-> full-image mapping: a bilinear transform through the four ICHIPB
// corner correspondences, solved once per corner set.
#include <algorithm>
#include <iostream>

#include "TAV.h"

namespace {

// Computes the bilinear map x' = c0*x + c1*y + c2*x*y + c3 and y' = c4*x + c5*y + c6*x*y + c7; for
// example, coefficients {1,0,0,0, 0,1,0,0} map (3,4) to itself.
zel::PixelCoordinate applyCoefficients(const zel::PixelCoordinate& p, const double* c) {
  const double x = p.x, y = p.y;
  return zel::PixelCoordinate(c[0] * x + c[1] * y + c[2] * x * y + c[3],
                              c[4] * x + c[5] * y + c[6] * x * y + c[7], 0);
}

}  // namespace

// Finds the eight coefficients that carry each source corner onto the matching target corner,
// solving A * c = b with the 1-based matrix indexing.
std::vector<double> TAV::generateTransformMap(zel::Quad target, zel::Quad source) {
  Matrix b(8, 1);
  Matrix A(8, 8);
  b = 0.0;
  A = 0.0;
  const zel::PixelCoordinate* targets[] = {&target.ul, &target.ur, &target.lr, &target.ll};
  const zel::PixelCoordinate* sources[] = {&source.ul, &source.ur, &source.lr, &source.ll};
  // Corner k gives two rows: row 2k+1 is its x equation (columns 1-4) and row 2k+2 is its y
  // equation (columns 5-8).
  for (int k = 0; k < 4; ++k) {
    b(2 * k + 1, 1) = targets[k]->x;
    b(2 * k + 2, 1) = targets[k]->y;
    const double x = sources[k]->x, y = sources[k]->y;
    A(2 * k + 1, 1) = x;
    A(2 * k + 1, 2) = y;
    A(2 * k + 1, 3) = x * y;
    A(2 * k + 1, 4) = 1;
    A(2 * k + 2, 5) = x;
    A(2 * k + 2, 6) = y;
    A(2 * k + 2, 7) = x * y;
    A(2 * k + 2, 8) = 1;
  }
  // Any exception thrown here, for example when A cannot be inverted, reaches solveDirection,
  // which marks that direction singular.
  const Matrix coefficients = A.i() * b;
  std::vector<double> result(8);
  for (int i = 0; i < 8; ++i) result[i] = coefficients(i + 1, 1);
  return result;
}

// coeffs must hold at least eight values; only the first eight are read.
zel::PixelCoordinate TAV::mapCoordinate(zel::PixelCoordinate p, std::vector<double> coeffs) {
  return applyCoefficients(p, coeffs.data());
}

// On failure, the coefficients from before the call stay in place; singular and message record the
// failure instead.
void TAV::solveDirection(const zel::Quad& target, const zel::Quad& source, Direction& direction) {
  try {
    const std::vector<double> c = generateTransformMap(target, source);
    std::copy(c.begin(), c.end(), direction.coefficients.begin());
  } catch (BaseException&) {
    direction.singular = true;
    const char* text = BaseException::what();
    direction.message = text != nullptr ? text : "";
  } catch (...) {
    direction.singular = true;
    direction.message = "exception caught in main program";
  }
}

const TAV::ChipTransform& TAV::solveChipTransform() {
  // Resetting first means no singular flag or message carries over from an earlier solve.
  transform = ChipTransform();
  transform.solved = true;
  transform.chip = chipQuad;
  transform.full = fullQuad;
  // Each direction is solved on its own, so one direction can be singular while the other is not.
  solveDirection(fullQuad, chipQuad, transform.chipToFull);
  solveDirection(chipQuad, fullQuad, transform.fullToChip);
  return transform;
}

zel::PixelCoordinate TAV::applyChipMapping(const zel::PixelCoordinate& p, bool toFull) {
  const ChipTransform& t = chipTransform();
  const Direction& d = toFull ? t.chipToFull : t.fullToChip;
  // A singular direction prints its stored message and maps every pixel to (0,0,0).
  if (d.singular) {
    std::cout << d.message << std::endl;
    return zel::PixelCoordinate(0, 0, 0);
  }
  return applyCoefficients(p, d.coefficients.data());
}

zel::PixelCoordinate TAV::chip2full(zel::PixelCoordinate p) { return applyChipMapping(p, true); }

zel::PixelCoordinate TAV::full2chip(zel::PixelCoordinate p) { return applyChipMapping(p, false); }
