// Fortran-style edit descriptors for every fixed-format line the program
// writes: report tables, coordinate files, messages with numbers.  Each
// function returns the field as text; a value too wide for its field fills the
// field with asterisks, as a Fortran format does.  No other code builds field
// widths by hand.
//
//   I(v, w)      Iw      integer right-justified in w columns
//   I(v, w, m)   Iw.m    at least m digits (leading zeros)
//   F(v, w, d)   Fw.d    fixed point, d decimals ("-0.000" keeps its sign;
//                        the leading zero of |v| < 1 is dropped when the
//                        field is too narrow for it)
//   E(v, w, d)   Ew.d    0.ddddE+xx (exponent of three digits without the letter)
//   D(v, w, d)   Dw.d    as E with the letter D
//   ES(v, w, d)  1PEw.d  d.dddE+xx (one digit before the point)
//   A(s, w)      Aw      text in w columns: cut to its first w characters, or
//                        right-justified after blanks when shorter
//   A(s)         A       the text as it is
//   pad(s, w)    A       a character variable of length w: the text cut to w
//                        characters and blank-padded on the right (text fields
//                        are stored without their trailing blanks)
//   X(n)         nX      n blanks
//
// A column of a table keeps a blank before its value, so that it never runs
// into the column on its left:
//   column(v, w, d)     Fw.d where the value leaves a blank before it; else
//                       a blank and the value in 1PE(w-1).d, with fewer
//                       decimals where that field is too narrow for d
//   column(v, w, d, D)  the same with Dw.d and D(w-1).d
#pragma once

#include <string>
#include <string_view>

namespace varnos::fmt {

std::string I(long long value, int width, int min_digits = -1);
std::string F(double value, int width, int decimals);
std::string E(double value, int width, int decimals, int exponent_digits = 0);
std::string D(double value, int width, int decimals, int exponent_digits = 0);
std::string ES(double value, int width, int decimals, int exponent_digits = 0);
std::string A(std::string_view text, int width);
inline std::string A(std::string_view text) { return std::string(text); }
std::string pad(std::string_view text, int width);
inline std::string X(int count) { return std::string(count > 0 ? count : 0, ' '); }
enum class Form { F, D };
std::string column(double value, int width, int decimals, Form form = Form::F);
// A value in a sentence: the shortest fixed-point decimal that reads back to
// it ("10", "0.5", "1000000").
std::string shortest(double value);

}  // namespace varnos::fmt
