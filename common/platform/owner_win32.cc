// The owner check of the user file on Windows: the owner of the opened file
// against the token of the run and the owner of the home. The security
// calls are taken from advapi32.dll when the first check asks for them, so
// that a run that writes no user file (every Tarvendo run) never loads it.
#include "owner_win32.h"

#include <aclapi.h>

#include <vector>

namespace bbs {

namespace {

using GetSecurityInfoCall = DWORD(WINAPI*)(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*,
                                           PSID*, PACL*, PACL*, PSECURITY_DESCRIPTOR*);
using OpenProcessTokenCall = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
using GetTokenInformationCall = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD,
                                              PDWORD);
using EqualSidCall = BOOL(WINAPI*)(PSID, PSID);
using IsWellKnownSidCall = BOOL(WINAPI*)(PSID, WELL_KNOWN_SID_TYPE);

// The calls, all of which Windows XP has; none when the library is missing.
struct SecurityCalls {
  GetSecurityInfoCall get_security_info = nullptr;
  OpenProcessTokenCall open_process_token = nullptr;
  GetTokenInformationCall get_token_information = nullptr;
  EqualSidCall equal_sid = nullptr;
  IsWellKnownSidCall is_well_known_sid = nullptr;

  bool complete() const {
    return get_security_info && open_process_token && get_token_information && equal_sid &&
           is_well_known_sid;
  }
};

template <typename Call>
Call call_of(HMODULE library, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

const SecurityCalls& security_calls() {
  static const SecurityCalls calls = [] {
    SecurityCalls found;
    HMODULE library = LoadLibraryA("advapi32.dll");
    if (!library) return found;
    found.get_security_info = call_of<GetSecurityInfoCall>(library, "GetSecurityInfo");
    found.open_process_token = call_of<OpenProcessTokenCall>(library, "OpenProcessToken");
    found.get_token_information = call_of<GetTokenInformationCall>(library, "GetTokenInformation");
    found.equal_sid = call_of<EqualSidCall>(library, "EqualSid");
    found.is_well_known_sid = call_of<IsWellKnownSidCall>(library, "IsWellKnownSid");
    return found;
  }();
  return calls;
}

// A file's owner in a security descriptor that the system allocated, freed
// when it goes; no owner where the system gives none.
class OwnerOf {
 public:
  OwnerOf(const SecurityCalls& calls, HANDLE handle) {
    if (calls.get_security_info(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner_,
                                nullptr, nullptr, nullptr, &descriptor_) != ERROR_SUCCESS)
      owner_ = nullptr;
  }
  ~OwnerOf() {
    if (descriptor_) LocalFree(descriptor_);
  }
  OwnerOf(const OwnerOf&) = delete;
  OwnerOf& operator=(const OwnerOf&) = delete;
  PSID owner() const { return owner_; }

 private:
  PSID owner_ = nullptr;
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

bool is_run_user(const SecurityCalls& calls, PSID owner) {
  HANDLE token = nullptr;
  if (!calls.open_process_token(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  calls.get_token_information(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> room(size);
  bool same = size > 0 && calls.get_token_information(token, TokenUser, room.data(), size, &size) &&
              calls.equal_sid(owner, reinterpret_cast<TOKEN_USER*>(room.data())->User.Sid);
  CloseHandle(token);
  return same;
}

bool is_home_owner(const SecurityCalls& calls, PSID owner, const std::wstring& home) {
  HANDLE folder = CreateFileW(home.c_str(), READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  bool same = false;
  {
    OwnerOf home_owner(calls, folder);
    same = home_owner.owner() && calls.equal_sid(owner, home_owner.owner());
  }
  CloseHandle(folder);
  return same;
}

}  // namespace

bool owned_by_trusted_user(HANDLE file, const std::wstring& home) {
  const SecurityCalls& calls = security_calls();
  if (!calls.complete()) return true;
  OwnerOf found(calls, file);
  PSID owner = found.owner();
  if (!owner) return true;
  return calls.is_well_known_sid(owner, WinLocalSystemSid) ||
         calls.is_well_known_sid(owner, WinBuiltinAdministratorsSid) || is_run_user(calls, owner) ||
         is_home_owner(calls, owner, home);
}

}  // namespace bbs
