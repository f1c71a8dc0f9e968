// One-pass decoding of elevation payloads against inflating with
// DecompressDES then decoding, the memory bound, 64-bit row sums and
// DecompressDES on large streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <memory>
#include <random>
#include <string>

#include <cstring>
#include "io/DataReader.h"
#include "product/ElevationSegmentData.h"
#include "product/GzipPieces.h"
#include "product/TAVReader.h"
#include "productkit/ElevationPayload.h"
#include "productkit/SyntheticProduct.h"
#include "support/NitfBuilder.h"
#include "support/ProductFixtures.h"
#include "support/TestPaths.h"

#include "tre/ICHIPB.h"
#include "tre/RPC00B.h"

namespace {

using Status = ElevationSegmentData::PayloadStatus;

// Builds `count` posts whose row and column only grow, each by a step from 0 to maxStep - 1, so
// zero steps give repeated positions; a fixed seed makes every call with that seed return the same
// list. maxStep must be positive, because it is used as a divisor.
std::vector<productkit::Post> randomPosts(int count, unsigned seed, int maxStep) {
  std::mt19937 random(seed);
  std::vector<productkit::Post> posts;
  int row = 0, column = 0;
  for (int i = 0; i < count; ++i) {
    row += static_cast<int>(random() % static_cast<unsigned>(maxStep));
    column += static_cast<int>(random() % static_cast<unsigned>(maxStep));
    // A braced list evaluates its initialisers left to right, so the three draws (below 60000,
    // then two below 4096) come off the generator in the same order on every compiler.
    posts.push_back({row, column, static_cast<int>(random() % 60000),
                     static_cast<int>(random() % 4096), static_cast<int>(random() % 4096)});
  }
  return posts;
}

// The segment the trial-buffer path gives: DecompressDES (unless "NC"), then
// the decoding constructor; false when the inflation fails.
bool decodeWithTrialBuffers(const std::string& desshf, const std::string& payload,
                            ElevationSegmentData& out) {
  // Only an 81-character DESSHF with "NC" at offsets 53-54 skips inflation. The form 1 text
  // "length != 81" is 12 characters long, so form 1 payloads always go through DecompressDES.
  if (desshf.size() == 81 && desshf.compare(53, 2, "NC") == 0) {
    out = ElevationSegmentData(desshf, payload.data(), static_cast<int>(payload.size()));
    return true;
  }
  char* inflated = nullptr;
  // The owner takes the buffer before the length is checked, so a buffer handed back by a failed
  // inflation is released as well.
  const int length = DecompressDES(payload.data(), static_cast<int>(payload.size()), inflated);
  std::unique_ptr<char[]> owner(inflated);
  if (length < 0) return false;
  // The inflated bytes stay alive until the function returns, which is after the constructor has
  // read `length` of them.
  out = ElevationSegmentData(desshf, inflated, length);
  return true;
}

// Compares every header value and then the posts field by field. It stops at the first differing
// post, so a shifted list gives one failure rather than thousands. A size mismatch is an ASSERT,
// which returns from this helper only.
void expectSameSegments(const ElevationSegmentData& a, const ElevationSegmentData& b,
                        const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.dataSource, b.dataSource);
  EXPECT_EQ(a.dtedLevel, b.dtedLevel);
  EXPECT_EQ(a.baseElevation, b.baseElevation);
  EXPECT_EQ(a.units, b.units);
  EXPECT_EQ(a.postCount, b.postCount);
  EXPECT_EQ(a.columnMask, b.columnMask);
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) {
    const ElevationPoint &p = a.points[i], &q = b.points[i];
    if (p.row != q.row || p.column != q.column || p.elevation != q.elevation ||
        p.accuracy != q.accuracy || p.verticalAccuracy != q.verticalAccuracy) {
      ADD_FAILURE() << "post " << i << " differs";
      return;
    }
  }
}

// Decodes with both paths and expects the same outcome.
void expectBothPathsAgree(const std::string& desshf, const std::string& payload,
                          const std::string& what) {
  ElevationSegmentData old, streamed;
  const bool oldOk = decodeWithTrialBuffers(desshf, payload, old);
  // LLONG_MAX as the post bound means the bound never decides the outcome here. Only agreement
  // with the trial-buffer path is tested.
  const Status status = ElevationSegmentData::decodePayload(
      desshf, payload.data(), static_cast<int>(payload.size()), LLONG_MAX, streamed);
  // DECODED is the only status counted as success. On any other status, the streamed segment must
  // hold no posts.
  ASSERT_EQ(status == Status::DECODED, oldOk) << what;
  if (oldOk)
    expectSameSegments(streamed, old, what);
  else
    EXPECT_TRUE(streamed.points.empty()) << what;
}

