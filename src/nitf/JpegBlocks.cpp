#include "JpegBlocks.h"

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <stdexcept>

#include "SampleScale.h"
#include "SequentialJpeg.h"

bool hasEnding(const unsigned char* data, int length, const unsigned char* suffix,
               int suffixLength) {
  if (suffixLength <= 0) return true;
  if (data == nullptr || suffix == nullptr || suffixLength > length) return false;
  return std::memcmp(data + (length - suffixLength), suffix, static_cast<size_t>(suffixLength)) ==
         0;
}

int search(const unsigned char* data, int count, const unsigned char* pattern, int patternLength) {
  if (patternLength <= 0) return 0;
  if (data == nullptr || pattern == nullptr || count < patternLength) return -1;
  const unsigned char* const last = data + (count - patternLength);
  for (const unsigned char* at = data; at <= last;) {
    const void* hit = std::memchr(at, pattern[0], static_cast<size_t>(last - at) + 1);
    if (hit == nullptr) return -1;
    at = static_cast<const unsigned char*>(hit);
    if (std::memcmp(at, pattern, static_cast<size_t>(patternLength)) == 0) {
      return static_cast<int>(at - data);
    }
    ++at;
  }
  return -1;
}

namespace {

// ---- NITF default quantisation tables ----

// The quantisation tables of MIL-STD-188-198A for image quality levels 5
// (finest) down to 1, in natural (row by row) order: a NITF JPEG stream may
// leave out its DQT segments and name a level in its APP6 "NITF" marker
// instead. (Checked against GDAL's decoding of the JITC file
// jitc20_U_1125C.NTF, level 1.)
const unsigned char NITF_DEFAULT_QUANTISATION[5][64] = {
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 5, 5, 6, 5, 5, 6, 7, 6, 6, 6, 6, 6, 6, 7, 8, 7, 8, 8, 8, 7, 8, 9, 9, 10, 10, 9, 9, 11, 12, 13, 12, 11, 14, 16, 16, 14, 20, 21, 20, 27, 27, 36},
    {8, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 7, 8, 7, 8, 9, 8, 8, 8, 8, 9, 11, 9, 9, 10, 9, 9, 11, 13, 11, 11, 12, 12, 11, 11, 13, 14, 13, 14, 15, 14, 13, 14, 16, 16, 18, 18, 16, 16, 20, 22, 23, 22, 20, 26, 29, 29, 26, 36, 38, 36, 49, 49, 65},
    {8, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11, 10, 11, 10, 11, 13, 11, 12, 12, 11, 13, 15, 13, 13, 14, 13, 13, 15, 18, 16, 15, 16, 16, 15, 16, 18, 19, 18, 19, 21, 19, 18, 19, 22, 23, 25, 25, 23, 22, 27, 30, 32, 30, 27, 36, 40, 40, 36, 50, 53, 50, 68, 68, 91},
    {8, 36, 36, 36, 36, 36, 36, 36, 36, 36, 39, 37, 38, 37, 39, 45, 41, 42, 42, 41, 45, 53, 47, 47, 50, 47, 47, 53, 65, 56, 54, 59, 59, 54, 56, 65, 68, 64, 69, 73, 69, 64, 68, 78, 81, 89, 89, 81, 78, 98, 108, 115, 108, 98, 130, 144, 144, 130, 178, 190, 178, 243, 243, 255},
    {8, 72, 72, 72, 72, 72, 72, 72, 72, 72, 78, 74, 76, 74, 78, 89, 81, 84, 84, 81, 89, 106, 93, 94, 99, 94, 93, 106, 129, 111, 108, 116, 116, 108, 111, 129, 135, 128, 136, 145, 136, 128, 135, 155, 160, 177, 177, 160, 155, 193, 213, 228, 213, 193, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}
};

const unsigned char MARKER = 0xFF;
const unsigned char SOI = 0xD8;
const unsigned char SOS = 0xDA;
const unsigned char DQT = 0xDB;
const unsigned char APP6 = 0xE6;
// Offset of the image quality level in an APP6 "NITF" segment, from its
// length field: identifier "NITF" and NUL (5), version (2), IMODE (1),
// blocks per row (2) and column (2), bits per sample (2), image colour (2).
const std::size_t APP6_QUALITY = 2 + 5 + 2 + 1 + 2 + 2 + 2 + 2;

