#include "SequentialJpeg.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <vector>

#include "JpegPicture.h"

namespace vuziza_nitf {

namespace {

using Component = JpegComponent;
using Picture = JpegPicture;

// Marker codes (ITU-T T.81 table B.1).
const unsigned char MARKER = 0xFF;
const int SOF0 = 0xC0;  // baseline
const int SOF1 = 0xC1;  // extended sequential, Huffman
const int DHT = 0xC4;
const int JPG = 0xC8;
const int DAC = 0xCC;
const int RST0 = 0xD0;
const int RST7 = 0xD7;
const int SOI = 0xD8;
const int EOI = 0xD9;
const int SOS = 0xDA;
const int DQT = 0xDB;
const int DRI = 0xDD;
const int APP0 = 0xE0;
const int APP14 = 0xEE;
const int TEM = 0x01;

bool isStartOfFrame(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != DHT && marker != JPG && marker != DAC;
}

// Markers that stand alone (no length follows).
bool standsAlone(int marker) {
  return marker == SOI || marker == TEM || (marker >= RST0 && marker <= RST7);
}

// The next marker at or after data[at]: an FF byte followed by one that is
// neither 00 (a stuffed FF) nor FF (a fill byte). Its code, with `at` just
// after it; -1 when the data end first.
int nextMarker(const unsigned char* data, std::size_t size, std::size_t& at) {
  while (at + 1 < size) {
    if (data[at] == MARKER && data[at + 1] != 0 && data[at + 1] != MARKER) {
      at += 2;
      return data[at - 1];
    }
    ++at;
  }
  at = size;
  return -1;
}

// The marker segment at data[at] (its length field first): its contents
// (after the length field) and their size; `at` moves past it. False when
// the length is below 2 or runs past the data.
bool segmentAt(const unsigned char* data, std::size_t size, std::size_t& at,
               const unsigned char*& contents, std::size_t& length) {
  if (at + 2 > size) return false;
  const std::size_t declared = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
  if (declared < 2 || declared > size - at) return false;
  contents = data + at + 2;
  length = declared - 2;
  at += declared;
  return true;
}

unsigned bigEndian16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

// ---- Entropy-coded data ----

// The entropy-coded bytes of a scan as a stream of bits, stuffed zero bytes
// removed. At a marker, or where the data end, zero bits follow (as the IJG
// library supplies them).
class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t size, std::size_t at)
      : data_(data), size_(size), at_(at) {}

  // The next n (1 to 16) bits, not taken.
  unsigned peek(int n) {
    if (bits_ < n) fill();
    return static_cast<unsigned>(buffer_ >> (64 - n));
  }
  void skip(int n) {
    buffer_ <<= n;
    bits_ -= n;
  }
  unsigned take(int n) {
    const unsigned v = peek(n);
    skip(n);
    return v;
  }

  // Where the bytes not yet read begin (at a marker once one is reached).
  std::size_t position() const { return at_; }
  // True once zero bits were made up because the data ended (not at a
  // marker): the stream was cut short.
  bool ranOut() const { return ranOut_; }

  // Reads on from byte `at`, the bits held dropped (after a restart marker).
  void restartAt(std::size_t at) {
    at_ = at;
    buffer_ = 0;
    bits_ = 0;
    stopped_ = false;
  }

 private:
  void fill() {
    // Bytes that are neither FF nor past the end, the common case, first.
    while (bits_ <= 56 && !stopped_ && at_ < size_ && data_[at_] != MARKER) {
      buffer_ |= static_cast<std::uint64_t>(data_[at_++]) << (56 - bits_);
      bits_ += 8;
    }
    while (bits_ <= 56) {
      unsigned byte = 0;
      if (!stopped_) {
        if (at_ >= size_) {
          stopped_ = true;
          ranOut_ = true;
        } else if (data_[at_] != MARKER) {
          byte = data_[at_++];
        } else if (at_ + 1 < size_ && data_[at_ + 1] == 0) {
          byte = MARKER;
          at_ += 2;
        } else {
          stopped_ = true;  // a marker
        }
      }
      buffer_ |= static_cast<std::uint64_t>(byte) << (56 - bits_);
      bits_ += 8;
    }
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_;
  std::uint64_t buffer_ = 0;
  int bits_ = 0;
  bool stopped_ = false;
  bool ranOut_ = false;
};

// A Huffman table of a DHT segment (T.81 annex C), decoded through a
// look-up of the first FAST_BITS bits and, for longer codes, the largest
// code of each length (T.81 F.2.2.3).
class HuffmanTable {
 public:
  bool defined = false;

