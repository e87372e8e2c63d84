// Something on the screen before the run, as another program left it there.
// The model itself never writes row 25, so only a test can put something on
// it, to see it stay.
#pragma once

#include "screen.h"

namespace bbs::testing {

struct ScreenPreset {
  static void put(Screen& screen, int row, int column, Cell cell) {
    screen.cells_[row][column] = cell;
  }
};

}  // namespace bbs::testing