// When the stream data[0, size) has no DQT segment before its first scan
// and an APP6 "NITF" segment names a quality level 1 to 5: `out` becomes
// the stream with that level's table inserted after SOI for every table
// its frame uses, and the result is true.
bool withDefaultTables(const unsigned char* data, std::size_t size,
                       std::vector<unsigned char>& out) {
  if (size < 4 || data[0] != MARKER || data[1] != SOI) return false;
  int quality = 0;
  bool used[4] = {false, false, false, false};
  for (std::size_t at = 2; at + 4 <= size;) {
    if (data[at] != MARKER) return false;
    const unsigned char marker = data[at + 1];
    if (marker == MARKER) {  // fill byte
      ++at;
      continue;
    }
    if (marker == SOS) break;
    if (marker == DQT) return false;
    const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || at + 2 + length > size) return false;
    const unsigned char* segment = data + at + 2;
    if (marker == APP6 && length > APP6_QUALITY && std::memcmp(segment + 2, "NITF", 5) == 0) {
      quality = segment[APP6_QUALITY];
    }
    // Start of frame (baseline, extended, progressive, lossless): the
    // components' table numbers.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
        length >= 8) {
      const std::size_t components = segment[7];
      for (std::size_t c = 0; c < components && 8 + 3 * c + 2 < length; ++c) {
        used[segment[8 + 3 * c + 2] & 3] = true;
      }
    }
    at += 2 + length;
  }
  if (quality < 1 || quality > 5) return false;
  const unsigned char* table = NITF_DEFAULT_QUANTISATION[5 - quality];
  out.assign(data, data + 2);
  for (int t = 0; t < 4; ++t) {
    if (!used[t]) continue;
    const unsigned char dqt[5] = {MARKER, DQT, 0, 2 + 1 + 64, static_cast<unsigned char>(t)};
    out.insert(out.end(), dqt, dqt + 5);
    for (int k = 0; k < 64; ++k) {
      out.push_back(table[vuziza_nitf::SequentialJpeg::ZIGZAG_TO_NATURAL[k]]);
    }
  }
  out.insert(out.end(), data + 2, data + size);
  return true;
}

// libjpeg's error manager, made to jump back to the guarded call instead of
// ending the process; messages (warnings included) are not printed.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // Set when the stream ended before its EOI marker (libjpeg then makes up
  // the rest of the picture).
  bool cutShort;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void printNothing(j_common_ptr) {}

void noteWarning(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->cutShort = true;
  }
}

void installErrorManager(ErrorManager& manager, j_common_ptr cinfo) {
  cinfo->err = jpeg_std_error(&manager.pub);
  manager.pub.error_exit = jumpBack;
  manager.pub.output_message = printNothing;
  manager.pub.emit_message = noteWarning;
  manager.cutShort = false;
}

// Memory libjpeg may use for whole-image buffers (progressive or multi-scan
// streams); beyond it the stream fails rather than exhausting memory.
const long MAX_LIBJPEG_MEMORY = 256L << 20;

// Runs body(job) with `manager` set to return here: true when the body
// completed, false when libjpeg raised an error. The body and everything it
// calls between libjpeg calls hold only trivially destructible objects, so
// jumping over their frames is well defined; the JPEG object is destroyed
// by the caller in both cases.
template <typename Job>
bool guarded(ErrorManager& manager, void (*body)(Job&), Job& job) {
  if (setjmp(manager.jump) != 0) return false;
  body(job);
  return true;
}

struct DecodeJob {
  jpeg_decompress_struct* cinfo;
  const unsigned char* data;
  std::size_t size;
  int components;
  JpegCodec::Placement placement;
  long long maxWidth;
  long long maxHeight;
  bool ok;
};

