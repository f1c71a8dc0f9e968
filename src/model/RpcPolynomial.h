#pragma once
// The 20-term cubic of the RPC00B camera model (STDI-0002 term order) on
// plain doubles, for the model's inner loops.
#include <cstring>

#include "../geodesy/Newmat.h"

// Functions of the library's own, not exported from the shared library.
#if defined(__GNUC__)
#define VUZIZA_HIDDEN __attribute__((visibility("hidden")))
#else
#define VUZIZA_HIDDEN
#endif

namespace rpc {

constexpr int TERM_COUNT = 20;

// T(L, P, H) with L the normalised longitude, P latitude, H height.
VUZIZA_HIDDEN inline void terms(double L, double P, double H, double* T) {
  T[0] = 1;
  T[1] = L;
  T[2] = P;
  T[3] = H;
  T[4] = L * P;
  T[5] = L * H;
  T[6] = P * H;
  T[7] = L * L;
  T[8] = P * P;
  T[9] = H * H;
  T[10] = P * L * H;
  T[11] = L * L * L;
  T[12] = L * P * P;
  T[13] = L * H * H;
  T[14] = L * L * P;
  T[15] = P * P * P;
  T[16] = P * H * H;
  T[17] = L * L * H;
  T[18] = P * P * H;
  T[19] = H * H * H;
}

// The term-by-term derivatives of T by L, P and H.
VUZIZA_HIDDEN inline void termDerivatives(double L, double P, double H, double* TL, double* TP, double* TH) {
  for (int i = 0; i < TERM_COUNT; ++i) TL[i] = TP[i] = TH[i] = 0;
  TL[1] = 1;
  TP[2] = 1;
  TH[3] = 1;
  TL[4] = P;
  TP[4] = L;
  TL[5] = H;
  TH[5] = L;
  TP[6] = H;
  TH[6] = P;
  TL[7] = 2 * L;
  TP[8] = 2 * P;
  TH[9] = 2 * H;
  TL[10] = P * H;
  TP[10] = L * H;
  TH[10] = L * P;
  TL[11] = 3 * L * L;
  TL[12] = P * P;
  TP[12] = 2 * L * P;
  TL[13] = H * H;
  TH[13] = 2 * L * H;
  TL[14] = 2 * L * P;
  TP[14] = L * L;
  TP[15] = 3 * P * P;
  TP[16] = H * H;
  TH[16] = 2 * P * H;
  TL[17] = 2 * L * H;
  TH[17] = L * L;
  TP[18] = 2 * P * H;
  TH[18] = P * P;
  TH[19] = 3 * H * H;
}

// The coefficients of a RowVector of 20, without copying. A vector of
// another size raises the matrix library's index error, as element access
// would.
VUZIZA_HIDDEN inline const double* coefficients(const RowVector& v) {
  if (v.Ncols() != TERM_COUNT || v.Nrows() != 1) {
    (void)v(TERM_COUNT);  // throws the index exception
  }
  return v.Store();
}

// c . T, summed in four interleaved partial sums (short dependency chains).
VUZIZA_HIDDEN inline double dot(const double* c, const double* T) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (int i = 0; i < TERM_COUNT; i += 4) {
    s0 += c[i] * T[i];
    s1 += c[i + 1] * T[i + 1];
    s2 += c[i + 2] * T[i + 2];
    s3 += c[i + 3] * T[i + 3];
  }
  return (s0 + s1) + (s2 + s3);
}

// The four dot products of the line and sample numerators and denominators
// with T in one pass over the terms: pairs of terms at a time in two-lane
// vectors (SSE2 on x86-64, NEON on ARM) with two partial sums per
// polynomial, so the chains stay short and no term is loaded twice.
#if defined(__GNUC__)
typedef double Pair __attribute__((vector_size(16)));
VUZIZA_HIDDEN inline Pair loadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// The four sums over the pairs of terms `t`.
VUZIZA_HIDDEN inline __attribute__((always_inline)) void sumPairs4(
    const double* c0, const double* c1, const double* c2, const double* c3,
    const Pair (&t)[TERM_COUNT / 2], double out[4]) {
  Pair a0 = loadPair(c0) * t[0], a1 = loadPair(c1) * t[0], a2 = loadPair(c2) * t[0],
       a3 = loadPair(c3) * t[0];
  Pair b0 = loadPair(c0 + 2) * t[1], b1 = loadPair(c1 + 2) * t[1], b2 = loadPair(c2 + 2) * t[1],
       b3 = loadPair(c3 + 2) * t[1];
#if defined(__clang__)
#pragma clang loop unroll(full)
#else
#pragma GCC unroll 4
#endif
  for (int i = 4; i < TERM_COUNT; i += 4) {
    const Pair& u0 = t[i / 2];
    const Pair& u1 = t[i / 2 + 1];
    a0 += loadPair(c0 + i) * u0;
    a1 += loadPair(c1 + i) * u0;
    a2 += loadPair(c2 + i) * u0;
    a3 += loadPair(c3 + i) * u0;
    b0 += loadPair(c0 + i + 2) * u1;
    b1 += loadPair(c1 + i + 2) * u1;
    b2 += loadPair(c2 + i + 2) * u1;
    b3 += loadPair(c3 + i + 2) * u1;
  }
  const Pair s0 = a0 + b0, s1 = a1 + b1, s2 = a2 + b2, s3 = a3 + b3;
  out[0] = s0[0] + s0[1];
  out[1] = s1[0] + s1[1];
  out[2] = s2[0] + s2[1];
  out[3] = s3[0] + s3[1];
}

