#include "Jpeg2000.h"

#include "SampleScale.h"

#include <algorithm>
#include <vector>

#ifdef VUZIZA_HAVE_OPENJPEG
#include <openjpeg.h>
#endif

namespace vuziza_nitf {

namespace {

// Codestream markers (ISO/IEC 15444-1 A.2).
const unsigned SOC = 0xFF4F;
const unsigned SIZ = 0xFF51;
// The fixed part of SIZ after its marker, and the bytes per component.
const long long SIZ_FIXED = 38;
const long long SIZ_PER_COMPONENT = 3;
// The largest component count and precision read.
const long long MAX_COMPONENTS = 16384;
const unsigned MAX_PRECISION = 16;
// The smallest tile part: SOT (12 bytes) and SOD (2 bytes).
const long long MIN_TILE_PART = 14;
// Tile indices are 16-bit (Isot).
const long long MAX_TILES = 65535;

unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
unsigned long long be32(const unsigned char* p) {
  return static_cast<unsigned long long>(be16(p)) << 16 | be16(p + 2);
}

// The image and tile grid of a codestream's SIZ segment.
struct SizeSegment {
  unsigned long long xsiz, ysiz, xosiz, yosiz, xtsiz, ytsiz, xtosiz, ytosiz;
  long long components;
  // Three 8-bit components, the second and third at half resolution both
  // ways (Y, Cb, Cr 4:2:0), the image's origin on even coordinates.
  bool ycbcr420 = false;
  long long tilesAcross() const { return static_cast<long long>((xsiz - xtosiz + xtsiz - 1) / xtsiz); }
  long long tilesDown() const { return static_cast<long long>((ysiz - ytosiz + ytsiz - 1) / ytsiz); }
};

bool readSize(SegmentReader& in, long long start, long long length,
              const Jpeg2000::Expected& e, SizeSegment& s) {
  unsigned char head[2 + 2 + SIZ_FIXED];
  if (length < static_cast<long long>(sizeof head) ||
      !in.readAt(start, head, static_cast<long long>(sizeof head))) {
    return false;
  }
  if (be16(head) != SOC || be16(head + 2) != SIZ) return false;
  const unsigned char* p = head + 4;
  const long long lsiz = be16(p);
  s.xsiz = be32(p + 4);
  s.ysiz = be32(p + 8);
  s.xosiz = be32(p + 12);
  s.yosiz = be32(p + 16);
  s.xtsiz = be32(p + 20);
  s.ytsiz = be32(p + 24);
  s.xtosiz = be32(p + 28);
  s.ytosiz = be32(p + 32);
  s.components = be16(p + 36);
  if (s.components < 1 || s.components > MAX_COMPONENTS || s.components != e.bands ||
      lsiz != SIZ_FIXED + SIZ_PER_COMPONENT * s.components) {
    return false;
  }
  if (s.xsiz <= s.xosiz || s.ysiz <= s.yosiz ||
      static_cast<long long>(s.xsiz - s.xosiz) != e.cols ||
      static_cast<long long>(s.ysiz - s.yosiz) != e.rows) {
    return false;
  }
  if (s.xtsiz == 0 || s.ytsiz == 0 || s.xtosiz > s.xosiz || s.ytosiz > s.yosiz ||
      s.xtosiz + s.xtsiz <= s.xosiz || s.ytosiz + s.ytsiz <= s.yosiz) {
    return false;
  }
  const long long tiles = s.tilesAcross() * s.tilesDown();
  if (tiles > MAX_TILES || tiles > length / MIN_TILE_PART) return false;
  std::vector<unsigned char> parts(static_cast<size_t>(SIZ_PER_COMPONENT * s.components));
  if (length < static_cast<long long>(sizeof head + parts.size()) ||
      !in.readAt(start + static_cast<long long>(sizeof head), parts.data(),
                 static_cast<long long>(parts.size()))) {
    return false;
  }
  const unsigned char* q = parts.data();
  s.ycbcr420 = s.components == 3 && q[1] == 1 && q[2] == 1 && q[4] == 2 && q[5] == 2 &&
               q[7] == 2 && q[8] == 2 && (q[0] | q[3] | q[6]) < 8 && s.xosiz % 2 == 0 &&
               s.yosiz % 2 == 0;
  for (long long c = 0; c < s.components; ++c, q += SIZ_PER_COMPONENT) {
    if ((q[0] & 0x7F) + 1u > MAX_PRECISION || ((q[1] != 1 || q[2] != 1) && !s.ycbcr420)) {
      return false;
    }
  }
  return true;
}

// A JP2 file (ISO/IEC 15444-1 annex I) in place of a bare codestream:
// narrows [start, start + length) to the contents of its contiguous
// codestream box ("jp2c"). A bare codestream is left as it is. False when
// neither is found.
bool findCodestream(SegmentReader& in, long long& start, long long& length) {
  unsigned char head[16];
  if (length < 4 || !in.readAt(start, head, 4)) return false;
  if (be16(head) == SOC) return true;
  const long long end = start + length;
  // Boxes: LBox (4 bytes), TBox (4), XLBox (8) when LBox is 1; LBox 0
  // runs to the end.
  for (long long at = start; at + 8 <= end;) {
    if (!in.readAt(at, head, 8)) return false;
    unsigned long long box = be32(head);
    long long header = 8;
    if (box == 1) {
      if (at + 16 > end || !in.readAt(at + 8, head + 8, 8)) return false;
      box = be32(head + 8) << 32 | be32(head + 12);
      header = 16;
    } else if (box == 0) {
      box = static_cast<unsigned long long>(end - at);
    }
    if (box < static_cast<unsigned long long>(header) ||
        box > static_cast<unsigned long long>(end - at)) {
      return false;
    }
    if (be32(head + 4) == 0x6A703263ULL) {  // "jp2c"
      start = at + header;
      length = static_cast<long long>(box) - header;
      return true;
    }
    at += static_cast<long long>(box);
  }
  return false;
}

}  // namespace

bool Jpeg2000::matches(SegmentReader& in, long long start, long long length,
                       const Expected& expected) {
  SizeSegment s;
  return findCodestream(in, start, length) && readSize(in, start, length, expected, s);
}

#ifndef VUZIZA_HAVE_OPENJPEG

bool Jpeg2000::available() { return false; }

bool Jpeg2000::decode(SegmentReader&, long long, long long, const Expected&, long long, long long,
                      long long, long long, const Sink&) {
  return false;
}

#else

bool Jpeg2000::available() { return true; }

namespace {

// Samples decoded at once: OpenJPEG holds 4 bytes per sample of the area
// it decodes, so a window is decoded in strips of at most this many.
const long long STRIP_SAMPLES = 1LL << 25;

const unsigned SOT = 0xFF90;
const unsigned EOC = 0xFFD9;

// For a codestream the file holds only in part (its first `held` bytes):
// true when every tile the window (image pixels) touches has all its
// tile-parts within those bytes, found by walking the tile-part headers
// (SOT: Isot, Psot, TPsot, TNsot); `completeEnd` receives the end of the
// last complete tile-part.
bool windowTilesHeld(SegmentReader& in, long long start, long long held, const SizeSegment& s,
                     long long x, long long y, long long width, long long height,
                     long long& completeEnd) {
  const long long across = s.tilesAcross();
  const long long tiles = across * s.tilesDown();
  std::vector<int> partsSeen(static_cast<size_t>(tiles), 0);
  std::vector<int> partsDeclared(static_cast<size_t>(tiles), 0);
  std::vector<char> cut(static_cast<size_t>(tiles), 0);
  unsigned char head[12];
  long long at = 2;  // after SOC
  // Main header marker segments up to the first SOT.
  while (true) {
    if (at + 4 > held || !in.readAt(start + at, head, 4)) return false;
    if (be16(head) == SOT) break;
    at += 2 + be16(head + 2);
  }
  for (long long parts = 0; parts <= held / MIN_TILE_PART; ++parts) {
    if (at + 2 > held || !in.readAt(start + at, head, 2) || be16(head) == EOC) break;
    if (be16(head) != SOT || at + 12 > held || !in.readAt(start + at, head, 12)) return false;
    const long long tile = be16(head + 4);
    const long long psot = static_cast<long long>(be32(head + 6));
    if (tile >= tiles) return false;
    partsSeen[static_cast<size_t>(tile)]++;
    partsDeclared[static_cast<size_t>(tile)] = head[11];
    if (psot == 0 || at + psot > held) {
      cut[static_cast<size_t>(tile)] = 1;
      break;
    }
    at += psot;
  }
  completeEnd = at;
  const long long gx = static_cast<long long>(s.xosiz - s.xtosiz);
  const long long gy = static_cast<long long>(s.yosiz - s.ytosiz);
  const long long tw = static_cast<long long>(s.xtsiz);
  const long long th = static_cast<long long>(s.ytsiz);
  for (long long ty = (gy + y) / th; ty <= (gy + y + height - 1) / th; ++ty) {
    for (long long tx = (gx + x) / tw; tx <= (gx + x + width - 1) / tw; ++tx) {
      const size_t t = static_cast<size_t>(ty * across + tx);
      if (cut[t] || partsSeen[t] == 0 || partsDeclared[t] == 0 ||
          partsSeen[t] != partsDeclared[t]) {
        return false;
      }
    }
  }
  return true;
}


// OpenJPEG reads the codestream through these callbacks from the
// segment's data: nothing beyond the codestream, nothing the file lacks.
struct StreamSource {
  SegmentReader* in;
  long long start;
  long long length;
  long long position;
  // When >= 0: the codestream is cut there and an EOC marker follows (the
  // stream is then this + 2 bytes long).
  long long endAt;
};

const unsigned char EOC_BYTES[2] = {0xFF, 0xD9};

OPJ_SIZE_T readCallback(void* buffer, OPJ_SIZE_T bytes, void* user) {
  StreamSource* s = static_cast<StreamSource*>(user);
  const long long wanted = std::min<long long>(static_cast<long long>(bytes), s->length - s->position);
  if (wanted <= 0) return static_cast<OPJ_SIZE_T>(-1);
  unsigned char* out = static_cast<unsigned char*>(buffer);
  long long got = 0;
  if (s->endAt >= 0 && s->position >= s->endAt) {
    got = std::min<long long>(wanted, 2 - (s->position - s->endAt));
    std::copy(EOC_BYTES + (s->position - s->endAt), EOC_BYTES + (s->position - s->endAt) + got, out);
  } else {
    const long long before = s->endAt >= 0 ? std::min(wanted, s->endAt - s->position) : wanted;
    got = s->in->deliver(s->start + s->position, out, before);
  }
  if (got <= 0) return static_cast<OPJ_SIZE_T>(-1);
  s->position += got;
  return static_cast<OPJ_SIZE_T>(got);
}

OPJ_OFF_T skipCallback(OPJ_OFF_T bytes, void* user) {
  StreamSource* s = static_cast<StreamSource*>(user);
  if (bytes < 0 || bytes > s->length - s->position) return -1;
  s->position += bytes;
  return bytes;
}

OPJ_BOOL seekCallback(OPJ_OFF_T position, void* user) {
  StreamSource* s = static_cast<StreamSource*>(user);
  if (position < 0 || position > s->length) return OPJ_FALSE;
  s->position = position;
  return OPJ_TRUE;
}

void quiet(const char*, void*) {}

// One decoder over one stream; releases both.
class Decoder {
 public:
  explicit Decoder(StreamSource& source) : source_(source) {
    source_.position = 0;
    codec_ = opj_create_decompress(OPJ_CODEC_J2K);
    stream_ = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (codec_ == nullptr || stream_ == nullptr) return;
    opj_set_info_handler(codec_, quiet, nullptr);
    opj_set_warning_handler(codec_, quiet, nullptr);
    opj_set_error_handler(codec_, quiet, nullptr);
    opj_stream_set_user_data(stream_, &source_, nullptr);
    opj_stream_set_user_data_length(stream_, static_cast<OPJ_UINT64>(source_.length));
    opj_stream_set_read_function(stream_, readCallback);
    opj_stream_set_skip_function(stream_, skipCallback);
    opj_stream_set_seek_function(stream_, seekCallback);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // No threads of our own (OpenJPEG would otherwise follow
    // OPJ_NUM_THREADS), and a codestream cut short is an error.
    ready_ = opj_setup_decoder(codec_, &parameters) && opj_codec_set_threads(codec_, 0) &&
             opj_decoder_set_strict_mode(codec_, OPJ_TRUE) &&
             opj_read_header(stream_, codec_, &image_) && image_ != nullptr;
  }
  ~Decoder() {
    if (image_ != nullptr) opj_image_destroy(image_);
    if (codec_ != nullptr) opj_destroy_codec(codec_);
    if (stream_ != nullptr) opj_stream_destroy(stream_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Decodes the area of width x height image pixels at (x, y).
  bool decodeArea(long long x, long long y, long long width, long long height) {
    if (!ready_) return false;
    const OPJ_INT32 x0 = static_cast<OPJ_INT32>(image_->x0 + x);
    const OPJ_INT32 y0 = static_cast<OPJ_INT32>(image_->y0 + y);
    if (!opj_set_decode_area(codec_, image_, x0, y0, static_cast<OPJ_INT32>(x0 + width),
                             static_cast<OPJ_INT32>(y0 + height)) ||
        !opj_decode(codec_, stream_, image_)) {
      return false;
    }
    // Each component covers the area at its own sampling (OpenJPEG: from
    // ceil(x0 / dx) to ceil(x1 / dx)).
    const auto span = [](long long from, long long to, long long step) {
      return (to + step - 1) / step - (from + step - 1) / step;
    };
    for (OPJ_UINT32 c = 0; c < image_->numcomps; ++c) {
      const opj_image_comp_t& comp = image_->comps[c];
      if (comp.data == nullptr || comp.dx < 1 || comp.dy < 1 ||
          comp.w != span(x0, x0 + width, comp.dx) || comp.h != span(y0, y0 + height, comp.dy)) {
        return false;
      }
    }
    return true;
  }

  const opj_image_t* image() const { return image_; }

 private:
  StreamSource& source_;
  opj_codec_t* codec_ = nullptr;
  opj_stream_t* stream_ = nullptr;
  opj_image_t* image_ = nullptr;
  bool ready_ = false;
};

// The decoded components of `image` (width x height each) as 8-bit
// samples interleaved by pixel.
void toBytes(const opj_image_t* image, long long width, long long height,
             const Jpeg2000::Expected& e, std::vector<unsigned char>& out) {
  const long long bands = image->numcomps;
  out.resize(static_cast<size_t>(width * height * bands));
  for (long long c = 0; c < bands; ++c) {
    const OPJ_INT32* in = image->comps[c].data;
    const SampleScale scale(e.nbpp, e.abpp, e.signedSamples || image->comps[c].sgnd != 0);
    unsigned char* o = out.data() + c;
    for (long long i = 0; i < width * height; ++i) o[i * bands] = scale.value(in[i]);
  }
}

// Y, Cb and Cr 4:2:0 decoded over an area on even coordinates, as RGB
// (the conversion of JFIF, ITU-R BT.601 full range, as GDAL applies it):
// the `width` x `height` pixels from column dx, row dy of the area.
void ycbcr420ToRgb(const opj_image_t* image, long long dx, long long dy, long long width,
                   long long height, std::vector<unsigned char>& out) {
  out.resize(static_cast<size_t>(width * height * 3));
  const opj_image_comp_t& y = image->comps[0];
  const opj_image_comp_t& cb = image->comps[1];
  const opj_image_comp_t& cr = image->comps[2];
  const auto clamp = [](double v) {
    const int i = static_cast<int>(v);
    return static_cast<unsigned char>(i < 0 ? 0 : i > 255 ? 255 : i);
  };
  for (long long j = 0; j < height; ++j) {
    for (long long i = 0; i < width; ++i) {
      const long long ay = j + dy, ax = i + dx;
      const int luma = y.data[ay * y.w + ax];
      const int blue = cb.data[(ay / 2) * cb.w + ax / 2] - 128;
      const int red = cr.data[(ay / 2) * cr.w + ax / 2] - 128;
      unsigned char* o = out.data() + (j * width + i) * 3;
      o[0] = clamp(luma + 1.402 * red);
      o[1] = clamp(luma - 0.34414 * blue - 0.71414 * red);
      o[2] = clamp(luma + 1.772 * blue);
    }
  }
}

}  // namespace

bool Jpeg2000::decode(SegmentReader& in, long long start, long long length,
                      const Expected& expected, long long x, long long y, long long width,
                      long long height, const Sink& sink) {
  SizeSegment size;
  if (start < 0 || length <= 0 || !findCodestream(in, start, length) ||
      !readSize(in, start, length, expected, size)) {
    return false;
  }
  if (width < 1 || height < 1 || x < 0 || y < 0 || x + width > expected.cols ||
      y + height > expected.rows) {
    return false;
  }
  // Strips of whole rows of tiles where they fit, otherwise of as many rows
  // as fit.
  long long stripRows = std::max(1LL, STRIP_SAMPLES / (width * size.components));
  const long long tileHeight = static_cast<long long>(size.ytsiz);
  const long long tileTop = static_cast<long long>(size.ytosiz) - static_cast<long long>(size.yosiz);
  const bool aligned = stripRows >= tileHeight && size.tilesDown() > 1;
  if (aligned) stripRows -= stripRows % tileHeight;

  // A file cut short inside the codestream: the window decodes only when
  // all of its tiles are in the file; OpenJPEG then reads the complete
  // tile-parts followed by an end-of-codestream marker.
  const long long held = std::min(length, in.available() - start);
  const bool complete = held >= length;
  long long completeEnd = -1;
  if (!complete &&
      !windowTilesHeld(in, start, held, size, x, y, width, height, completeEnd)) {
    return false;
  }
  StreamSource source{&in, start, complete ? length : completeEnd + 2, 0, completeEnd};
  std::vector<unsigned char> bytes;
  for (long long top = y; top < y + height;) {
    long long bottom = std::min(y + height, top + stripRows);
    if (aligned) {
      // Strip boundaries on tile boundaries (in image rows).
      const long long next = tileTop + ((top - tileTop) / tileHeight + 1) * tileHeight;
      const long long whole = next + (stripRows / tileHeight - 1) * tileHeight;
      bottom = std::min(y + height, std::max(whole, top + 1));
    }
    Decoder decoder(source);
    if (size.ycbcr420) {
      // Decoded from even coordinates, so that each pixel's chroma sample
      // is in the area.
      const long long left = x - x % 2, above = top - top % 2;
      if (!decoder.decodeArea(left, above, x + width - left, bottom - above)) return false;
      ycbcr420ToRgb(decoder.image(), x - left, top - above, width, bottom - top, bytes);
    } else {
      if (!decoder.decodeArea(x, top, width, bottom - top)) return false;
      toBytes(decoder.image(), width, bottom - top, expected, bytes);
    }
    Piece piece;
    piece.x = x;
    piece.y = top;
    piece.width = width;
    piece.height = bottom - top;
    piece.samples = bytes.data();
    sink(piece);
    top = bottom;
  }
  return true;
}

#endif

}  // namespace vuziza_nitf
