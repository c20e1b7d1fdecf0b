// A change of the terminal's size (SIGWINCH), shared by the terminal display and the raw
// keyboard of one front end, which are both given it when they are made: the display starts the
// watch and sets a wake hook; the keyboard's waits return early on a change of size
// (wait_for_input) and then call woke(), so that the display redraws while the program waits
// for a key. The change is noted in the process's one SIGWINCH flag. The display also has its
// say on each key through the same link (set_key_hook), before the dialogue gets it.
#pragma once

#include <functional>

#include "console/keyboard.h"

namespace krsx {

class ResizeWatch {
 public:
  // Starts noting SIGWINCH.
  void start();
  // True once after each change of size.
  bool take();
  // True while a change of size has not been taken.
  static bool pending();

  void set_wake_hook(std::function<void()> hook) { wake_hook_ = std::move(hook); }
  // A wait on the keyboard was interrupted, or gives the display a chance to catch up.
  void woke();

  // The hook returns true for a key that the front end keeps for itself (the dialogue never
  // sees it): the magnified view's key, keys behind the too-small notice.
  void set_key_hook(std::function<bool(const Key&)> hook) { key_hook_ = std::move(hook); }
  bool front_end_keeps(const Key& key) const { return key_hook_ && key_hook_(key); }

 private:
  std::function<void()> wake_hook_;
  std::function<bool(const Key&)> key_hook_;
};

}  // namespace krsx
