// snprintf for the formats the programs use: %d, %u, %X and %c with a width
// and the 0 flag, %s, and %.Ne, whose digits are the exact value's rounded
// as the C library rounds them (exact_decimal.h). Nothing else.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "exact_decimal.h"

namespace {

// The text as it is formed, cut at the room given but counted whole.
struct Output {
  char* at;
  std::size_t room;
  std::size_t length = 0;
  void put(char c) {
    // Adding to length, not subtracting from room, keeps a room of 0 from wrapping round. The last
    // byte stays free for the terminator: with room 4, "abcde" stores "abc" and counts 5.
    if (length + 1 < room) at[length] = c;
    ++length;
  }
  void put(const char* text, int count) {
    for (int i = 0; i < count; ++i) put(text[i]);
  }
};

int in_base(std::uint32_t n, std::uint32_t base, char* text) {
  char reversed[12];
  int count = 0;
  // The digits come lowest first and are turned round below. Testing after the step gives 0 its
  // one digit.
  do reversed[count++] = "0123456789ABCDEF"[n % base];
  while (n /= base);
  for (int i = 0; i < count; ++i) text[i] = reversed[count - 1 - i];
  return count;
}

int exponent_form(double value, int precision, char* text) {
  int length = 0;
  // Negative zero is not below 0; only its reciprocal, minus infinity, shows the sign.
  if (value < 0 || (value == 0 && 1 / value < 0)) {
    text[length++] = '-';
    value = -value;
  }
  // One buffer shared by all calls, so each call overwrites the last one's digits.
  static dos::DecimalDigits d;
  dos::rounded_decimal(value, precision + 1, &d);
  text[length++] = d.digits[0];
  if (precision > 0) text[length++] = '.';
  for (int i = 1; i <= precision; ++i) text[length++] = d.digits[i];
  text[length++] = 'e';
  text[length++] = d.exponent < 0 ? '-' : '+';
  auto power = static_cast<std::uint32_t>(d.exponent < 0 ? -d.exponent : d.exponent);
  // The exponent has at least two digits: 5 gives e+05, 100 gives e+100.
  if (power < 10) text[length++] = '0';
  return length + in_base(power, 10, text + length);
}

}  // namespace

extern "C" int vsnprintf(char* out, std::size_t room, const char* format, va_list arguments) {
  Output o{out, room};
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      o.put(*p);
      continue;
    }
    bool zeros = *++p == '0';
    int width = 0, precision = 6;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + (*p - '0');
    if (*p == '.')
      for (precision = 0, ++p; *p >= '0' && *p <= '9'; ++p) precision = precision * 10 + (*p - '0');
    // The longest item is %e at the precision cap of 40: sign, digit, point, 40 digits, e, sign
    // and three exponent digits, 48 bytes. %s bypasses this buffer.
    char item[64];
    const char* text = item;
    int length = 0;
    if (*p == 'd') {
      int n = va_arg(arguments, int);
      if (n < 0) item[length++] = '-';
      // Negating as unsigned keeps the lowest int, which has no positive counterpart, from
      // overflowing.
      length += in_base(n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n), 10,
                        item + length);
    } else if (*p == 'u' || *p == 'X') {
      length = in_base(va_arg(arguments, unsigned), *p == 'u' ? 10 : 16, item);
    } else if (*p == 'c') {
      item[length++] = static_cast<char>(va_arg(arguments, int));
    } else if (*p == 's') {
      text = va_arg(arguments, const char*);
      while (text[length]) ++length;
    } else if (*p == 'e') {
      length = exponent_form(va_arg(arguments, double), precision > 40 ? 40 : precision, item);
    } else {
      // %% comes here and gives one percent sign.
      item[length++] = *p;
    }
    // The minus goes ahead of padding zeros but after padding blanks: -42 is -0042 under %05d and
    // two blanks, then -42, under %5d.
    int sign = zeros && text[0] == '-' ? 1 : 0;
    o.put(text, sign);
    for (int pad = width - length; pad > 0; --pad) o.put(zeros ? '0' : ' ');
    o.put(text + sign, length - sign);
  }
  if (room > 0) out[o.length < room ? o.length : room - 1] = 0;
  // The uncut length, so a result of room or more tells the caller that the text was cut.
  return static_cast<int>(o.length);
}

extern "C" int snprintf(char* out, std::size_t room, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(out, room, format, arguments);
  va_end(arguments);
  return length;
}
