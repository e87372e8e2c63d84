// Whose a file is, where Windows keeps an owner (NTFS; a FAT volume keeps
// none): the user file is written only when it belongs to someone the run
// trusts, so that another user of a shared home cannot put his own file, or
// one his link leads to, in its place.
#pragma once

#include <windows.h>

#include <string>

namespace bbs {

// False when the opened file (a handle with READ_CONTROL) has an owner that
// is neither the user running, the system nor its administrators, nor the
// owner of the folder `home` (the path as the wide calls take it); true
// too where the system gives no owner.
bool owned_by_trusted_user(HANDLE file, const std::wstring& home);

}  // namespace bbs
