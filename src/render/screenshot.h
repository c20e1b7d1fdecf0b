// Screenshots of the emulated screen: the renderer's image written as KRSXSHOT-nnn.png in a
// folder, nnn one above the highest number already there (three digits, more after 999). An
// existing file is never overwritten, even when another program takes the name meanwhile.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "console/screen.h"
#include "render/screen_renderer.h"
#include "image/png_file.h"

namespace krsx {

// The file name (without folder) that the next screenshot in folder takes.
std::string next_screenshot_name(const std::filesystem::path& folder);

// Writes the image as the next screenshot; returns the path written, or the error.
Result<std::filesystem::path> write_screenshot(const std::filesystem::path& folder,
                                               const Image& image);
Result<std::filesystem::path> write_screenshot(const std::filesystem::path& folder,
                                               const TextPlane& text, const GraphicsPlane& graphics,
                                               const ScreenRenderer& renderer);

}  // namespace krsx
