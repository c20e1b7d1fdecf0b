#include "window/window_keyboard.h"

#include "console/program_end.h"
#include "console/signals.h"

namespace krsx {
namespace {

// Short enough that a signal is noticed at once, long enough not to spin.
constexpr int kWaitSliceMilliseconds = 50;

}  // namespace

Key WindowKeyboard::read_key(bool wait) {
  window_->pump(0);
  for (;;) {
    Key key = window_->take_key();
    if (key.kind != Key::Kind::none || !wait || signal_pending()) return key;
    window_->pump(kWaitSliceMilliseconds);
  }
}

}  // namespace krsx
