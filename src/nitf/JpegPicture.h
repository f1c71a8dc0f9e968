#pragma once
// The picture of a sequential JPEG stream while its blocks are decoded: the
// components' planes of samples, the inverse DCT that fills them, and the
// picture's lines as they are handed on (components upsampled to the
// picture's size, colour converted). Computed as the IJG library computes
// them: its accurate integer inverse DCT, its "fancy" (triangle) upsampling
// of components sampled 2:1 across (and down), replication for other whole
// ratios, and its fixed-point YCbCr to RGB conversion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SequentialJpeg.h"

namespace vuziza_nitf {

// One component of the frame (T.81 A.1.1) and the rows of its samples in
// hand.
struct JpegComponent {
  int id = 0;
  int h = 1;  // sampling factors
  int v = 1;
  int quantisationTable = 0;
  int dcTable = 0;  // of the scan being decoded
  int acTable = 0;
  int predictor = 0;  // DC prediction
  bool scanned = false;
  long long width = 0;  // samples across and down
  long long height = 0;
  // Rows of samples: row r of the component at plane[(r % heldRows) x stride].
  std::vector<std::uint16_t> plane;
  long long stride = 0;
  long long heldRows = 0;
  long long planeRows = 0;               // rows of all the MCUs
  std::vector<std::uint16_t> upsampled;  // one line at the picture's size

  const std::uint16_t* row(long long r) const { return plane.data() + (r % heldRows) * stride; }
};

class JpegPicture {
 public:
  JpegPicture(int outComponents, const SequentialJpeg::LineSink& sink)
      : out_(outComponents), sink_(sink) {}

  // Components of a frame: one (grey) or three (YCbCr or RGB).
  static constexpr std::size_t MAX_COMPONENTS = 3;

  int precision = 8;  // bits a sample
  long long width = 0;
  long long height = 0;
  std::vector<JpegComponent> components;
  int hMax = 1;
  int vMax = 1;
  long long mcusAcross = 0;
  long long mcusDown = 0;
  // What says whether three components are YCbCr or RGB.
  bool sawJfif = false;
  bool sawAdobe = false;
  int adobeTransform = 1;
  // Set when the sink asked to stop.
  bool stopped = false;
  // The first row of MCUs wanted: those above it are not handed over, and
  // those above the one before it (which upsampling may need) are not
  // transformed.
  long long firstGroup = 0;

  // The MCU grid and the components' sizes, once the components are known.
  // False for sampling factors that are not whole ratios of the largest.
  bool layOut();

  // Makes the planes: the whole picture (false when it needs more than
  // maxBytes), or three rows of MCUs at a time.
  bool makePlanes(bool whole, long long maxBytes);

  // Rows of MCUs (line groups of 8 x vMax lines).
  long long groups() const { return mcusDown; }

  // Block (column, row) of component c from its quantised coefficients (in
  // natural order; all but the first 0 unless acCoded) and quantisation
  // table.
  void placeBlock(JpegComponent& c, long long column, long long row,
                  const std::int32_t* coefficients, const std::uint16_t* quantisation,
                  bool acCoded);

  // Hands the lines of one row of MCUs to the sink. The rows of MCUs above
  // and below it, when there are any, must be in hand.
  void emitGroup(long long group);

 private:
  const std::uint16_t* upsampledLine(JpegComponent& c, long long line);
  void convertLine(const std::uint16_t* const* lines);
  bool isRgb() const;

  int out_;
  const SequentialJpeg::LineSink& sink_;
  std::vector<std::uint16_t> line_;
};

}  // namespace vuziza_nitf
