// Tarvendo: turns this half-day's prescan requests into PreScan.bat.
#include "program.h"
#include "tarvendo.h"

int main(int argc, char** argv) {
  return bbs::run_on_host(bbs::kTarvendoTexts, argc, argv, bbs::run_tarvendo);
}
