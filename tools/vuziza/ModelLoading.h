#pragma once
// Opening a product for the geolocation subcommands, and the ground-point
// steps several of them share.
#include <memory>
#include <string>
#include <vector>

#include "geometry/DecimalCoordinate.h"
#include "geometry/PixelCoordinate.h"
#include "model/TAV.h"

namespace cli {

// The sensor model of the product at `path` (`fullRead`: through the
// complete NITF reading instead of the product scanner). Fails with one
// clear line when the file is missing, not NITF, or not a product.
std::unique_ptr<TAV> openProduct(const std::string& path, bool fullRead);

// True when `pixel` (chip pixels) lies on the image: x in [-0.5, width - 0.5],
// y in [-0.5, height - 0.5] (false for a coordinate that is not a number).
bool insideModelImage(const TAV& model, const zel::PixelCoordinate& pixel);
// Fails when `pixel` lies outside that area.
void requireInsideImage(TAV& model, const zel::PixelCoordinate& pixel);
// The failure text for such a pixel.
std::string outsideImageText(const TAV& model, const zel::PixelCoordinate& pixel);

// True when `pixel` falls on one of the image's pixels: the nearest pixel
// centre (x in -0.5 .. width - 0.5, y alike) is a pixel of the image.
bool onImagePixels(const TAV& model, const zel::PixelCoordinate& pixel);

// The ground point of a chip pixel at the posts' elevation, or at the camera
// model's HEIGHT_OFF where no post is near (an image's corners for a
// footprint). Throws as TAV::imageToGroundAtHeight when neither solves.
zel::ErrorCoordinate groundOnPostsOrAtHeightOff(TAV& model, const zel::PixelCoordinate& pixel);

// Ground points to chip pixels where some heights are unknown (NaN): the
// height of such a point is the elevation of the product's posts under it,
// found by iterating ground-to-image and image-to-ground (from the camera
// model's HEIGHT_OFF until the height changes by less than a millimetre).
// `grounds` get their heights filled in; a point whose height cannot be found
// gets a message in `errors` (resized to the number of points; "" when found).
std::vector<zel::PixelCoordinate> groundToImageOnPosts(TAV& model,
                                                       std::vector<zel::DecimalCoordinate>& grounds,
                                                       std::vector<std::string>& errors);

}  // namespace cli