// Each case checks only that both paths give the same outcome and posts, not which outcome it is.
// Partial records, trailing bytes, stored blocks and truncation cover the edges of the piecewise
// decoding.
TEST(ElevationStreaming, SamePostsAsTheTrialBufferPath) {
  // 30,000 records inflate to 270 kB or 240 kB: records straddle the 64 KiB
  // pieces the stream is decoded in.
  const auto posts = randomPosts(30000, 3, 40);
  const std::string form2 = productkit::form2Records(posts);
  const std::string form1 = productkit::form1Payload(2, 1, -12, randomPosts(30000, 4, 8));
  const std::string gz = testsupport::form2Desshf("GZ"), nc = testsupport::form2Desshf("NC");
  // A DESSHF whose length is not 81, used with every form 1 payload below.
  const std::string form1Text = "length != 81";
  struct Case {
    const char* what;
    std::string desshf, payload;
  } cases[] = {
      {"form 2 gzip", gz, testsupport::gzipCompress(form2, 6)},
      {"form 2 gzip, stored blocks", gz, testsupport::gzipCompress(form2, 0)},
      {"form 2 NC", nc, form2},
      {"form 2 NC with a partial record", nc, form2 + "abcd"},
      {"form 2 gzip with a partial record", gz, testsupport::gzipCompress(form2 + "abcdefgh")},
      {"form 2 gzip followed by other bytes", gz, testsupport::gzipCompress(form2) + "trailing"},
      {"form 1 gzip", form1Text, testsupport::gzipCompress(form1, 6)},
      {"form 1 gzip with a partial record", form1Text, testsupport::gzipCompress(form1 + "xyz")},
      {"form 1 header only", form1Text, testsupport::gzipCompress(form1.substr(0, 7))},
      {"form 1 shorter than its header", form1Text, testsupport::gzipCompress("abc")},
      {"empty stream", gz, testsupport::gzipCompress("")},
      {"cut short", gz, testsupport::gzipCompress(form2).substr(0, 5000)},
      {"not gzip", gz, form2.substr(0, 3000)},
      {"no bytes", gz, ""},
      {"form 1 not gzip", form1Text, "garbage bytes"},
  };
  for (const Case& c : cases) expectBothPathsAgree(c.desshf, c.payload, c.what);
}

// A gzip member around the deflate data of `plain`: header flags and the
// fields after the fixed header as given, the trailer changed by `damage`
// (its CRC-32 in bytes 0-3, its length in bytes 4-7).
std::string gzipMember(const std::string& plain, int method, int flags, const std::string& fields,
                       int damagedTrailerByte = -1) {
  // Strips the 10-byte header and 8-byte trailer that gzipCompress writes and rebuilds the header.
  // It uses the given method and flags, a zero modification time, extra flags 0 and OS byte 3,
  // followed by `fields`, so the optional fields must match the flags. For example,
  // damagedTrailerByte 0 flips the lowest bit of the CRC-32, and 5 flips one in the second byte of
  // the length.
  const std::string packed = testsupport::gzipCompress(plain);
  std::string member = std::string("\x1f\x8b", 2) + static_cast<char>(method) +
                       static_cast<char>(flags) + std::string("\0\0\0\0\0\x03", 6) + fields;
  std::string trailer = packed.substr(packed.size() - 8);
  if (damagedTrailerByte >= 0) trailer[static_cast<size_t>(damagedTrailerByte)] ^= 1;
  return member + packed.substr(10, packed.size() - 18) + trailer;
}

// The two bytes of a header CRC for a header of `flags` and `fields`.
std::string headerCrc(int flags, const std::string& fields, int change = 0) {
  // A gzip header CRC is the low 16 bits of the CRC-32 of every header byte before it, written low
  // byte first. The method is fixed at 8 (deflate) here. `change` 1 flips bit 0 of the first byte,
  // giving a wrong CRC.
  const std::string header = std::string("\x1f\x8b\x08", 3) + static_cast<char>(flags) +
                             std::string("\0\0\0\0\0\x03", 6) + fields;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data()),
                          static_cast<uInt>(header.size())) ^ static_cast<uLong>(change);
  return {static_cast<char>(crc & 0xFF), static_cast<char>((crc >> 8) & 0xFF)};
}

