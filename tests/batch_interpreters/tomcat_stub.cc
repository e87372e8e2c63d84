// TomCat.exe, the door's stand-in for Windows: appends its command tail (the
// command line after the program's name, in the console's code page, as a
// DOS program would have it) and a CR LF to TAILS.TXT in the current
// directory.
#include <windows.h>

#include <cstdio>

int main() {
  const wchar_t* tail = GetCommandLineW();
  while (*tail != L'\0' && *tail != L' ' && *tail != L'\t') ++tail;
  char bytes[1024];
  int length = WideCharToMultiByte(CP_OEMCP, 0, tail, -1, bytes, sizeof bytes, nullptr, nullptr);
  // Under a loaded Wine the door run before may not yet have let the file
  // go, and the opening is refused: it is tried again for up to 5 seconds
  // rather than losing this tail.
  std::FILE* file = std::fopen("TAILS.TXT", "ab");
  for (int tries = 0; file == nullptr && tries < 50; ++tries) {
    Sleep(100);
    file = std::fopen("TAILS.TXT", "ab");
  }
  if (file == nullptr || length == 0) return 1;
  std::fwrite(bytes, 1, length - 1, file);
  std::fwrite("\r\n", 1, 2, file);
  return std::fclose(file) == 0 ? 0 : 1;
}
