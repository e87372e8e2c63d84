// Ruskelby: moves the current caller's prescan status round AM, PM, NO.
#include "program.h"
#include "ruskelby.h"

int main(int argc, char** argv) {
  return bbs::run_on_host(bbs::kRuskelbyTexts, argc, argv, bbs::run_ruskelby);
}