VUZIZA_HIDDEN inline void dot4(const double* c0, const double* c1, const double* c2, const double* c3,
                 const double* T, double out[4]) {
  Pair t[TERM_COUNT / 2];
  for (int k = 0; k < TERM_COUNT / 2; ++k) t[k] = loadPair(T + 2 * k);
  sumPairs4(c0, c1, c2, c3, t, out);
}
// dot4 with the terms of (L, P, H) made in registers, pair by pair, instead
// of read back from an array: a two-lane load of two values just stored
// one by one cannot be forwarded from the stores and waits for them to
// reach the cache, which a single ground-to-image call would wait on ten
// times. The same products and sums as terms and dot4 (equal results).
VUZIZA_HIDDEN inline __attribute__((always_inline)) void dot4Terms(
    const double* c0, const double* c1, const double* c2, const double* c3, double L, double P,
    double H, double out[4]) {
  const double LP = L * P, LH = L * H, PH = P * H, LL = L * L, PP = P * P, HH = H * H;
  const Pair t[TERM_COUNT / 2] = {
      Pair{1, L},          Pair{P, H},           Pair{LP, LH},        Pair{PH, LL},
      Pair{PP, HH},        Pair{P * L * H, LL * L}, Pair{LP * P, LH * H}, Pair{LL * P, PP * P},
      Pair{PH * H, LL * H}, Pair{PP * H, HH * H}};
  sumPairs4(c0, c1, c2, c3, t, out);
}
#else
VUZIZA_HIDDEN inline void dot4(const double* c0, const double* c1, const double* c2, const double* c3,
                 const double* T, double out[4]) {
  const double* c[4] = {c0, c1, c2, c3};
  for (int k = 0; k < 4; ++k) out[k] = dot(c[k], T);
}
VUZIZA_HIDDEN inline void dot4Terms(const double* c0, const double* c1, const double* c2,
                                    const double* c3, double L, double P, double H,
                                    double out[4]) {
  double T[TERM_COUNT];
  terms(L, P, H, T);
  dot4(c0, c1, c2, c3, T, out);
}
#endif

// A polynomial c . T and its derivatives by L, P and H, from the terms T of
// (L, P, H): the non-zero entries of the derivative term vectors only.
struct PolynomialValue {
  double value = 0, dL = 0, dP = 0, dH = 0;
};

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
VUZIZA_HIDDEN inline PolynomialValue evaluate(const double* c, const double* T) {
  const double L = T[1], P = T[2], H = T[3];
  const double LP = T[4], LH = T[5], PH = T[6], LL = T[7], PP = T[8], HH = T[9];
  PolynomialValue v;
  v.value = dot(c, T);
  v.dL = (c[1] + c[4] * P + c[5] * H + 2 * c[7] * L + c[10] * PH) +
         (3 * c[11] * LL + c[12] * PP + c[13] * HH + 2 * c[14] * LP + 2 * c[17] * LH);
  v.dP = (c[2] + c[4] * L + c[6] * H + 2 * c[8] * P + c[10] * LH) +
         (2 * c[12] * LP + c[14] * LL + 3 * c[15] * PP + c[16] * HH + 2 * c[18] * PH);
  v.dH = (c[3] + c[5] * L + c[6] * P + 2 * c[9] * H + c[10] * LP) +
         (2 * c[13] * LH + 2 * c[16] * PH + c[17] * LL + c[18] * PP + 3 * c[19] * HH);
  return v;
}

}  // namespace rpc
