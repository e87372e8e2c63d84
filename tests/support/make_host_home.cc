// make_host_home DESCRIPTION HOME: writes the host files that the
// description gives into HOME (and HOME/Data).
#include <fstream>
#include <iostream>
#include <sstream>

#include "host_builder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_host_home DESCRIPTION HOME\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_host_home: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  if (!bbs::testing::write_host_home(argv[2], bbs::testing::parse_description(text.str()),
                                     &error)) {
    std::cerr << "make_host_home: " << error << "\n";
    return 1;
  }
  return 0;
}
