/*
 * Implements the stages of a JpegPicture in the order a decoder uses them. layOut derives the MCU
 * grid and the size of each component from the sampling factors. makePlanes sizes the planes,
 * either for the whole picture or as a ring of three MCU rows. placeBlock dequantises each block
 * and runs the inverse DCT into its plane. emitGroup turns a row of MCUs into picture lines: each
 * component line is upsampled, colour converted to out_ samples and handed to sink_ until the sink
 * returns false. Samples stay 16-bit values of `precision` bits, so 8-bit and 12-bit streams share
 * all of this.
 */
#include "JpegPicture.h"

#include <algorithm>

namespace vuziza_nitf {

namespace {

// ---- Inverse DCT ----

// The accurate integer inverse DCT of the IJG library (jidctint: the
// Loeffler-Ligtenberg-Moschytz algorithm), constants scaled by 2^13.
const int CONST_BITS = 13;
const long long FIX_0_298631336 = 2446;
const long long FIX_0_390180644 = 3196;
const long long FIX_0_541196100 = 4433;
const long long FIX_0_765366865 = 6270;
const long long FIX_0_899976223 = 7373;
const long long FIX_1_175875602 = 9633;
const long long FIX_1_501321110 = 12299;
const long long FIX_1_847759065 = 15137;
const long long FIX_1_961570560 = 16069;
const long long FIX_2_053119869 = 16819;
const long long FIX_2_562915447 = 20995;
const long long FIX_3_072711026 = 25172;

// Divides by 2^n, rounding halves up because the shift floors: descale(11, 2) = (11 + 2) >> 2 = 3,
// and descale(-6, 2) = -1. n must be at least 1.
long long descale(long long x, int n) { return (x + (1LL << (n - 1))) >> n; }

// The eight outputs of one 1-D pass over inputs in[0], in[step], ...
// (already dequantised), scaled by 2^CONST_BITS.
template <int step>
inline void oneDimension(const long long* in, long long out[8]) {
  // Even part.
  long long z2 = in[2 * step];
  long long z3 = in[6 * step];
  long long z1 = (z2 + z3) * FIX_0_541196100;
  long long tmp2 = z1 - z3 * FIX_1_847759065;
  long long tmp3 = z1 + z2 * FIX_0_765366865;
  z2 = in[0];
  z3 = in[4 * step];
  // The DC and in[4] terms need no rotation, so they are only raised to the 2^CONST_BITS fixed
  // point that the rotated terms carry.
  long long tmp0 = (z2 + z3) * (1LL << CONST_BITS);
  long long tmp1 = (z2 - z3) * (1LL << CONST_BITS);
  const long long tmp10 = tmp0 + tmp3;
  const long long tmp13 = tmp0 - tmp3;
  const long long tmp11 = tmp1 + tmp2;
  const long long tmp12 = tmp1 - tmp2;
  // Odd part.
  tmp0 = in[7 * step];
  tmp1 = in[5 * step];
  tmp2 = in[3 * step];
  tmp3 = in[1 * step];
  z1 = tmp0 + tmp3;
  z2 = tmp1 + tmp2;
  z3 = tmp0 + tmp2;
  long long z4 = tmp1 + tmp3;
  const long long z5 = (z3 + z4) * FIX_1_175875602;
  tmp0 *= FIX_0_298631336;
  tmp1 *= FIX_2_053119869;
  tmp2 *= FIX_3_072711026;
  tmp3 *= FIX_1_501321110;
  z1 *= -FIX_0_899976223;
  z2 *= -FIX_2_562915447;
  z3 = z3 * -FIX_1_961570560 + z5;
  z4 = z4 * -FIX_0_390180644 + z5;
  tmp0 += z1 + z3;
  tmp1 += z2 + z4;
  tmp2 += z2 + z3;
  tmp3 += z1 + z4;
  // Butterfly: outputs k and 7 - k share the even term and differ only in the sign of the odd
  // term.
  out[0] = tmp10 + tmp3;
  out[7] = tmp10 - tmp3;
  out[1] = tmp11 + tmp2;
  out[6] = tmp11 - tmp2;
  out[2] = tmp12 + tmp1;
  out[5] = tmp12 - tmp1;
  out[3] = tmp13 + tmp0;
  out[4] = tmp13 - tmp0;
}

// True when inputs 1 to 7 along the stride are all zero, so the 1-D transform gives eight equal
// outputs; both passes of inverseDct take this shortcut.
template <int step>
inline bool acZero(const long long* in) {
  for (int k = 1; k < 8; ++k) {
    if (in[k * step] != 0) return false;
  }
  return true;
}

// Samples of `precision` bits from dequantised coefficients: columns, then
// rows, with the IJG library's intermediate scaling (PASS1_BITS 2 for 8-bit
// samples, 1 for 12-bit ones), level shift and clamping.
template <int precision>
void inverseDct(const long long* coefficients, std::uint16_t* const rows[8]) {
  constexpr int pass1 = precision == 8 ? 2 : 1;
  constexpr long long centre = 1LL << (precision - 1);
  constexpr long long top = (1LL << precision) - 1;
  long long work[64];
  long long out[8];
  for (int column = 0; column < 8; ++column) {
    const long long* in = coefficients + column;
    if (acZero<8>(in)) {
      // A DC-only column gives eight equal values, scaled by 2^pass1 to match what the full
      // transform leaves after descale(out, CONST_BITS - pass1).
      for (int k = 0; k < 8; ++k) work[8 * k + column] = in[0] * (1LL << pass1);
      continue;
    }
    oneDimension<8>(in, out);
    for (int k = 0; k < 8; ++k) work[8 * k + column] = descale(out[k], CONST_BITS - pass1);
  }
  for (int r = 0; r < 8; ++r) {
    const long long* in = work + 8 * r;
    if (acZero<1>(in)) {
      // The final descale removes pass1 and the 3 bits of the transform's factor of 8, then the
      // level shift and clamp follow: for an 8-bit sample with in[0] = 40, descale(40, 5) = 1, and
      // adding 128 gives 129.
      const long long v = std::min(top, std::max(0LL, descale(in[0], pass1 + 3) + centre));
      std::fill(rows[r], rows[r] + 8, static_cast<std::uint16_t>(v));
      continue;
    }
    oneDimension<1>(in, out);
    for (int k = 0; k < 8; ++k) {
      const long long v = descale(out[k], CONST_BITS + pass1 + 3) + centre;
      rows[r][k] = static_cast<std::uint16_t>(std::min(top, std::max(0LL, v)));
    }
  }
}

// ---- Upsampling ----

// A line of n >= 3 samples sampled 2:1 across, to 2n samples.
void upsampleAcross(const std::uint16_t* in, long long n, std::uint16_t* out) {
  out[0] = in[0];
  // Each sample gives two outputs weighted 3:1 towards itself and its neighbour, with rounding
  // constants alternating 1 and 2: for in = {10, 20, ...}, out[1] = (30 + 20 + 2) >> 2 = 13. The
  // end samples are copied.
  out[1] = static_cast<std::uint16_t>((in[0] * 3 + in[1] + 2) >> 2);
  for (long long i = 1; i < n - 1; ++i) {
    const int v = in[i] * 3;
    out[2 * i] = static_cast<std::uint16_t>((v + in[i - 1] + 1) >> 2);
    out[2 * i + 1] = static_cast<std::uint16_t>((v + in[i + 1] + 2) >> 2);
  }
  out[2 * n - 2] = static_cast<std::uint16_t>((in[n - 1] * 3 + in[n - 2] + 1) >> 2);
  out[2 * n - 1] = in[n - 1];
}

// A line of a component sampled 2:1 across and down, from the nearer
// component line and the next nearer one (n >= 3 samples each), to 2n
// samples.
void upsampleAcrossAndDown(const std::uint16_t* nearer, const std::uint16_t* further, long long n,
                           std::uint16_t* out) {
  auto sum = [&](long long i) { return nearer[i] * 3 + further[i]; };
  long long last = sum(0);
  long long here = last;
  long long next = sum(1);
  // The first column has no left neighbour, so here * 4 stands for here * 3 + here; the last
  // column does the same.
  out[0] = static_cast<std::uint16_t>((here * 4 + 8) >> 4);
  out[1] = static_cast<std::uint16_t>((here * 3 + next + 7) >> 4);
  for (long long i = 1; i < n - 1; ++i) {
    last = here;
    here = next;
    next = sum(i + 1);
    out[2 * i] = static_cast<std::uint16_t>((here * 3 + last + 8) >> 4);
    out[2 * i + 1] = static_cast<std::uint16_t>((here * 3 + next + 7) >> 4);
  }
  last = here;
  here = next;
  out[2 * n - 2] = static_cast<std::uint16_t>((here * 3 + last + 8) >> 4);
  out[2 * n - 1] = static_cast<std::uint16_t>((here * 4 + 7) >> 4);
}

// ---- Colour ----

// The IJG library's fixed-point factors (16 fractional bits).
const long long ONE_HALF = 1LL << 15;
const long long CR_TO_R = 91881;   // 1.40200
const long long CB_TO_B = 116130;  // 1.77200
const long long CB_TO_G = 22554;   // 0.34414
const long long CR_TO_G = 46802;   // 0.71414
const long long R_TO_Y = 19595;    // 0.29900
const long long G_TO_Y = 38470;    // 0.58700
const long long B_TO_Y = 7471;     // 0.11400

}  // namespace

// hMax and vMax start at 1, so afterwards they hold the largest factors.
bool JpegPicture::layOut() {
  for (const JpegComponent& c : components) {
    hMax = std::max(hMax, c.h);
    vMax = std::max(vMax, c.v);
  }
  // The grid rounds up to whole MCUs: width 100 with hMax 2 gives (100 + 15) / 16 = 7 MCUs across.
  mcusAcross = (width + 8 * hMax - 1) / (8 * hMax);
  mcusDown = (height + 8 * vMax - 1) / (8 * vMax);
  for (JpegComponent& c : components) {
    // A factor that does not divide the largest cannot be upsampled by a whole ratio, so the frame
    // is refused.
    if (hMax % c.h != 0 || vMax % c.v != 0) return false;
    // Component sizes round up: width 101 at h 1 of hMax 2 gives 51 samples.
    c.width = (width * c.h + hMax - 1) / hMax;
    c.height = (height * c.v + vMax - 1) / vMax;
  }
  return true;
}

bool JpegPicture::makePlanes(bool whole, long long maxBytes) {
  long long bytes = 0;
  for (JpegComponent& c : components) {
    c.stride = mcusAcross * c.h * 8;
    c.planeRows = mcusDown * c.v * 8;
    // Without the whole picture, a ring of three MCU rows holds a row together with the rows above
    // and below it that upsampling reads.
    c.heldRows = whole ? c.planeRows : std::min(c.planeRows, 3LL * c.v * 8);
    bytes += c.stride * c.heldRows * 2;
  }
  // Only the whole-picture size is checked against maxBytes, at two bytes a sample.
  if (whole && bytes > maxBytes) return false;
  for (JpegComponent& c : components) {
    c.plane.assign(static_cast<std::size_t>(c.stride * c.heldRows), 0);
    // upsampleAcross writes 2n samples, which can pass the picture width: component width 51 of
    // picture width 101 gives 102.
    c.upsampled.assign(static_cast<std::size_t>(std::max(width, 2 * c.width)), 0);
  }
  line_.assign(static_cast<std::size_t>(width * out_), 0);
  return true;
}

void JpegPicture::placeBlock(JpegComponent& c, long long column, long long row,
                             const std::int32_t* coefficients, const std::uint16_t* quantisation,
                             bool acCoded) {
  // Blocks outside the MCU grid are dropped, and so are blocks more than one MCU row above
  // firstGroup, which no emitted line reads.
  if (column < 0 || row < 0 || (column + 1) * 8 > c.stride || (row + 1) * 8 > c.planeRows ||
      row / c.v < firstGroup - 1) {
    return;
  }
  // heldRows is a multiple of 8: the block's rows are held in order.
  std::uint16_t* const first = c.plane.data() + ((row * 8) % c.heldRows) * c.stride + column * 8;
  std::uint16_t* rows[8];
  for (int r = 0; r < 8; ++r) rows[r] = first + r * c.stride;
  if (!acCoded) {
    // What the transform gives for the DC coefficient alone: one value.
    const int pass1 = precision == 8 ? 2 : 1;
    // This gives the same value as inverseDct's shortcuts for a DC-only block, so skipping the
    // transform changes no sample.
    const long long dc = static_cast<long long>(coefficients[0]) * quantisation[0];
    const long long v = descale(dc * (1LL << pass1), pass1 + 3) + (1LL << (precision - 1));
    const auto sample =
        static_cast<std::uint16_t>(std::min((1LL << precision) - 1, std::max(0LL, v)));
    for (int r = 0; r < 8; ++r) std::fill(rows[r], rows[r] + 8, sample);
    return;
  }
  long long dequantised[64];
  for (int k = 0; k < 64; ++k) {
    dequantised[k] = static_cast<long long>(coefficients[k]) * quantisation[k];
  }
  // Any precision other than 8 takes the 12-bit path.
  if (precision == 8) {
    inverseDct<8>(dequantised, rows);
  } else {
    inverseDct<12>(dequantised, rows);
  }
}

// Returns the plane row itself at 1:1, and otherwise c.upsampled, which the next call for the same
// component overwrites.
const std::uint16_t* JpegPicture::upsampledLine(JpegComponent& c, long long line) {
  const int across = hMax / c.h;
  const int down = vMax / c.v;
  if (across == 1 && down == 1) return c.row(line);
  std::uint16_t* out = c.upsampled.data();
  // Triangle filtering needs at least three samples. Narrower components and other ratios fall
  // back to replication.
  if (across == 2 && down == 1 && c.width > 2) {
    upsampleAcross(c.row(line), c.width, out);
  } else if (across == 2 && down == 2 && c.width > 2) {
    // The next nearer line: above for an even line, below for an odd one,
    // the component's first and last lines repeated at its edges.
    const long long nearer = line / 2;
    const long long further =
        line % 2 == 0 ? std::max(0LL, nearer - 1) : std::min(c.height - 1, nearer + 1);
    upsampleAcrossAndDown(c.row(nearer), c.row(further), c.width, out);
  } else {
    // Replication: with across 3, pixels 0 to 2 take sample 0 of row line / down.
    const std::uint16_t* in = c.row(line / down);
    for (long long x = 0; x < width; ++x) out[x] = in[x / across];
  }
  return out;
}

bool JpegPicture::isRgb() const {
  // A JFIF marker means YCbCr. An Adobe marker decides by its transform, where 0 means RGB.
  // Without either marker, ids 'R', 'G' and 'B' mean RGB.
  if (sawJfif) return false;
  if (sawAdobe) return adobeTransform == 0;
  return components.size() == 3 && components[0].id == 'R' && components[1].id == 'G' &&
         components[2].id == 'B';
}

void JpegPicture::convertLine(const std::uint16_t* const* lines) {
  std::uint16_t* out = line_.data();
  if (components.size() == 1 && out_ == 1) {
    std::copy(lines[0], lines[0] + width, out);
    return;
  }
  if (components.size() == 1) {
    for (long long x = 0; x < width; ++x) {
      for (int k = 0; k < out_; ++k) *out++ = lines[0][x];
    }
    return;
  }
  const long long top = (1LL << precision) - 1;
  const long long centre = 1LL << (precision - 1);
  auto clamp = [top](long long v) {
    return static_cast<std::uint16_t>(std::min(top, std::max(0LL, v)));
  };
  const bool rgb = isRgb();
  for (long long x = 0; x < width; ++x) {
    long long r = lines[0][x];
    long long g = lines[1][x];
    long long b = lines[2][x];
    if (!rgb) {
      const long long y = r;
      const long long cb = g - centre;
      const long long cr = b - centre;
      // Fixed point with 16 fractional bits, where ONE_HALF rounds: for y 100 and Cr 160 at 8
      // bits, cr = 32 and r = 100 + 45 = 145.
      r = y + ((CR_TO_R * cr + ONE_HALF) >> 16);
      g = y + ((-CB_TO_G * cb + ONE_HALF - CR_TO_G * cr) >> 16);
      b = y + ((CB_TO_B * cb + ONE_HALF) >> 16);
      if (out_ == 1) {
        *out++ = static_cast<std::uint16_t>(y);
        continue;
      }
    } else if (out_ == 1) {
      *out++ = clamp((R_TO_Y * r + G_TO_Y * g + B_TO_Y * b + ONE_HALF) >> 16);
      continue;
    }
    *out++ = clamp(r);
    *out++ = clamp(g);
    *out++ = clamp(b);
  }
}

void JpegPicture::emitGroup(long long group) {
  // Groups above firstGroup are decoded only to feed upsampling and are not handed on.
  if (group < firstGroup) return;
  const long long first = group * 8 * vMax;
  // The last group is cut at the picture height.
  const long long last = std::min(height, first + 8 * vMax);
  const std::uint16_t* lines[MAX_COMPONENTS] = {};
  for (long long y = first; y < last && !stopped; ++y) {
    for (std::size_t k = 0; k < components.size(); ++k) {
      lines[k] = upsampledLine(components[k], y);
    }
    convertLine(lines);
    // A false return sets stopped, which ends this loop and makes every later call emit nothing.
    if (!sink_(y, line_.data(), width)) stopped = true;
  }
}

}  // namespace vuziza_nitf
