# The oldest Windows the programs run on is Windows XP (NT 5.1): the runtime
# of the mingw-w64 compiler needs it, and it is the oldest of the 32-bit
# Windows versions whose DOS subsystem still runs a DOS BBS's node batches.
# The headers then declare nothing newer, so a newer call fails the build;
# tests/windows/xp_imports.txt lists what the programs may import.
add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501)

