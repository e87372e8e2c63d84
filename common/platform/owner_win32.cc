// The owner check of the user file on Windows: the owner of the opened file
// against the token of the run and the owner of the home.
#include "owner_win32.h"

#include <aclapi.h>

#include <vector>

namespace bbs {

namespace {

// A security descriptor that the system allocated, freed when it goes.
struct OwnerOf {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  explicit OwnerOf(HANDLE handle) {
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
      owner = nullptr;
  }
  ~OwnerOf() {
    if (descriptor) LocalFree(descriptor);
  }
  OwnerOf(const OwnerOf&) = delete;
  OwnerOf& operator=(const OwnerOf&) = delete;
};

bool is_run_user(PSID owner) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> room(size);
  bool same = size > 0 && GetTokenInformation(token, TokenUser, room.data(), size, &size) &&
              EqualSid(owner, reinterpret_cast<TOKEN_USER*>(room.data())->User.Sid);
  CloseHandle(token);
  return same;
}

bool is_home_owner(PSID owner, const std::wstring& home) {
  HANDLE folder = CreateFileW(home.c_str(), READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  OwnerOf home_owner(folder);
  bool same = home_owner.owner && EqualSid(owner, home_owner.owner);
  CloseHandle(folder);
  return same;
}

}  // namespace

bool owned_by_trusted_user(HANDLE file, const std::wstring& home) {
  OwnerOf found(file);
  if (!found.owner) return true;
  return IsWellKnownSid(found.owner, WinLocalSystemSid) ||
         IsWellKnownSid(found.owner, WinBuiltinAdministratorsSid) || is_run_user(found.owner) ||
         is_home_owner(found.owner, home);
}

}  // namespace bbs
