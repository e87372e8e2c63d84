// Paths for the wide-character file calls of Windows: a home of any length
// the file system allows, where the ANSI calls stop near 260 characters.
#pragma once

#include <string>

namespace bbs {

// The path as the wide calls take it: its bytes read in the ANSI code page,
// as the ANSI calls read them, made absolute from the current directory and
// given the \\?\ prefix (\\?\UNC\ for a share). A device (NUL, COM1) and a
// path that has a prefix already are left as the system makes them.
std::wstring wide_path(const std::string& native);

// The absolute path that the operator is shown, without the prefix.
std::string absolute_path(const std::string& native);

// A name the system gives back (a directory entry), in the bytes that the
// ANSI calls would have given.
std::string narrow_name(const std::wstring& name);

}  // namespace bbs
