// The conversion of the programs' path bytes for the wide file calls, and
// back: the ANSI code page both ways, so that a name keeps every byte it had
// under the ANSI calls.
#include "wide_path_win32.h"

#include <windows.h>

#include <string_view>

namespace bbs {

namespace {

std::wstring widened(const std::string& bytes) {
  if (bytes.empty()) return {};
  int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

// The path made absolute and put in order (separators, "." and "..", the
// trailing dots and blanks that Windows drops) as the ANSI calls would.
std::wstring full_path(const std::wstring& path) {
  if (path.empty()) return path;
  DWORD room = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (room == 0) return path;
  std::wstring full(room, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), room, full.data(), nullptr);
  if (length == 0 || length >= room) return path;
  full.resize(length);
  return full;
}

bool starts_with(std::wstring_view text, std::wstring_view start) {
  return text.substr(0, start.size()) == start;
}

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

}  // namespace

std::wstring wide_path(const std::string& native) {
  std::wstring wide = widened(native);
  if (starts_with(wide, kLongPrefix) || starts_with(wide, kDevicePrefix)) return wide;
  std::wstring full = full_path(wide);
  if (starts_with(full, kLongPrefix) || starts_with(full, kDevicePrefix)) return full;
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
    return std::wstring(kLongPrefix) + full;
  if (starts_with(full, L"\\\\")) return std::wstring(kLongPrefix) + L"UNC\\" + full.substr(2);
  return full;
}

std::string absolute_path(const std::string& native) {
  std::wstring wide = widened(native);
  if (starts_with(wide, kLongPrefix)) return native;
  std::wstring full = full_path(wide);
  return full.empty() ? native : narrow_name(full);
}

std::string narrow_name(const std::wstring& name) {
  if (name.empty()) return {};
  int size = static_cast<int>(name.size());
  int length = WideCharToMultiByte(CP_ACP, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_ACP, 0, name.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace bbs
