#include "frame/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varnos::fmt {
namespace {

TEST(FormatTest, FixedPointFields) {
  struct Case {
    double v;
    int w, d;
    const char* expected;
  };
  const Case cases[] = {
      {-0.0001, 8, 3, "  -0.000"}, {-0.0, 6, 2, " -0.00"},   {0.5, 4, 3, ".500"},
      {0.5, 5, 3, "0.500"},        {12.3, 5, 0, "  12."},    {0.0, 3, 0, " 0."},
      {-0.04, 4, 1, "-0.0"},       {1234.5678, 8, 2, " 1234.57"}, {123456.0, 8, 2, "********"},
      {-1.5, 12, 6, "   -1.500000"}, {2.5, 6, 0, "    2."}, {1.0e10, 12, 6, "************"},
  };
  for (const auto& c : cases) EXPECT_EQ(F(c.v, c.w, c.d), c.expected) << c.v << " F" << c.w << "." << c.d;
}

TEST(FormatTest, ExponentialFields) {
  EXPECT_EQ(E(1234.5, 12, 4), "  0.1234E+04");  // ties go to even, as printf rounds
  EXPECT_EQ(D(-1.0e-120, 12, 4), " -0.1000-119");
  EXPECT_EQ(E(-1.0, 10, 4), "-.1000E+01");
  EXPECT_EQ(E(1.0e100, 10, 3), " 0.100+101");
  EXPECT_EQ(E(0.0, 11, 4), " 0.0000E+00");
  EXPECT_EQ(D(0.5, 10, 3), " 0.500D+00");
  EXPECT_EQ(ES(1234.5, 11, 3), "  1.234E+03");
  EXPECT_EQ(E(1.0, 6, 4), "******");
}

TEST(FormatTest, TableColumnsKeepABlankBeforeTheirValue) {
  // The fields of the annealing table (F13.4), the minimiser's step (F10.4)
  // and energy change (D11.4): a value that leaves a blank is written as the
  // descriptor writes it; one that fills its field, or overflows it, in
  // exponent form after a blank, with the decimals that fit.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    int w, d;
    Form form;
    const char* expected;
  };
  const Case cases[] = {
      {9999999.9999, 13, 4, Form::F, " 9999999.9999"},     // fits
      {10000000.0, 13, 4, Form::F, "   1.0000E+07"},       // fills the field
      {9999999.99996, 13, 4, Form::F, "   1.0000E+07"},    // rounds up to fill it
      {-999999.9999, 13, 4, Form::F, " -999999.9999"},
      {-1000000.0, 13, 4, Form::F, "  -1.0000E+06"},
      {63551861.9788, 13, 4, Form::F, "   6.3552E+07"},
      {-123456789012.0, 13, 4, Form::F, "  -1.2346E+11"},  // overflows: asterisks in Fw.d
      {1.0e300, 13, 4, Form::F, "   1.0000+300"},
      {-1.0e300, 13, 4, Form::F, "  -1.0000+300"},
      {9999.9999, 10, 4, Form::F, " 9999.9999"},
      {10000.0, 10, 4, Form::F, " 1.000E+04"},             // one decimal fewer
      {-10000.0, 10, 4, Form::F, " -1.00E+04"},            // two fewer
      {-1.0e300, 10, 4, Form::F, " -1.00+300"},
      {0.5, 11, 4, Form::D, " 0.5000D+00"},
      {-12345.6, 11, 4, Form::D, " -.1235D+05"},           // fills D11.4
      {-1.0e-120, 11, 4, Form::D, " -.1000-119"},
      {std::nan(""), 13, 4, Form::F, "          NaN"},
      {inf, 13, 4, Form::F, "     Infinity"},
      {-inf, 13, 4, Form::F, "    -Infinity"},
      {-inf, 9, 4, Form::F, "     -Inf"},                 // -Infinity fills F9.4
      {-inf, 11, 4, Form::D, "  -Infinity"},
  };
  for (const Case& c : cases) {
    const std::string field = column(c.v, c.w, c.d, c.form);
    EXPECT_EQ(field, c.expected) << c.v << " width " << c.w;
    EXPECT_EQ(field.size(), static_cast<std::size_t>(c.w)) << c.v;
  }
}

TEST(FormatTest, IntegerAndTextFields) {
  EXPECT_EQ(I(42, 6), "    42");
  EXPECT_EQ(I(-42, 3), "-42");
  EXPECT_EQ(I(1000, 3), "***");
  EXPECT_EQ(I(7, 5, 3), "  007");
  EXPECT_EQ(I(0, 3, 0), "   ");
  EXPECT_EQ(A("ab", 5), "   ab");
  EXPECT_EQ(A("abcdef", 3), "abc");
  EXPECT_EQ(X(3), "   ");
}

TEST(FormatTest, NonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(F(std::nan(""), 8, 3), "     NaN");
  EXPECT_EQ(F(inf, 10, 3), "  Infinity");
  EXPECT_EQ(F(-inf, 6, 3), "  -Inf");
  EXPECT_EQ(F(inf, 2, 0), "**");
}

}  // namespace
}  // namespace varnos::fmt