void decodeBody(DecodeJob& job) {
  jpeg_decompress_struct* cinfo = job.cinfo;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = MAX_LIBJPEG_MEMORY;
  jpeg_mem_src(cinfo, job.data, static_cast<unsigned long>(job.size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return;
  const long long width = cinfo->image_width;
  const long long height = cinfo->image_height;
  if (width < 1 || height < 1 || width > job.maxWidth || height > job.maxHeight ||
      width * height * cinfo->num_components > JpegCodec::MAX_SAMPLES) {
    return;
  }
  cinfo->out_color_space = job.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != job.components) return;

  const JpegCodec::Placement& p = job.placement;
  const long long lineWidth = cinfo->output_width;
  const long long cut = std::min<long long>(lineWidth, static_cast<long long>(p.width) - p.x);
  const long long cutBytes = cut * job.components;
  JSAMPARRAY scratch =
      (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                  static_cast<JDIMENSION>(lineWidth * job.components), 1);
  bool complete = true;
  if (cut <= 0 || p.out == nullptr) {
    complete = false;  // nothing of this picture can be placed
  }
  while (complete && cinfo->output_scanline < cinfo->output_height) {
    const long long m = cinfo->output_scanline;
    const long long offset = static_cast<long long>(job.components) * ((p.y + m) * p.width + p.x);
    if (offset >= 0 && offset > p.outSize - cutBytes) {
      complete = false;  // this line and every later one lie beyond the buffer
      break;
    }
    const bool place = offset >= 0;
    JSAMPROW row = place && cut == lineWidth ? p.out + offset : scratch[0];
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) {
      complete = false;
      break;
    }
    if (place && row == scratch[0]) std::memcpy(p.out + offset, scratch[0], cutBytes);
  }
  if (complete) {
    jpeg_finish_decompress(cinfo);
  } else {
    jpeg_abort_decompress(cinfo);
  }
  job.ok = true;
}

// The encoder's destination: a byte vector that grows as the stream does.
struct GrowableDestination {
  jpeg_destination_mgr pub;
  std::vector<unsigned char>* bytes;
};

const std::size_t INITIAL_DESTINATION = 64 * 1024;

GrowableDestination* destinationOf(jpeg_compress_struct* cinfo) {
  return reinterpret_cast<GrowableDestination*>(cinfo->dest);
}

// Makes the vector at least `size` bytes long; false when memory runs out.
bool growTo(std::vector<unsigned char>& bytes, std::size_t size) {
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

struct EncodeJob {
  jpeg_compress_struct* cinfo;
  GrowableDestination* destination;
  const unsigned char* pixels;
  int width;
  int height;
  int components;
  int quality;
};

void encodeBody(EncodeJob& job) {
  jpeg_compress_struct* cinfo = job.cinfo;
  jpeg_create_compress(cinfo);
  job.destination->pub.init_destination = init_buffer;
  job.destination->pub.empty_output_buffer = empty_buffer;
  job.destination->pub.term_destination = term_buffer;
  cinfo->dest = &job.destination->pub;
  cinfo->image_width = static_cast<JDIMENSION>(job.width);
  cinfo->image_height = static_cast<JDIMENSION>(job.height);
  cinfo->input_components = job.components;
  cinfo->in_color_space = job.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job.quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(job.width) * job.components;
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(job.pixels + rowBytes * cinfo->next_scanline);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
}

// Fill bytes (FF) may stand before a stream's SOI marker: `data` and `size`
// move past them (libjpeg wants the SOI first).
void skipFillBytes(const unsigned char*& data, std::size_t& size) {
  while (size > 2 && data[0] == 0xFF && data[1] == 0xFF) {
    ++data;
    --size;
  }
}

// Decodes a stream of more than 8 bits a sample into the placement, each
// sample scaled to 8 bits.
bool decodeWideSamples(const unsigned char* data, std::size_t size, int precision,
                       int components, const JpegCodec::Placement& p, long long maxWidth,
                       long long maxHeight, int significantBits) {
  if (precision > 12) return false;  // no DCT coding has more bits (T.81)
  const int bits =
      significantBits >= 1 && significantBits < precision ? significantBits : precision;
  const vuziza_nitf::SampleScale scale(16, bits, false);
  const auto place = [&](long long m, const std::uint16_t* samples, long long lineWidth) {
    const long long cut = std::min<long long>(lineWidth, static_cast<long long>(p.width) - p.x);
    if (cut <= 0 || p.out == nullptr) return false;  // nothing can be placed
    const long long cutBytes = cut * components;
    const long long offset = static_cast<long long>(components) * ((p.y + m) * p.width + p.x);
    // This line and every later one lie beyond the buffer.
    if (offset >= 0 && offset > p.outSize - cutBytes) return false;
    if (offset >= 0) {
      for (long long k = 0; k < cutBytes; ++k) p.out[offset + k] = scale.value(samples[k]);
    }
    return true;
  };
  return vuziza_nitf::SequentialJpeg::decode(data, size, components, maxWidth, maxHeight,
                                             JpegCodec::MAX_SAMPLES, place, -p.y);
}

}  // namespace