  // From the 16 counts of codes of each length and the symbols after them
  // (as many as the counts add up to, at most 256). False when the counts
  // give more codes of a length than that length can hold.
  bool build(const unsigned char* counts, const unsigned char* symbols) {
    fast_.fill(0);
    int code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
      const int n = counts[length - 1];
      offset_[length] = k - code;
      for (int i = 0; i < n; ++i, ++code, ++k) {
        if (code >= (1 << length)) return false;
        symbols_[static_cast<std::size_t>(k)] = symbols[k];
        if (length <= FAST_BITS) {
          const int shift = FAST_BITS - length;
          for (int f = code << shift; f < (code + 1) << shift; ++f) {
            fast_[static_cast<std::size_t>(f)] =
                static_cast<std::uint16_t>(length << 8 | symbols[k]);
          }
        }
      }
      maxCode_[length] = n > 0 ? code - 1 : -1;
      code <<= 1;
    }
    defined = true;
    return true;
  }

  // The next symbol, or -1 for bits that are no code of the table.
  int decode(BitReader& in) const {
    const std::uint16_t entry = fast_[in.peek(FAST_BITS)];
    if (entry != 0) {
      in.skip(entry >> 8);
      return entry & 0xFF;
    }
    const unsigned bits = in.peek(16);
    for (int length = FAST_BITS + 1; length <= 16; ++length) {
      const int code = static_cast<int>(bits >> (16 - length));
      if (code <= maxCode_[length]) {
        in.skip(length);
        return symbols_[static_cast<std::size_t>(code + offset_[length])];
      }
    }
    return -1;
  }

 private:
  static constexpr int FAST_BITS = 9;
  // Code length << 8 | symbol for each FAST_BITS-bit prefix; 0 when the
  // code is longer.
  std::array<std::uint16_t, 1 << FAST_BITS> fast_{};
  int maxCode_[17] = {};
  int offset_[17] = {};
  std::array<unsigned char, 256> symbols_{};
};

// The value of an n-bit magnitude category (T.81 F.2.2.1, EXTEND).
int extend(unsigned v, int n) {
  return v < (1u << (n - 1)) ? static_cast<int>(v) - (1 << n) + 1 : static_cast<int>(v);
}

