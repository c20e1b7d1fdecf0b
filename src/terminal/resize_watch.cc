#include "terminal/resize_watch.h"

#include <signal.h>

#include <cstring>

namespace krsx {
namespace {

volatile sig_atomic_t resized = 0;

void note_resize(int) { resized = 1; }

}  // namespace

void ResizeWatch::start() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = note_resize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // interrupts a wait on the keyboard, so that the display can redraw
  ::sigaction(SIGWINCH, &action, nullptr);
}

bool ResizeWatch::take() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool ResizeWatch::pending() { return resized != 0; }

void ResizeWatch::woke() {
  if (wake_hook_) wake_hook_();
}

}  // namespace krsx
