/*
 * Builds fixed-width text fields from numbers and strings, keeping no state between calls. The
 * numeric functions format the magnitude and sign apart, then hand the text to fit, which
 * right-justifies it or gives a field of asterisks. E, D and ES share exponential and differ only
 * in letter and mantissa form. column calls these functions again and takes an asterisk in their
 * result as the sign that a value did not fit.
 */
#include "frame/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace varnos::fmt {

namespace {

std::string stars(int width) { return std::string(width > 0 ? width : 0, '*'); }

std::string fit(const std::string& s, int width) {
  // Must come before the subtraction below, which is unsigned and would wrap to a huge count for
  // text longer than the field.
  if (static_cast<int>(s.size()) > width) return stars(width);
  return std::string(width - s.size(), ' ') + s;
}

// Infinity and NaN as a Fortran run time writes them in a numeric field.
std::string non_finite(double value, int width) {
  if (std::isnan(value)) return width < 3 ? stars(width) : fit("NaN", width);
  bool neg = value < 0;
  if (neg) {
    // Each threshold is the length of the text it admits, so a width of 8 gives "-Inf" after four
    // blanks.
    if (width >= 9) return fit("-Infinity", width);
    if (width >= 4) return fit("-Inf", width);
    return stars(width);
  }
  if (width >= 8) return fit("Infinity", width);
  if (width >= 3) return fit("Inf", width);
  return stars(width);
}

// The format must take an int precision, then a double. The first snprintf only measures; the
// extra byte holds the terminator of the second and is cut off again.
std::string printf_string(const char* format, int precision, double value) {
  int n = std::snprintf(nullptr, 0, format, precision, value);
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, precision, value);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

// Exponent field of the E and D descriptors: letter, sign and two digits; for
// exponents of three digits the letter gives way to the third digit.
std::string exponent_field(int exponent, char letter, int exponent_digits) {
  char sign = exponent < 0 ? '-' : '+';
  int a = std::abs(exponent);
  std::string digits = std::to_string(a);
  if (exponent_digits > 0) {
    // An empty result means the exponent does not fit; exponential turns it into asterisks.
    if (static_cast<int>(digits.size()) > exponent_digits) return {};
    return std::string(1, letter) + sign + std::string(exponent_digits - digits.size(), '0') + digits;
  }
  if (a <= 99) return std::string(1, letter) + sign + (a < 10 ? "0" : "") + digits;
  if (a <= 999) return std::string(1, sign) + digits;
  return {};
}

std::string exponential(double value, int width, int decimals, int exponent_digits, char letter, bool scientific) {
  if (!std::isfinite(value)) return non_finite(value, width);
  // signbit also catches negative zero, which value < 0 would miss.
  bool neg = std::signbit(value);
  double a = std::fabs(value);
  std::string mantissa;
  int exponent = 0;
  if (scientific) {
    // d.ddd x 10^e: decimals digits after the point.
    std::string s = printf_string("%.*e", decimals, a);
    std::size_t epos = s.find('e');
    exponent = a == 0.0 ? 0 : std::atoi(s.c_str() + epos + 1);
    mantissa = s.substr(0, epos);
  } else {
    // 0.ddd x 10^(e+1): decimals significant digits.
    int digits = decimals > 0 ? decimals : 1;
    // printf rounds before the exponent is read, so a carry is counted: 9.996 with 3 decimals
    // prints as 1.00e+01 and becomes 0.100E+02.
    std::string s = printf_string("%.*e", digits - 1, a);
    std::size_t epos = s.find('e');
    int e = std::atoi(s.c_str() + epos + 1);
    std::string sig;
    for (std::size_t k = 0; k < epos; ++k)
      if (s[k] != '.') sig += s[k];
    // Zero needs its own case, since e + 1 would give it the exponent 1.
    if (a == 0.0) {
      exponent = 0;
      sig = std::string(static_cast<std::size_t>(digits), '0');
    } else {
      exponent = e + 1;
    }
    mantissa = "0." + (decimals > 0 ? sig : std::string());
  }
  std::string ef = exponent_field(exponent, letter, exponent_digits);
  if (ef.empty()) return stars(width);
  std::string body = mantissa + ef;
  std::string full = (neg ? "-" : "") + body;
  // Only the 0.ddd form can spare its leading zero: -0.123E+01 becomes -.123E+01 in 9 columns.
  if (static_cast<int>(full.size()) > width && !scientific && body[0] == '0') full = (neg ? "-" : "") + body.substr(1);
  return fit(full, width);
}

}  // namespace

std::string I(long long value, int width, int min_digits) {
  // A zero with min_digits 0 is all blanks; the default of -1 switches off both this and the zero
  // padding.
  if (min_digits == 0 && value == 0) return std::string(width > 0 ? width : 0, ' ');
  bool neg = value < 0;
  // Negated as unsigned because the smallest long long has no positive counterpart.
  unsigned long long a = neg ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(a);
  if (min_digits > 0 && static_cast<int>(digits.size()) < min_digits)
    digits = std::string(min_digits - digits.size(), '0') + digits;
  return fit((neg ? "-" : "") + digits, width);
}

std::string F(double value, int width, int decimals) {
  if (!std::isfinite(value)) return non_finite(value, width);
  bool neg = std::signbit(value);
  std::string s = printf_string("%.*f", decimals, std::fabs(value));
  // printf leaves out the point at precision 0, so 3.0 needs it added to read "3.".
  if (decimals == 0) s += '.';
  std::string full = (neg ? "-" : "") + s;
  if (static_cast<int>(full.size()) > width && s.size() > 1 && s[0] == '0' && s[1] == '.')
    full = (neg ? "-" : "") + s.substr(1);
  return fit(full, width);
}

std::string E(double value, int width, int decimals, int exponent_digits) {
  return exponential(value, width, decimals, exponent_digits, 'E', false);
}

std::string D(double value, int width, int decimals, int exponent_digits) {
  return exponential(value, width, decimals, exponent_digits, 'D', false);
}

std::string ES(double value, int width, int decimals, int exponent_digits) {
  return exponential(value, width, decimals, exponent_digits, 'E', true);
}

std::string column(double value, int width, int decimals, Form form) {
  const std::string field = form == Form::F ? F(value, width, decimals) : D(value, width, decimals);
  // The width test comes first: from 2 columns on the field is never empty, so front() is valid.
  if (width < 2 || field.front() == ' ') return field;
  // The value fills the field or overflows it: its exponent form one column
  // narrower, with as many of the decimals as fit there.
  for (int d = std::max(decimals, 1); d >= 1; --d) {
    // For 123456.789 in 9 columns with 3 decimals, 1.235E+05 overflows the 8 left, so d drops to 2
    // and gives " 1.23E+05".
    const std::string narrower = form == Form::F ? ES(value, width - 1, d) : D(value, width - 1, d);
    if (narrower.find('*') == std::string::npos) return ' ' + narrower;
  }
  return ' ' + stars(width - 1);
}

std::string shortest(double value) {
  char text[400];  // the longest fixed form of a double, 1.8e308, and its sign
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  // to_chars writes no terminator; result.ptr marks the end of the text.
  return std::string(text, result.ptr);
}

std::string A(std::string_view text, int width) {
  // Keeps a negative width from becoming a huge size in the casts below.
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<std::size_t>(width)));
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + std::string(text);
}

std::string pad(std::string_view text, int width) {
  if (width <= 0) return {};
  std::string s(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(width))));
  // The text is already cut to width, so this only adds blanks.
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

}  // namespace varnos::fmt