// A DC predictor, kept to 16 bits as the IJG library keeps coefficients.
int wrap16(long v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

// ---- The decoder ----

const int MAX_TABLES = 4;
// Blocks of one MCU of an interleaved scan (T.81 B.2.3).
const int MAX_BLOCKS_IN_MCU = 10;

class Decoder {
 public:
  Decoder(const unsigned char* data, std::size_t size, int components, long long maxWidth,
          long long maxHeight, long long maxSamples, const SequentialJpeg::LineSink& sink,
          long long firstLine)
      : data_(data),
        size_(size),
        maxWidth_(maxWidth),
        maxHeight_(maxHeight),
        maxSamples_(maxSamples),
        firstLine_(firstLine),
        picture_(components, sink) {}

  bool run();

 private:
  bool readFrame(const unsigned char* s, std::size_t length);
  bool readHuffmanTables(const unsigned char* s, std::size_t length);
  bool readQuantisationTables(const unsigned char* s, std::size_t length);
  bool readScan(const unsigned char* s, std::size_t length);
  void noteColourMarker(int marker, const unsigned char* s, std::size_t length);
  bool decodeScan(const std::vector<int>& scan);
  bool decodeNonInterleaved(BitReader& in, Component& c);
  bool decodeInterleaved(BitReader& in, const std::vector<int>& scan);
  bool restart(BitReader& in);
  bool decodeBlock(BitReader& in, Component& c, long long column, long long row);
  // A row of MCUs (a group of rows of blocks) is complete.
  void groupDecoded(long long group);
  // Hands over the last group decoded (of a picture not kept whole).
  void emitLastGroup();
  bool finish();

  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  long long maxWidth_;
  long long maxHeight_;
  long long maxSamples_;
  long long firstLine_;
  Picture picture_;
  bool haveFrame_ = false;
  HuffmanTable dcTables_[MAX_TABLES];
  HuffmanTable acTables_[MAX_TABLES];
  std::uint16_t quantisation_[MAX_TABLES][64] = {};
  bool quantisationDefined_[MAX_TABLES] = {};
  long long restartInterval_ = 0;
  long long mcusDone_ = 0;
  // Whether the picture is kept whole (a stream of several scans) or a few
  // rows of MCUs at a time (one scan of every component).
  bool buffered_ = false;
  bool planesMade_ = false;
  long long lastGroup_ = -1;
  std::int32_t coefficients_[64] = {};
};

bool Decoder::run() {
  if (size_ < 4 || data_[0] != MARKER || data_[1] != SOI) return false;
  at_ = 2;
  for (;;) {
    const int marker = nextMarker(data_, size_, at_);
    if (marker < 0) return false;  // cut short before EOI
    if (marker == EOI) return finish();
    if (standsAlone(marker)) continue;
    const unsigned char* s = nullptr;
    std::size_t length = 0;
    if (!segmentAt(data_, size_, at_, s, length)) return false;
    bool ok = true;
    if (marker == SOF0 || marker == SOF1) {
      ok = readFrame(s, length);
    } else if (isStartOfFrame(marker)) {
      return false;  // progressive, lossless or arithmetic coding
    } else if (marker == DHT) {
      ok = readHuffmanTables(s, length);
    } else if (marker == DQT) {
      ok = readQuantisationTables(s, length);
    } else if (marker == DRI) {
      ok = length >= 2;
      if (ok) restartInterval_ = bigEndian16(s);
    } else if (marker == SOS) {
      ok = readScan(s, length);
      if (picture_.stopped) return true;
    } else {
      noteColourMarker(marker, s, length);
    }
    if (!ok) return false;
  }
}

// The frame header (T.81 B.2.2): one frame, 8- or 12-bit samples, one or
// three components sampled in whole ratios.
bool Decoder::readFrame(const unsigned char* s, std::size_t length) {
  if (haveFrame_ || length < 6) return false;
  haveFrame_ = true;
  picture_.precision = s[0];
  picture_.height = bigEndian16(s + 1);
  picture_.width = bigEndian16(s + 3);
  const std::size_t count = s[5];
  if ((picture_.precision != 8 && picture_.precision != 12) || picture_.height < 1 ||
      picture_.width < 1 || picture_.width > maxWidth_ || picture_.height > maxHeight_ ||
      (count != 1 && count != 3) || length < 6 + 3 * count ||
      picture_.width * picture_.height * static_cast<long long>(count) > maxSamples_) {
    return false;
  }
  for (std::size_t k = 0; k < count; ++k) {
    Component c;
    c.id = s[6 + 3 * k];
    c.h = s[7 + 3 * k] >> 4;
    c.v = s[7 + 3 * k] & 15;
    c.quantisationTable = s[8 + 3 * k];
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantisationTable >= MAX_TABLES) return false;
    for (const Component& other : picture_.components) {
      if (other.id == c.id) return false;
    }
    picture_.components.push_back(c);
  }
  if (!picture_.layOut()) return false;
  picture_.firstGroup = firstLine_ / (8LL * picture_.vMax);
  return true;
}

bool Decoder::readHuffmanTables(const unsigned char* s, std::size_t length) {
  for (std::size_t at = 0; at < length;) {
    if (length - at < 17) return false;
    const int tableClass = s[at] >> 4;
    const int number = s[at] & 15;
    if (tableClass > 1 || number >= MAX_TABLES) return false;
    const unsigned char* counts = s + at + 1;
    std::size_t symbols = 0;
    for (int k = 0; k < 16; ++k) symbols += counts[k];
    if (symbols > 256 || length - at - 17 < symbols) return false;
    HuffmanTable& table = tableClass == 0 ? dcTables_[number] : acTables_[number];
    if (!table.build(counts, s + at + 17)) return false;
    at += 17 + symbols;
  }
  return true;
}

