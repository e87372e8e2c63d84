// The caller's lookup in a whole run on a memory file system.
#include "caller_lookup.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "host_builder.h"
#include "ruskelby.h"

namespace bbs {
namespace {

using testing::FakeHost;

// The caller's name and place come out of one read of the node file.
TEST(CallerLookup, ReadsTheNodeRecordInOneRead) {
  FakeHost host;
  testing::HostDescription bbs = testing::parse_description("node 1|Bob|Here\nuser Bob|AM|\n");
  host.files.put("BBS/ConfDesc.dat", testing::conference_file(bbs));
  host.files.put("BBS/NodeInfo.dat", testing::node_file(bbs));
  host.files.put("BBS/Data/AllUsers.dat", testing::user_file(bbs));
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitNormal);
  EXPECT_NE(host.terminal.written.find("Current Caller is Bob from Here"), std::string::npos);
  int node_reads = 0;
  for (const testing::Transfer& t : host.files.transfers())
    if (t.path == "BBS/NodeInfo.dat" && t.bytes.empty()) ++node_reads;
  EXPECT_EQ(node_reads, 1);
}

}  // namespace
}  // namespace bbs
