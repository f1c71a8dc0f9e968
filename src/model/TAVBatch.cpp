// Many points at once on one model: each point is answered on its own, and a
// failing point is reported in place without stopping the others.
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Geolocation.h"
#include "TAV.h"

namespace {

const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr const char* HEIGHT_COUNT = "one height for all points, or one per point";

zel::ErrorCoordinate failedPoint() {
  return zel::ErrorCoordinate(NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER,
                              NOT_A_NUMBER);
}

// Runs `solve` for point i, storing its answer or its failure.
template <typename Solve>
void answerPoint(size_t i, Solve solve, std::vector<zel::ErrorCoordinate>& results,
                 std::vector<std::string>* errors) {
  std::string message;
  try {
    results[i] = solve();
    return;
  } catch (BaseException* exception) {
    message = BaseException::what() ? BaseException::what() : "";
    delete exception;
  } catch (BaseException&) {
    message = BaseException::what() ? BaseException::what() : "";
  } catch (const std::exception& exception) {
    message = exception.what();
  }
  results[i] = failedPoint();
  if (errors != nullptr) (*errors)[i] = message.empty() ? "image to ground failed" : message;
}

// True when `values` holds one value for all `count` points or one per point.
bool oneOrEach(const std::vector<double>& values, size_t count) {
  return values.size() == 1 || values.size() == count;
}

double valueFor(const std::vector<double>& values, size_t i) {
  return values.size() == 1 ? values[0] : values[i];
}

std::vector<zel::ErrorCoordinate> failAll(size_t count, const char* message,
                                          std::vector<std::string>* errors) {
  if (errors != nullptr) errors->assign(count, message);
  return std::vector<zel::ErrorCoordinate>(count, failedPoint());
}

}  // namespace

template <typename HeightOf>
std::vector<zel::ErrorCoordinate> TAV::solveBatch(
    const std::vector<zel::PixelCoordinate>& chipPixels, HeightOf heightOf,
    std::vector<std::string>* errors) {
  const size_t count = chipPixels.size();
  std::vector<zel::ErrorCoordinate> results(count);
  if (errors != nullptr) errors->assign(count, std::string());
  // The camera and the adjustment's start are taken once for all points.
  std::unique_ptr<geolocation::RpcCamera> rpc;
  geolocation::Start start;
  try {
    rpc = std::make_unique<geolocation::RpcCamera>(*this, inverseScalesOfGround());
    start = startOfAdjustment(*rpc);
  } catch (BaseException* exception) {
    delete exception;
    rpc.reset();  // each point then reports the failure of a single call
  } catch (...) {
    rpc.reset();
  }
  for (size_t i = 0; i < count; ++i) {
    answerPoint(
        i,
        [&] {
          const HeightChoice height = heightOf(i);
          if (!rpc) return solveOnePixel(chipPixels[i], height);
          PointSolution s;
          solvePixel(*rpc, chipPixels[i], height, s, &start);
          return zel::ErrorCoordinate(s.latitude, s.longitude, s.elevation, s.ce90, s.le90);
        },
        results, errors);
  }
  return results;
}

std::vector<zel::ErrorCoordinate> TAV::imageToGround(
    const std::vector<zel::PixelCoordinate>& chipPixels, std::vector<std::string>* errors) {
  return solveBatch(
      chipPixels, [](size_t) { return HeightChoice::fromPosts(); }, errors);
}

std::vector<zel::ErrorCoordinate> TAV::imageToGroundOverrideHeight(
    const std::vector<zel::PixelCoordinate>& chipPixels, const std::vector<double>& heights,
    std::vector<std::string>* errors) {
  if (!oneOrEach(heights, chipPixels.size()))
    return failAll(chipPixels.size(), HEIGHT_COUNT, errors);
  return solveBatch(
      chipPixels,
      [&](size_t i) {
        const double height = valueFor(heights, i);
        return HeightChoice::overriding(!std::isnan(height), height);
      },
      errors);
}

std::vector<zel::ErrorCoordinate> TAV::imageToGroundAtHeight(
    const std::vector<zel::PixelCoordinate>& chipPixels, const std::vector<double>& heightsMetres,
    const std::vector<double>& heightSigmasMetres, std::vector<std::string>* errors) {
  const size_t count = chipPixels.size();
  if (!oneOrEach(heightsMetres, count))
    return failAll(count, HEIGHT_COUNT, errors);
  if (!oneOrEach(heightSigmasMetres, count))
    return failAll(count, "one height sigma for all points, or one per point", errors);
  return solveBatch(
      chipPixels,
      [&](size_t i) {
        return HeightChoice::atHeight(valueFor(heightsMetres, i),
                                      valueFor(heightSigmasMetres, i));
      },
      errors);
}

std::vector<zel::PixelCoordinate> TAV::groundToImage(
    const std::vector<zel::DecimalCoordinate>& grounds) {
  std::vector<zel::PixelCoordinate> pixels;
  pixels.reserve(grounds.size());
  const ChipTransform& chip = chipTransform();
  if (chip.fullToChip.singular) {
    // Every point reports the singular mapping as a single call does.
    for (const zel::DecimalCoordinate& ground : grounds) pixels.push_back(groundToImage(ground));
    return pixels;
  }
  // The camera and the chip mapping taken once for all points; the
  // arithmetic is that of a single call.
  const geolocation::RpcCamera rpc(*this, inverseScalesOfGround());
  const double* c = chip.fullToChip.coefficients.data();
  for (const zel::DecimalCoordinate& ground : grounds) {
    double line = 0, sample = 0;
    rpc.groundToImage(ground.lat, ground.lon, ground.elev, line, sample);
    pixels.emplace_back(c[0] * sample + c[1] * line + c[2] * sample * line + c[3],
                        c[4] * sample + c[5] * line + c[6] * sample * line + c[7], 0);
  }
  return pixels;
}