bool Decoder::readQuantisationTables(const unsigned char* s, std::size_t length) {
  for (std::size_t at = 0; at < length;) {
    const int wide = s[at] >> 4;  // 16-bit entries
    const int number = s[at] & 15;
    const std::size_t bytes = wide != 0 ? 128 : 64;
    if (wide > 1 || number >= MAX_TABLES || length - at - 1 < bytes) return false;
    const unsigned char* q = s + at + 1;
    for (int k = 0; k < 64; ++k) {
      quantisation_[number][SequentialJpeg::ZIGZAG_TO_NATURAL[k]] =
          static_cast<std::uint16_t>(wide != 0 ? bigEndian16(q + 2 * k) : q[k]);
    }
    quantisationDefined_[number] = true;
    at += 1 + bytes;
  }
  return true;
}

// JFIF (APP0) and Adobe (APP14) markers say how three components are coded.
void Decoder::noteColourMarker(int marker, const unsigned char* s, std::size_t length) {
  if (marker == APP0 && length >= 5 && std::equal(s, s + 5, "JFIF")) picture_.sawJfif = true;
  if (marker == APP14 && length >= 12 && std::equal(s, s + 5, "Adobe")) {
    picture_.sawAdobe = true;
    picture_.adobeTransform = s[11];
  }
}

// The scan header (T.81 B.2.3), then the scan's entropy-coded data.
bool Decoder::readScan(const unsigned char* s, std::size_t length) {
  if (!haveFrame_ || length < 1) return false;
  const std::size_t count = s[0];
  if (count < 1 || count > picture_.components.size() || length < 1 + 2 * count + 3) return false;
  std::vector<int> scan;
  int blocksInMcu = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const int id = s[1 + 2 * k];
    const int dc = s[2 + 2 * k] >> 4;
    const int ac = s[2 + 2 * k] & 15;
    int index = -1;
    for (std::size_t c = 0; c < picture_.components.size(); ++c) {
      if (picture_.components[c].id == id) index = static_cast<int>(c);
    }
    if (index < 0 || std::find(scan.begin(), scan.end(), index) != scan.end()) return false;
    Component& c = picture_.components[static_cast<std::size_t>(index)];
    if (c.scanned || dc >= MAX_TABLES || ac >= MAX_TABLES || !dcTables_[dc].defined ||
        !acTables_[ac].defined || !quantisationDefined_[c.quantisationTable]) {
      return false;
    }
    c.dcTable = dc;
    c.acTable = ac;
    blocksInMcu += c.h * c.v;
    scan.push_back(index);
  }
  if (count > 1 && blocksInMcu > MAX_BLOCKS_IN_MCU) return false;
  if (!planesMade_) {
    buffered_ = count != picture_.components.size();
    if (!picture_.makePlanes(buffered_, SequentialJpeg::MAX_BUFFERED)) return false;
    planesMade_ = true;
  }
  return decodeScan(scan);
}

bool Decoder::decodeScan(const std::vector<int>& scan) {
  for (int index : scan) picture_.components[static_cast<std::size_t>(index)].predictor = 0;
  mcusDone_ = 0;
  lastGroup_ = -1;
  BitReader in(data_, size_, at_);
  const bool ok = scan.size() == 1 ? decodeNonInterleaved(
                                         in, picture_.components[static_cast<std::size_t>(scan[0])])
                                   : decodeInterleaved(in, scan);
  at_ = in.position();
  for (int index : scan) picture_.components[static_cast<std::size_t>(index)].scanned = true;
  emitLastGroup();
  return ok && !in.ranOut();
}

// A scan of one component: its blocks row by row (T.81 A.2.2), the
// picture's rows of MCUs complete every v rows of blocks.
bool Decoder::decodeNonInterleaved(BitReader& in, Component& c) {
  const long long across = (c.width + 7) / 8;
  const long long down = (c.height + 7) / 8;
  for (long long row = 0; row < down; ++row) {
    for (long long column = 0; column < across; ++column) {
      if (!restart(in) || !decodeBlock(in, c, column, row)) return false;
    }
    if ((row + 1) % c.v == 0 || row + 1 == down) groupDecoded(row / c.v);
    if (in.ranOut() || picture_.stopped) return true;
  }
  return true;
}

