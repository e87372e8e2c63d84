// The rules by which a POSIX machine opens a name: a file only read, a name
// written through (a log or the user file), and the batch file made new.
#pragma once

#include <memory>
#include <string_view>

#include "failure_notes_posix.h"
#include "file_handle_posix.h"
#include "name_look_posix.h"
#include "opening.h"
#include "platform.h"
#include "walk_posix.h"

namespace bbs {

// A file only read: a link is followed by the rule of the walk, and nothing
// is created. A name there as spelled is opened without a look at it first.
FsError open_for_reading(FailureNotes& notes, FolderWalk& walk, std::string_view path,
                         OpenAccess access, std::unique_ptr<PosixFile>* file);

// A name written through: what the name shows (the file, or the target of a
// link that the walk's rule follows) must be a plain file and be the one
// opened. `named` is the lookup's first look at it.
FsError open_for_writing(FailureNotes& notes, FolderWalk& walk, Looked named, OpenAccess access,
                         Opening opening, std::unique_ptr<PosixFile>* file);

// Created new, so that it belongs to the user running and no link or file
// that stood at the name is written through.
FsError open_new_batch(FailureNotes& notes, FolderWalk& walk, const Place& place,
                       std::unique_ptr<FileHandle>* file);

}  // namespace bbs
