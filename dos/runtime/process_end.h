// The end of a DOS process: the static destructors registered while it ran,
// in the reverse order, then INT 21h 4Ch with the exit status. DOS closes
// every handle the process still has open.
#pragma once

namespace dos {

[[noreturn]] void end_process(int status);

}  // namespace dos