// A scan of several components: MCUs of h x v blocks of each (T.81 A.2.3).
bool Decoder::decodeInterleaved(BitReader& in, const std::vector<int>& scan) {
  for (long long mcuRow = 0; mcuRow < picture_.mcusDown; ++mcuRow) {
    for (long long mcuColumn = 0; mcuColumn < picture_.mcusAcross; ++mcuColumn) {
      if (!restart(in)) return false;
      for (int index : scan) {
        Component& c = picture_.components[static_cast<std::size_t>(index)];
        for (int y = 0; y < c.v; ++y) {
          for (int x = 0; x < c.h; ++x) {
            if (!decodeBlock(in, c, mcuColumn * c.h + x, mcuRow * c.v + y)) return false;
          }
        }
      }
    }
    groupDecoded(mcuRow);
    if (in.ranOut() || picture_.stopped) return true;
  }
  return true;
}

// Before each MCU: at the end of a restart interval, the RSTn marker, the
// predictors set back to 0 (T.81 E.2.4). False when another marker stands
// there.
bool Decoder::restart(BitReader& in) {
  const bool due = restartInterval_ > 0 && mcusDone_ > 0 && mcusDone_ % restartInterval_ == 0;
  ++mcusDone_;
  if (!due) return true;
  std::size_t at = in.position();
  const int marker = nextMarker(data_, size_, at);
  if (marker < RST0 || marker > RST7) return false;
  in.restartAt(at);
  for (Component& c : picture_.components) c.predictor = 0;
  return true;
}

// One block's coefficients (T.81 F.2.2), dequantised and transformed into
// the component's plane at block (column, row).
bool Decoder::decodeBlock(BitReader& in, Component& c, long long column, long long row) {
  std::fill(std::begin(coefficients_), std::end(coefficients_), 0);
  const int category = dcTables_[c.dcTable].decode(in);
  if (category < 0 || category > 15) return false;
  const int difference = category != 0 ? extend(in.take(category), category) : 0;
  c.predictor = wrap16(static_cast<long>(c.predictor) + difference);
  coefficients_[0] = c.predictor;
  const HuffmanTable& ac = acTables_[c.acTable];
  bool acCoded = false;
  for (int k = 1; k < 64;) {
    const int symbol = ac.decode(in);
    if (symbol < 0) return false;
    const int run = symbol >> 4;
    const int bits = symbol & 15;
    if (bits == 0) {
      if (run != 15) break;  // end of block
      k += 16;
      continue;
    }
    k += run;
    if (k > 63) return false;
    coefficients_[SequentialJpeg::ZIGZAG_TO_NATURAL[k]] = extend(in.take(bits), bits);
    acCoded = true;
    ++k;
  }
  picture_.placeBlock(c, column, row, coefficients_, quantisation_[c.quantisationTable], acCoded);
  return true;
}

void Decoder::groupDecoded(long long group) {
  lastGroup_ = group;
  if (!buffered_ && group >= 1 && !picture_.stopped) picture_.emitGroup(group - 1);
}

void Decoder::emitLastGroup() {
  if (!buffered_ && lastGroup_ >= 0 && !picture_.stopped) picture_.emitGroup(lastGroup_);
}

// At EOI: a picture kept whole is handed over once every component has had
// its scan.
bool Decoder::finish() {
  if (!haveFrame_ || !planesMade_) return false;
  bool complete = true;
  for (const Component& c : picture_.components) complete = complete && c.scanned;
  if (buffered_) {
    for (long long g = 0; g < picture_.groups() && !picture_.stopped; ++g) picture_.emitGroup(g);
  }
  return complete;
}

}  // namespace

int SequentialJpeg::precision(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size < 4 || data[0] != MARKER || data[1] != SOI) return 0;
  std::size_t at = 2;
  for (;;) {
    const int marker = nextMarker(data, size, at);
    if (marker < 0 || marker == SOS || marker == EOI) return 0;
    if (standsAlone(marker)) continue;
    const unsigned char* s = nullptr;
    std::size_t length = 0;
    if (!segmentAt(data, size, at, s, length)) return 0;
    if (isStartOfFrame(marker)) return length >= 1 ? s[0] : 0;
  }
}

bool SequentialJpeg::decode(const unsigned char* data, std::size_t size, int components,
                            long long maxWidth, long long maxHeight, long long maxSamples,
                            const LineSink& sink, long long firstLine) {
  if (data == nullptr || (components != 1 && components != 3)) return false;
  try {
    Decoder decoder(data, size, components, maxWidth, maxHeight, maxSamples, sink,
                    std::max(0LL, firstLine));
    return decoder.run();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace vuziza_nitf
