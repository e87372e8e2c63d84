#include "numeric_value.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace bbs {

namespace {

bool passed_over(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters of the text with the passed-over ones taken out, so that
// "1 2" reads as 12. Inside a number in another base they end the number
// instead: there the cursor stops passing over them.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) { skip(); }
  void keep_blanks() { passes_over_ = false; }
  bool done() const { return at_ >= text_.size(); }
  char peek() const { return done() ? '\0' : text_[at_]; }
  char upper() const { return static_cast<char>(std::toupper(static_cast<unsigned char>(peek()))); }
  void next() {
    ++at_;
    skip();
  }

 private:
  void skip() {
    while (passes_over_ && at_ < text_.size() && passed_over(text_[at_])) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
  bool passes_over_ = true;
};

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A whole number in base 8 or 16, accumulated in double so that no length of
// digits can overflow.
double based_number(Cursor& in) {
  int base = 8;
  if (in.upper() == 'H') {
    base = 16;
    in.next();
  } else if (in.upper() == 'O') {
    in.next();
  }
  double value = 0;
  while (!in.done() && digit_value(in.upper()) < base) {
    value = value * base + digit_value(in.upper());
    in.next();
  }
  return value;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

double decimal_number(Cursor& in) {
  std::string number;
  if (in.peek() == '+' || in.peek() == '-') {
    number += in.peek();
    in.next();
  }
  bool point = false;
  bool digits = false;
  while (!in.done()) {
    char c = in.peek();
    if (is_digit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
    in.next();
  }
  if (!digits) return 0;
  if (in.upper() == 'E' || in.upper() == 'D') {
    std::string exponent = "E";
    in.next();
    if (in.peek() == '+' || in.peek() == '-') {
      exponent += in.peek();
      in.next();
    }
    bool exponent_digits = false;
    while (!in.done() && is_digit(in.peek())) {
      exponent += in.peek();
      exponent_digits = true;
      in.next();
    }
    if (exponent_digits) number += exponent;
  }
  // strtod gives infinity or zero, never undefined behaviour, out of range.
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

double numeric_value(std::string_view text) {
  Cursor in(text);
  if (in.peek() == '&') {
    in.keep_blanks();
    in.next();
    return based_number(in);
  }
  return decimal_number(in);
}

}  // namespace bbs
