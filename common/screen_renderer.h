// What draws the screen model on a real screen: an observer of the model's
// changes that gathers them and sends them on at each line end. The terminal
// renderer writes escape sequences; the cell renderer drives a console
// reached cell by cell (the Windows console).
#pragma once

#include "screen.h"

namespace bbs {

struct ConsoleOptions {
  bool colour = true;  // false where NO_COLOR is set
};

class ScreenRenderer : public ScreenObserver {
 public:
  // Sends what has gathered, the cursor placed where the model has it (or as
  // near as the screen allows).
  virtual void flush() = 0;
  // Puts the screen back in order at the end of the run.
  virtual void finish() = 0;
};

}  // namespace bbs
