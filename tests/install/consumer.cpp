// Builds against an installed vuziza to prove the package can be found, linked
// and run: a geodesic distance, and (given a product) an image-to-ground.
//
//   consumer [PRODUCT.ntf]
#include <vuziza/vuziza.h>

#include <cstdio>

int main(int argc, char** argv) {
  const double metres = zel::DecimalCoordinate::distance(0, 0, 0, 1);
  std::printf("consumer: one degree of longitude on the equator is %.2f m\n", metres);
  if (!(metres > 111319.0 && metres < 111320.0)) return 1;
  if (argc < 2) return 0;

  try {
    TAV model(argv[1], false);
    if (!model.getIsInitialized()) return 1;
    const zel::PixelCoordinate centre((model.getWidth() - 1) / 2.0, (model.getHeight() - 1) / 2.0);
    const zel::ErrorCoordinate ground = model.imageToGround(centre);
    std::printf("consumer: chip pixel (%.1f, %.1f) is latitude %.6f, longitude %.6f, CE90 %.2f m\n",
                centre.getX(), centre.getY(), ground.getLat(), ground.getLon(), ground.getCE());
  } catch (BaseException* e) {
    std::printf("consumer: %s\n", BaseException::what());
    delete e;
    return 1;
  }
  return 0;
}
