// The operator's words for a refused word of the command line.
#include "refusal_words.h"

#include "command_line.h"
#include "operator_note.h"

namespace bbs {

std::string refusal_of(std::string_view program_name, std::string_view word) {
  std::string shown = "\"" + printable(word) + "\"";
  if (stands_alone(word)) {
    return shown + " must be the only word: " + command_name(program_name) + " " +
           std::string(word);
  }
  return shown + " is not an option: the options are " + std::string(kOptionWords);
}

}  // namespace bbs
