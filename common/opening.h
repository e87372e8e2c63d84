// How a file is opened: the access asked for and what the run does with
// the file. The seam's words for it, below the seam so that the platforms'
// own helpers can take them without the whole of platform.h.
#pragma once

namespace bbs {

enum class OpenAccess { ReadWrite, WriteOnly, ReadOnly };

// What the run does with the file it opens. Every opening but the batch
// file's is shared (deny-none): other programs may read, write and delete the
// file while it is open.
enum class Opening {
  // A host file: opened as it is, never created.
  Existing,
  // A log that entries are added to: created when absent.
  Log,
  // The batch file being written: created new, never one that is there, and
  // held in DOS's compatibility mode, which keeps other writers out.
  NewBatch,
};

}  // namespace bbs
