/*
 * Loads a product's TAV sensor model and explains why loading failed. It also tests pixels against
 * the image bounds and solves ground-to-image and image-to-ground mappings that need heights from
 * the elevation posts. openProduct checks the NITF signature first and builds the model. When the
 * model fails, it reads the file header to tell a cut-short file from one that is not a product.
 * Both ground helpers fall back to, or start from, the model's HEIGHT_OFF.
 */
#include "ModelLoading.h"

#include <cmath>
#include <fstream>

#include "Command.h"
#include "nitf/FileHeader.h"

namespace cli {

namespace {

// Reads up to four bytes. A shorter file yields fewer bytes through gcount, so the comparison
// fails. Both the NITF and NSIF signatures are accepted.
void requireNitf(const std::string& path) {
  requireReadableFile(path);
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  const std::string start(magic, static_cast<size_t>(in.gcount()));
  if (start != "NITF" && start != "NSIF") throw Failure(path + " is not a NITF file");
}

constexpr int MAX_HEIGHT_ITERATIONS = 20;
constexpr double HEIGHT_SETTLED_M = 0.001;

}  // namespace

std::unique_ptr<TAV> openProduct(const std::string& path, bool fullRead) {
  requireNitf(path);
  auto model = std::make_unique<TAV>(path.c_str(), fullRead);
  if (model->getIsInitialized()) return model;
  FileHeader header;
  header.read(path);
  // A negative size is taken as unknown: the truncation check is skipped and the not-a-product
  // message follows.
  const long long held = fileSizeOnDisk(path);
  if (held >= 0 && held < header.fl)
    throw Failure(path + " is shorter than its header says: it holds " + std::to_string(held) +
                  " of the " + std::to_string(header.fl) +
                  " bytes its header states (FL), so the product is cut short");
  throw Failure(path +
                  " is not a product (its image lacks RPC00B or ICHIPB, its chip mapping cannot "
                  "be solved, or its elevation data cannot be decoded)");
}

bool insideModelImage(const TAV& model, const zel::PixelCoordinate& pixel) {
  // The image spans -0.5 to width - 0.5 (pixel centres at whole numbers).
  return pixel.x >= -0.5 && pixel.y >= -0.5 && pixel.x <= model.width - 0.5 &&
         pixel.y <= model.height - 0.5;
}

std::string outsideImageText(const TAV& model, const zel::PixelCoordinate& pixel) {
  return "pixel (" + fixed(pixel.x, 3) + ", " + fixed(pixel.y, 3) + ") is outside the image of " +
         std::to_string(model.width) + " x " + std::to_string(model.height) + " pixels";
}

void requireInsideImage(TAV& model, const zel::PixelCoordinate& pixel) {
  if (!insideModelImage(model, pixel)) throw Failure(outsideImageText(model, pixel));
}

// Exceptions thrown as pointers are deleted here; those thrown as objects are simply caught. Both
// fall through to the HEIGHT_OFF solution.
zel::ErrorCoordinate groundOnPostsOrAtHeightOff(TAV& model, const zel::PixelCoordinate& pixel) {
  try {
    return model.imageToGround(pixel);
  } catch (BaseException* error) {
    delete error;  // no post near: take the camera model's mean height
  } catch (const BaseException&) {
  }
  // Only the height's accuracy depends on the sigma, and a footprint reports
  // no accuracy.
  return model.imageToGroundAtHeight(pixel, model.HEIGHT_OFF, 1.0);
}

// Unlike insideModelImage, the upper bounds here are exclusive: for width 100, x = 99.5 is inside
// the image but not on its pixels. NaN fails every comparison, so it gives false.
bool onImagePixels(const TAV& model, const zel::PixelCoordinate& pixel) {
  return pixel.x >= -0.5 && pixel.y >= -0.5 && pixel.x < model.width - 0.5 &&
         pixel.y < model.height - 0.5;
}

std::vector<zel::PixelCoordinate> groundToImageOnPosts(TAV& model,
                                                       std::vector<zel::DecimalCoordinate>& grounds,
                                                       std::vector<std::string>& errors) {
  errors.assign(grounds.size(), std::string());
  std::vector<size_t> open;  // points whose height is still being sought
  for (size_t i = 0; i < grounds.size(); ++i) {
    if (std::isnan(grounds[i].elev)) {
      grounds[i].elev = model.HEIGHT_OFF;
      open.push_back(i);
    }
  }
  // Each round projects the open points to pixels, maps those pixels back to the ground on the
  // posts, and takes the elevation found as the new height. A point settles when its height
  // changes by less than 1 mm; for example, 250, 312.4, 312.4004 settles on the third round.
  for (int iteration = 0; iteration < MAX_HEIGHT_ITERATIONS && !open.empty(); ++iteration) {
    std::vector<zel::DecimalCoordinate> trial;
    trial.reserve(open.size());
    for (size_t i : open) trial.push_back(grounds[i]);
    const std::vector<zel::PixelCoordinate> pixels = model.groundToImage(trial);
    std::vector<std::string> messages;
    const std::vector<zel::ErrorCoordinate> onPosts = model.imageToGround(pixels, &messages);
    std::vector<size_t> still;
    for (size_t k = 0; k < open.size(); ++k) {
      const size_t i = open[k];
      const double found = onPosts[k].getElev();
      if (!std::isfinite(found)) {
        // A point with no finite elevation leaves the open set with its message and keeps the
        // height it had last.
        errors[i] =
            "no elevation under the point (" + libraryText(messages[k]) + "): give its height";
        continue;
      }
      const bool settled = std::fabs(found - grounds[i].elev) < HEIGHT_SETTLED_M;
      grounds[i].elev = found;
      if (!settled) still.push_back(i);
    }
    open.swap(still);
  }
  for (size_t i : open) errors[i] = "the elevation under the point did not settle: give its height";
  // Every point is projected at the end, including failed ones, with the heights they were left
  // with.
  return model.groundToImage(grounds);
}

}  // namespace cli