TEST(ElevationStreaming, GzipHeadersAndTrailersAcceptedAsZlibAcceptsThem) {
  // The one-pass decoder reads the gzip wrapper itself: every header field
  // and check is taken or refused exactly as zlib's gzip decoding does.
  const std::string plain = productkit::form2Records(randomPosts(5000, 9, 30));
  const std::string gz = testsupport::form2Desshf("GZ");
  // The explicit length keeps the terminating zero, which ends the name field in the header.
  const std::string named = std::string("name\0", 5);
  struct Case {
    const char* what;
    std::string payload;
  } cases[] = {
      {"plain header", gzipMember(plain, 8, 0, "")},
      {"extra field", gzipMember(plain, 8, 0x04, std::string("\x05\x00" "abcde", 7))},
      {"extra field past the end", gzipMember("", 8, 0x04, std::string("\xff\x7f", 2))},
      {"name and comment", gzipMember(plain, 8, 0x18, named + std::string("note\0", 5))},
      {"name not ended", std::string("\x1f\x8b\x08\x08\0\0\0\0\0\x03name", 14)},
      {"text flag", gzipMember(plain, 8, 0x01, "")},
      {"header CRC", gzipMember(plain, 8, 0x0A, named + headerCrc(0x0A, named))},
      {"wrong header CRC", gzipMember(plain, 8, 0x0A, named + headerCrc(0x0A, named, 1))},
      {"reserved flag", gzipMember(plain, 8, 0x20, "")},
      {"other method", gzipMember(plain, 7, 0, "")},
      {"wrong CRC-32", gzipMember(plain, 8, 0, "", 0)},
      {"wrong length", gzipMember(plain, 8, 0, "", 5)},
      {"trailer cut short", gzipMember(plain, 8, 0, "").substr(0, 10)},
      {"zlib wrapper", [&plain] {
         // compressBound gives the largest possible output, and compress2 lowers `size` to the
         // bytes written. The result has a zlib header, not a gzip one.
         std::string out(compressBound(static_cast<uLong>(plain.size())), '\0');
         uLongf size = static_cast<uLongf>(out.size());
         compress2(reinterpret_cast<Bytef*>(&out[0]), &size,
                   reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()),
                   6);
         return out.substr(0, size);
       }()},
  };
  for (const Case& c : cases) expectBothPathsAgree(gz, c.payload, c.what);
  // The accepted ones do decode.
  ElevationSegmentData s;
  // The same member with a name and a correct header CRC must give every one of the 5000 posts,
  // not merely agree with the other path.
  const std::string withFields = gzipMember(plain, 8, 0x0A, named + headerCrc(0x0A, named));
  EXPECT_EQ(ElevationSegmentData::decodePayload(gz, withFields.data(),
                                                static_cast<int>(withFields.size()), LLONG_MAX, s),
            Status::DECODED);
  EXPECT_EQ(s.points.size(), 5000u);
}

// Compares gzipCrc32 with zlib's crc32 for lengths 0 to 699 at offsets cycling through 0-22, so
// the start addresses vary in alignment. Every third length starts from CRC 0; the others continue
// from a random CRC. For example, length 46 reads from offset 0 with a random start, because 46 %
// 3 is 1.
TEST(GzipCrc32, EqualsZlibAtEveryLengthAndAlignment) {
  std::string bytes(300000, '\0');
  std::mt19937 random(5);
  for (char& c : bytes) c = static_cast<char>(random());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t length = 0; length < 700; ++length) {
    const size_t offset = length % 23;
    const uint32_t start = length % 3 == 0 ? 0 : static_cast<uint32_t>(random());
    ASSERT_EQ(gzipCrc32(start, p + offset, length),
              crc32(start, p + offset, static_cast<uInt>(length)))
        << length;
  }
  // 299,999 bytes from an odd address exercise long runs starting unaligned.
  EXPECT_EQ(gzipCrc32(0, p + 1, bytes.size() - 1), crc32(0, p + 1, static_cast<uInt>(bytes.size() - 1)));
}

