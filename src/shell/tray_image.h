// The tray image stored in the program.
#pragma once
#include <string_view>

namespace corvane {

// PNG bytes of the 128x128 RGBA tray image.
std::string_view tray_image_png();

}  // namespace corvane
