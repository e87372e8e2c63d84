// The operator's words for a refused word of the command line on DOS: the
// word alone, without the list of options, which the usage on the screen
// above it shows.
#include "operator_note.h"
#include "refusal_words.h"

namespace bbs {

std::string refusal_of(std::string_view program_name, std::string_view word) {
  (void)program_name;
  return "\"" + printable(word) + "\" refused";
}

}  // namespace bbs
