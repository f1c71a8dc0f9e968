/*
 * Builds the BLOCKA record, the image's line count and four corner locations, as fixed-width text.
 * The values live in members, and writeTags turns them into `text` field by field with the widths
 * of WIDTHS, which add up to 123 characters. The constructors end by calling writeTags, so `text`
 * follows the members set there. Corners are formatted by locationText through the RPC00B
 * fixed-point writer. Copies rebuild their text from the copied values instead of taking the other
 * record's text.
 */
#include "BLOCKA.h"

#include <iostream>
#include <sstream>

#include "../codec/FieldCodec.h"
#include "RPC00B.h"

namespace {

const char* const TAG = "BLOCKA";
// Indexed by the Field constants used in writeTags, so the order here must match theirs.
const int WIDTHS[BLOCKA::FIELD_COUNT] = {2, 5, 5, 3, 3, 16, 21, 21, 21, 21, 5};

const int LATITUDE_WIDTH = 10;
const int LONGITUDE_WIDTH = 11;
const int LOCATION_DECIMALS = 6;
const double LATITUDE_MAX_DEG = 90.0;
const double LONGITUDE_MAX_DEG = 180.0;

}  // namespace

// The default for both angles, set by initializeTags.
const int BLOCKA::EMPTY_ANGLE = -9999;

BLOCKA::BLOCKA(int lines, zel::GeoQuad quad) {
  initializeTags();
  l_lines = lines;
  // The quad's upper-left corner goes to frfc_loc, upper-right to frlc_loc, lower-right to
  // lrlc_loc and lower-left to lrfc_loc; a corner outside the coordinate ranges is left blank.
  frfc_loc = locationText(quad.ul);
  frlc_loc = locationText(quad.ur);
  lrlc_loc = locationText(quad.lr);
  lrfc_loc = locationText(quad.ll);
  writeTags();
}

BLOCKA::BLOCKA(const BLOCKA& other) : Extension() { copyValues(other); }

BLOCKA::BLOCKA(const BLOCKA* other) { copyValues(*other); }

// Resets the widths and every field first, then copies the values and rebuilds text from them, so
// any text the other record held is not carried over.
void BLOCKA::copyValues(const BLOCKA& other) {
  initializeTags();
  block_instance = other.block_instance;
  n_gray = other.n_gray;
  l_lines = other.l_lines;
  layover_angle = other.layover_angle;
  shadow_angle = other.shadow_angle;
  reserved1 = other.reserved1;
  frlc_loc = other.frlc_loc;
  lrlc_loc = other.lrlc_loc;
  lrfc_loc = other.lrfc_loc;
  frfc_loc = other.frfc_loc;
  reserved2 = other.reserved2;
  writeTags();
}

Extension* BLOCKA::copy() { return new BLOCKA(this); }

void BLOCKA::initializeTags() {
  for (int i = 0; i < FIELD_COUNT; ++i) fieldLengths[i] = WIDTHS[i];
  block_instance = 1;
  n_gray = 0;
  l_lines = 0;
  layover_angle = EMPTY_ANGLE;
  shadow_angle = EMPTY_ANGLE;
  reserved1.clear();
  reserved2.clear();
  frlc_loc.clear();
  lrlc_loc.clear();
  lrfc_loc.clear();
  frfc_loc.clear();
  tag = TAG;
  length = TEXT_LENGTH;
}

// Latitude takes 10 characters and longitude 11, each with a sign and six decimals: 12.345678 and
// -123.456789 give "+12.345678-123.456789", 21 characters, the width of a location field.
std::string BLOCKA::locationText(const zel::DecimalCoordinate& corner) {
  std::ostringstream location;
  const bool latitudeWritten = writeDecimal(location, LATITUDE_WIDTH, true, LOCATION_DECIMALS,
                                            corner.getLat(), -LATITUDE_MAX_DEG, LATITUDE_MAX_DEG);
  const bool longitudeWritten =
      writeDecimal(location, LONGITUDE_WIDTH, true, LOCATION_DECIMALS, corner.getLon(),
                   -LONGITUDE_MAX_DEG, LONGITUDE_MAX_DEG);
  // A location that cannot be written whole is left blank (not given)
  // rather than written with a made-up coordinate.
  return latitudeWritten && longitudeWritten ? location.str() : std::string();
}

void BLOCKA::writeTags() {
  std::ostringstream out;
  FieldCodec::writeIntTag(&out, fieldLengths[BLOCK_INSTANCE], block_instance);
  FieldCodec::writeIntTag(&out, fieldLengths[N_GRAY], n_gray);
  FieldCodec::writeIntTag(&out, fieldLengths[L_LINES], l_lines);
  const int angles[2] = {layover_angle, shadow_angle};
  const Field angleFields[2] = {LAYOVER_ANGLE, SHADOW_ANGLE};
  for (int i = 0; i < 2; ++i) {
    // An angle left at EMPTY_ANGLE goes through the string writer with no text instead of being
    // written as -9999.
    if (angles[i] == EMPTY_ANGLE) {
      FieldCodec::writeStringTag(&out, fieldLengths[angleFields[i]], std::string());
    } else {
      FieldCodec::writeIntTag(&out, fieldLengths[angleFields[i]], angles[i]);
    }
  }
  FieldCodec::writeStringTag(&out, fieldLengths[RESERVED1], reserved1);
  FieldCodec::writeStringTag(&out, fieldLengths[FRLC_LOC], frlc_loc);
  FieldCodec::writeStringTag(&out, fieldLengths[LRLC_LOC], lrlc_loc);
  FieldCodec::writeStringTag(&out, fieldLengths[LRFC_LOC], lrfc_loc);
  FieldCodec::writeStringTag(&out, fieldLengths[FRFC_LOC], frfc_loc);
  FieldCodec::writeStringTag(&out, fieldLengths[RESERVED2], reserved2);
  text = out.str();
}

bool BLOCKA::writeDecimal(std::ostream& out, int width, bool sign, int precision, double value,
                          double min, double max) {
  // The same fixed-point field as the RPC00B record's.
  return RPC00B::writeDecimal(out, width, sign, precision, value, min, max);
}

void BLOCKA::printTags() {
  // The precision stays set on std::cout after the call.
  std::cout.precision(8);
  printTags(std::cout);
}

void BLOCKA::printTags(std::ostream& out) {
  const auto line = [&out](const char* label, const std::string& value) {
    out << label << " \"" << value << "\"" << std::endl;
  };
  out << "------BLOCKA------" << std::endl;
  line("BLOCK_INSTANCE", std::to_string(block_instance));
  line("N_GRAY", std::to_string(n_gray));
  line("L_LINES", std::to_string(l_lines));
  // The angles print as numbers, so an unset one shows -9999.
  line("LAYOVER_ANGLE", std::to_string(layover_angle));
  line("SHADOW_ANGLE", std::to_string(shadow_angle));
  line("RESERVED1", reserved1);
  line("FRLC_LOC", frlc_loc);
  line("LRLC_LOC", lrlc_loc);
  line("LRFC_LOC", lrfc_loc);
  line("FRFC_LOC", frfc_loc);
  line("RESERVED2", reserved2);
  out << std::endl;
}
