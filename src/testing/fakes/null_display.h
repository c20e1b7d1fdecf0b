// A display for tests that read the planes directly.
#pragma once

#include "console/display.h"

namespace krsx {

// Shows nothing; unit tests read the planes directly.
class NullDisplay : public Display {
 public:
  void refresh(const TextPlane&, const GraphicsPlane&, bool) override {}
};

}  // namespace krsx
