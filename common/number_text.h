// The text of a number item: sign position, at most seven significant
// digits, one trailing blank.
#pragma once

#include <string>

namespace bbs {

std::string number_item_text(float value);

}  // namespace bbs
