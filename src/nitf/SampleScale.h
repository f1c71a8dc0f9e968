#pragma once
// How a sample of the image data becomes one of the library's 8-bit
// samples. Samples of more than 8 bits (NBPP 12, 16, or JPEG 2000
// components above 8 bits) keep their ABPP significant bits scaled to 8:
// 256 / 2^ABPP x v, at most 255. Samples of 8 bits or fewer are taken as
// they are. Signed samples (PVTYPE "SI", stored in two's complement, or a
// signed JPEG 2000 component) are first offset by 2^(ABPP - 1) (by 128 for
// 8-bit samples) and held within 0 .. 2^ABPP - 1, so the most negative
// value becomes 0, zero 128 and the most positive 255. Used by the pixel
// readers only.
#include <algorithm>
#include <string>

#include "ImageHeader.h"

namespace vuziza_nitf {

class SampleScale {
 public:
  // Samples stored in `storedBits` bits (NBPP), `significantBits` (ABPP)
  // of them significant (1 .. 16, else 16), signed or not.
  SampleScale(int storedBits, int significantBits, bool signedSamples)
      : stored_(storedBits),
        bits_(storedBits > 8 ? (significantBits >= 1 && significantBits <= 16 ? significantBits : 16)
                             : 8),
        signed_(signedSamples && storedBits >= 2 && storedBits <= 32) {}

  // The scale of segment `h`'s samples: NBPP, ABPP, PVTYPE.
  static SampleScale of(const ImageHeader& h) {
    const std::string pvtype = h.pvtype.substr(0, h.pvtype.find_last_not_of(' ') + 1);
    return SampleScale(h.nbpp, h.abpp, pvtype == "SI");
  }

  bool isSigned() const { return signed_; }

  // A sample as stored: the low NBPP bits of `stored`, two's complement
  // when signed.
  unsigned char operator()(unsigned long stored) const {
    if (!signed_) return value(static_cast<long long>(stored));
    const long long field = static_cast<long long>(stored & ((1ULL << stored_) - 1));
    const long long sign = 1LL << (stored_ - 1);
    return value(field >= sign ? field - 2 * sign : field);
  }

  // A sample's value (as a decoder delivers it).
  unsigned char value(long long v) const {
    if (signed_) v = std::min(v + (1LL << (bits_ - 1)), (1LL << bits_) - 1);
    if (v <= 0) return 0;
    const long long scaled = bits_ >= 8 ? v >> (bits_ - 8) : v << (8 - bits_);
    return static_cast<unsigned char>(std::min(scaled, 255LL));
  }

 private:
  int stored_;
  int bits_;
  bool signed_;
};

}  // namespace vuziza_nitf