TEST(ElevationStreaming, EveryRecordBitLandsWhereTheRecordDecoderPutsIt) {
  // Records of random bytes (every field, every bit pattern), decoded by
  // the streaming decoder and, one record at a time, by ElevationPoint's
  // record constructor with the running row and column sums.
  std::mt19937 random(17);
  // 20,000 records of random bytes: 180,000 bytes for form 2's 9-byte records, and the first
  // 160,000 for form 1's 8-byte records.
  std::string bytes(20000 * 9, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  productkit::Form2Header header;
  header.baseElevation = -250;
  header.compression = "GZ";
  const std::string form2Text = productkit::form2Subheader(header);
  const std::string form1Header = productkit::form1Payload(1, 2, -12, {});
  // A form 1 payload with no posts is just its 7-byte header. Prefixing it to the random bytes
  // gives a complete form 1 stream.
  ASSERT_EQ(form1Header.size(), 7u);
  struct Case {
    const char* what;
    std::string desshf, plain;
    int recordSize, base, mask;
  } cases[] = {
      {"form 2", form2Text, bytes, 9, -250, 0xFFFF},
      {"form 1", "length != 81", form1Header + bytes.substr(0, 20000 * 8), 8, -12, 0xFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ElevationSegmentData s;
    const std::string payload = testsupport::gzipCompress(c.plain);
    ASSERT_EQ(ElevationSegmentData::decodePayload(c.desshf, payload.data(),
                                                  static_cast<int>(payload.size()), LLONG_MAX, s),
              Status::DECODED);
    ASSERT_EQ(s.points.size(), 20000u);
    // Form 1 records begin after the 7-byte header; form 2 records begin at byte 0.
    const char* record = c.plain.data() + (c.recordSize == 8 ? 7 : 0);
    long long row = 0;
    int column = 0;
    for (size_t i = 0; i < s.points.size(); ++i, record += c.recordSize) {
      // The record constructor's row and column are steps. Rows add up without wrapping, while
      // columns wrap at the mask. For example, a form 2 column at 0xFFF0 plus a step of 0x20
      // becomes 0x0010.
      const ElevationPoint expected(record, c.base, c.recordSize);
      row += expected.row;
      column = (column + expected.column) & c.mask;
      const ElevationPoint& p = s.points[i];
      ASSERT_TRUE(p.row == row && p.column == column && p.elevation == expected.elevation &&
                  p.accuracy == expected.accuracy &&
                  p.verticalAccuracy == expected.verticalAccuracy)
          << "post " << i;
    }
  }
}

// Each elevation payload the scanner hands over is in a buffer this test frees with delete[], as
// it does the RPC00B and ICHIPB objects the scan allocated.
TEST(ElevationStreaming, SamePostsOnTheSampleAndTheProductKit) {
  // The shipped sample product, through the scanner.
  std::unique_ptr<DataReader> reader(
      DataReader::getDataReaderForFile(testsupport::sourcePath("data/sample/sample-product.ntf")));
  ASSERT_NE(reader, nullptr);
  TAVReader::NITFStat stat;
  TAVReader::parse(reader.get(), stat);
  ASSERT_FALSE(stat.elevations.empty());
  for (TAVReader::TAVElevation& e : stat.elevations) {
    expectBothPathsAgree(e.desshf, std::string(e.data, static_cast<size_t>(e.length)), "sample");
    delete[] e.data;
  }
  delete stat.rpc00b;
  delete stat.ichipb;

  for (bool form1 : {false, true}) {
    productkit::ProductOptions options;
    options.form1 = form1;
    options.postSpacing = 5;
    const productkit::Product product = productkit::makeProduct(options);
    // Kit form 1 payloads are paired with a non-81-character DESSHF, as in the other form 1 cases.
    const std::string desshf = form1 ? "length != 81" : product.elevation.desshf;
    expectBothPathsAgree(desshf, product.elevation.payload, form1 ? "kit form 1" : "kit form 2");
  }
}

TEST(ElevationStreaming, PostsBeyondTheBoundLeaveNothing) {
  const std::string payload =
      testsupport::gzipCompress(productkit::form2Records(randomPosts(1000, 5, 9)));
  ElevationSegmentData s;
  // The lambda reuses `s`, so the second call shows that OVER_BOUND also empties posts left by an
  // earlier decoding.
  const auto decode = [&](long long maxPosts) {
    return ElevationSegmentData::decodePayload(testsupport::form2Desshf(), payload.data(),
                                               static_cast<int>(payload.size()), maxPosts, s);
  };
  EXPECT_EQ(decode(1000), Status::DECODED);
  EXPECT_EQ(s.points.size(), 1000u);
  // The bound is checked against the number of posts decoded: 1000 posts pass a bound of 1000 and
  // fail one of 999.
  EXPECT_EQ(decode(999), Status::OVER_BOUND);
  EXPECT_TRUE(s.points.empty());
  EXPECT_EQ(s.searchRadius, 50);  // the DESSHF values are kept
  EXPECT_EQ(s.desshf, testsupport::form2Desshf());

  // The bound itself: a fixed allowance plus a multiple of the stored bytes.
  EXPECT_EQ(maxHeldPosts(0), POST_MEMORY_ALLOWANCE / 32);
  // 1000 stored bytes add 512,000 bytes of allowance, which is 16,000 posts at 32 bytes each.
  EXPECT_EQ(maxHeldPosts(1000), (POST_MEMORY_ALLOWANCE + 512 * 1000) / 32);
  EXPECT_EQ(sizeof(ElevationPoint), 32u);
}

TEST(ElevationStreaming, RowsPastIntMaxEndTheSegment) {
  // 32,768 row steps of 65535 reach 2,147,450,880; the next one would pass
  // INT_MAX and ends the decoding (the column keeps moving before that).
  std::string records;
  // Each record moves the row by 65535 and the column by 1. 32,768 of them reach row
  // 2,147,450,880; the 32,769th would give 2,147,516,415, past INT_MAX's 2,147,483,647. The two
  // extra records check that decoding ends there rather than wrapping.
  for (int i = 0; i < 32770; ++i) records += std::string("\xFF\xFF\x00\x01\x00\x05\x00\x00\x00", 9);
  const std::string desshf = testsupport::form2Desshf("NC");
  const ElevationSegmentData direct(desshf, records.data(), static_cast<int>(records.size()));
  ElevationSegmentData streamed;
  // The two calls to gzipCompress must return identical bytes. Each temporary lives until the end
  // of the full expression, so the data pointer stays valid throughout the call.
  ASSERT_EQ(ElevationSegmentData::decodePayload(
                testsupport::form2Desshf(), testsupport::gzipCompress(records).data(),
                static_cast<int>(testsupport::gzipCompress(records).size()), LLONG_MAX, streamed),
            Status::DECODED);
  for (const ElevationSegmentData* s :
       {&direct, static_cast<const ElevationSegmentData*>(&streamed)}) {
    ASSERT_EQ(s->points.size(), 32768u);
    EXPECT_EQ(s->points.back().row, 32768 * 65535);
    EXPECT_EQ(s->points.back().column, 32768);
    for (size_t i = 1; i < s->points.size(); ++i)
      ASSERT_GT(s->points[i].row, s->points[i - 1].row) << i;
  }
  // A bound that the overflowing record would pass does not matter: the
  // decoding ends there anyway.
  ElevationSegmentData bounded;
  // Raw records with the "NC" DESSHF take decodePayload's uncompressed path. A bound of exactly
  // 32768 still gives DECODED.
  EXPECT_EQ(ElevationSegmentData::decodePayload(desshf, records.data(),
                                                static_cast<int>(records.size()), 32768, bounded),
            Status::DECODED);
  EXPECT_EQ(bounded.points.size(), 32768u);
}

// 6 MiB of random bytes plus 90 MiB of zeros is 100,663,296 bytes, which fits in the int length.
// Level 1 keeps the random part near its own size.
TEST(DecompressDES, LargeStreamsWithinTheCeilingInflate) {
  // 6 MB that do not compress, then 90 MB of zeros: a stream of about 6 MB
  // inflating to more than ten times its size.
  std::string plain(6u << 20, '\0');
  std::mt19937 random(11);
  for (char& c : plain) c = static_cast<char>(random());
  plain.append(90u << 20, '\0');
  const std::string packed = testsupport::gzipCompress(plain, 1);
  ASSERT_GT(packed.size(), 6u << 20);
  char* out = nullptr;
  const int length = DecompressDES(packed.data(), static_cast<int>(packed.size()), out);
  std::unique_ptr<char[]> owner(out);
  ASSERT_EQ(length, static_cast<int>(plain.size()));
  // Compares every inflated byte, not just the length, across the whole 96 MiB.
  EXPECT_EQ(std::memcmp(out, plain.data(), plain.size()), 0);
}

TEST(ElevationStreaming, HostileZeroPayloadPassesTheBound) {
  // 213 kB of gzip inflating to 24.4 M form 2 posts (780 MB as posts), all
  // at pixel (0, 0): refused, with nothing kept.
  const std::string payload = testsupport::gzipOfZeros(24400000u * 9);
  ASSERT_LT(payload.size(), 250000u);
  ElevationSegmentData s;
  // With under 250,000 stored bytes, the stored-bytes term of the bound allows at most 4,000,000
  // posts, far below 24.4 million.
  EXPECT_EQ(ElevationSegmentData::decodePayload(
                testsupport::form2Desshf(), payload.data(), static_cast<int>(payload.size()),
                maxHeldPosts(static_cast<long long>(payload.size())), s),
            Status::OVER_BOUND);
  EXPECT_TRUE(s.points.empty());
  // A capacity of zero shows the posts' memory was released, not merely cleared.
  EXPECT_EQ(s.points.capacity(), 0u);
}

}  // namespace
