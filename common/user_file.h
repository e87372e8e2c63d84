// The user file as both programs open it: the conference file sized for
// the record length, the user file tested, opened and counted. A missing or
// empty file of either kind is a foreseen stop.
#pragma once

#include "byte_file.h"
#include "host_files.h"
#include "run_context.h"

namespace bbs {

struct UserFile {
  UserFileGeometry geometry;
  ByteFile users;  // open, shared, until its owner closes it
};

// Tarvendo only reads the user file; Ruskelby writes a status back into it.
UserFile open_user_file(const RunContext& context, ByteAccess access);

}  // namespace bbs
