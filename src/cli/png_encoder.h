// EncodePng: the picture as a lossless PNG file (8-bit RGB), holding exactly the raster's
// pixels. Needs QtGui (no display and no application object).
#ifndef GRATINGS_CLI_PNG_ENCODER_H_
#define GRATINGS_CLI_PNG_ENCODER_H_

#include <cstdint>
#include <vector>

#include "figure/raster.h"

namespace gratings {

std::vector<std::uint8_t> EncodePng(const Raster& raster);

}  // namespace gratings

#endif  // GRATINGS_CLI_PNG_ENCODER_H_