void init_buffer(jpeg_compress_struct* cinfo) {
  GrowableDestination* destination = destinationOf(cinfo);
  std::vector<unsigned char>& bytes = *destination->bytes;
  if (bytes.size() < INITIAL_DESTINATION && !growTo(bytes, INITIAL_DESTINATION)) {
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  }
  destination->pub.next_output_byte = bytes.data();
  destination->pub.free_in_buffer = bytes.size();
}

boolean empty_buffer(jpeg_compress_struct* cinfo) {
  // The whole area is full: double it and hand out the new half.
  GrowableDestination* destination = destinationOf(cinfo);
  std::vector<unsigned char>& bytes = *destination->bytes;
  const std::size_t used = bytes.size();
  if (!growTo(bytes, used * 2)) {
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  }
  destination->pub.next_output_byte = bytes.data() + used;
  destination->pub.free_in_buffer = bytes.size() - used;
  return TRUE;
}

void term_buffer(jpeg_compress_struct* cinfo) {
  // The stream ends where the free part begins.
  GrowableDestination* destination = destinationOf(cinfo);
  std::vector<unsigned char>& bytes = *destination->bytes;
  bytes.resize(bytes.size() - destination->pub.free_in_buffer);
}

int JpegCodec::precision(const unsigned char* data, std::size_t size) {
  if (data == nullptr) return 0;
  skipFillBytes(data, size);
  return vuziza_nitf::SequentialJpeg::precision(data, size);
}

bool JpegCodec::decode(const unsigned char* data, std::size_t size, int components,
                       const Placement& placement, long long maxWidth, long long maxHeight,
                       int significantBits) {
  if (data == nullptr || size == 0 || (components != 1 && components != 3)) return false;
  skipFillBytes(data, size);
  std::vector<unsigned char> withTables;
  if (withDefaultTables(data, size, withTables)) {
    data = withTables.data();
    size = withTables.size();
  }
  const int precision = vuziza_nitf::SequentialJpeg::precision(data, size);
  if (precision > 8) {
    return decodeWideSamples(data, size, precision, components, placement, maxWidth, maxHeight,
                             significantBits);
  }
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager manager;
  installErrorManager(manager, reinterpret_cast<j_common_ptr>(&cinfo));
  DecodeJob job{&cinfo, data, size, components, placement, maxWidth, maxHeight, false};
  const bool completed = guarded(manager, decodeBody, job);
  jpeg_destroy_decompress(&cinfo);
  return completed && job.ok && !manager.cutShort;
}

bool JpegCodec::encode(const unsigned char* pixels, int width, int height, int components,
                       int quality, std::vector<unsigned char>& stream) {
  if (pixels == nullptr || width < 1 || height < 1 || (components != 1 && components != 3)) {
    return false;
  }
  stream.clear();
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager manager;
  installErrorManager(manager, reinterpret_cast<j_common_ptr>(&cinfo));
  GrowableDestination destination;
  std::memset(&destination, 0, sizeof destination);
  destination.bytes = &stream;
  EncodeJob job{&cinfo, &destination, pixels, width, height, components, quality};
  const bool completed = guarded(manager, encodeBody, job);
  jpeg_destroy_compress(&cinfo);
  return completed;
}
