// The forms of the values of each keyword and record, by which a line that no
// reader took is told from prose: their alternatives, repetitions, words and
// optional values hold (that every example of the reference page fits its
// name's form is tried with the page's rows, in the keyword reference test).
#include "frame/keyword_names.h"

#include <gtest/gtest.h>

#include <string>

namespace varnos {
namespace {

bool fits(const char* name, const char* values) {
  const KnownName* n = known_name(name);
  if (n == nullptr) ADD_FAILURE() << name << " is no name";
  return n != nullptr && fits_values(*n, values);
}

TEST(KeywordForms, LinesFitTheirNamesFormsOnly) {
  struct Case {
    const char* name;
    const char* values;
    bool fit;
  };
  const Case cases[] = {
      {"CUTOFF", "9.0", true},
      {"CUTOFF", "9", true},
      {"CUTOFF", "-9.0E1", true},
      {"CUTOFF", "", false},
      {"CUTOFF", "9 Angstrom", false},
      {"CUTOFF", "9,5", false},  // a decimal comma reads as two values
      {"CUTOFF", "9,,5", false},
      {"VERBOSE", "", true},
      {"VERBOSE", "on", false},
      {"VDWTYPE", "lennard-jones", true},
      {"VDWTYPE", "LJ", false},
      {"BONDTERM", "", true},
      {"BONDTERM", "only", true},
      {"CHARGE", "neutral", false},
      {"CHARGE", "5 -0.5", true},
      {"CHARGE", "5.0 -0.5", false},
      {"SPHERE", "1.5 0.0 0.0 2.0", true},
      {"SPHERE", "3 2.0", true},
      {"SPHERE", "3.0 2.0", false},
      {"SPHERE", "1.5 0.0 2.0", false},
      {"RESTRAIN-POSITION", "5 3.5 0.3 -0.2", true},
      {"RESTRAIN-POSITION", "5 y 0.3 12.0 0.1", true},
      {"RESTRAIN-POSITION", "5 w 0.3", false},
      {"TORSION", "1 2 3 4", true},
      {"TORSION", "1 2 3 4 0.5 180.0 2 0.1 0.0 3", true},
      {"TORSION", "1 2 3 4 0.5 180.0", false},
      {"MMFF-PIBOND", "2 3 4 5", true},
      {"MMFF-PIBOND", "2 3 4", false},
      {"ACTIVE", "", true},
      {"ACTIVE", "1 -4 9", true},
      {"GROUP", "1", false},
      {"ATOM", "7 3 H \"Polar Hydrogen\" 1 1.008 1", true},
      {"ATOM", "7", true},
      {"ATOM", "types 1 argon", false},
      {"NOVERSION", "2.1 of the key file", false},
      {"PARAMETERS", "taken from the 1996 paper", false},
      {"PARAMETERS", "mmff94.prm", true},
  };
  for (const Case& c : cases) EXPECT_EQ(fits(c.name, c.values), c.fit) << c.name << " " << c.values;
}

}  // namespace
}  // namespace varnos
