// The forms of the values of each keyword and record, by which a line that no
// reader took is told from prose: the forms take exactly the lines that the
// reference page shows, and their alternatives, repetitions and optional
// values hold.
#include "frame/keyword_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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

std::vector<std::string> code_spans(const std::string& text) {
  std::vector<std::string> spans;
  for (std::size_t a = text.find('`'); a != std::string::npos;) {
    const std::size_t b = text.find('`', a + 1);
    if (b == std::string::npos) break;
    spans.push_back(text.substr(a + 1, b - a - 1));
    a = text.find('`', b + 1);
  }
  return spans;
}

// The example with its brackets opened (every value given) or with the
// bracketed values left out, and without the "..." that ends a list.
std::string example_values(const std::string& example, bool bracketed) {
  std::string values;
  int depth = 0;
  for (const char c : example) {
    if (c == '[') ++depth;
    else if (c == ']') --depth;
    else if (bracketed || depth == 0) values += c;
  }
  for (std::size_t p = values.find("..."); p != std::string::npos; p = values.find("...")) values.erase(p, 3);
  return values;
}

TEST(KeywordForms, EveryExampleOfTheReferencePageFitsItsNamesForm) {
  std::ifstream page(VARNOS_KEYWORD_REFERENCE);
  ASSERT_TRUE(page) << VARNOS_KEYWORD_REFERENCE;
  std::string line;
  int rows = 0;
  while (std::getline(page, line)) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::string first_cell = line.substr(1, line.find('|', 1) - 1);
    const std::string last_cell = line.substr(line.rfind('|', line.size() - 2));
    for (const std::string& name : code_spans(first_cell)) {
      const KnownName* n = known_name(name);
      ASSERT_NE(n, nullptr) << name;
      for (const std::string& example : code_spans(last_cell)) {
        const std::size_t end = example.find(' ');
        std::string head = example.substr(0, end);
        for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (head != code_spans(first_cell).front()) continue;
        const std::string values = end == std::string::npos ? std::string() : example.substr(end + 1);
        EXPECT_TRUE(fits_values(*n, example_values(values, true))) << name << ": " << example;
        EXPECT_TRUE(fits_values(*n, example_values(values, false))) << name << ": " << example;
        ++rows;
      }
    }
  }
  EXPECT_GT(rows, 250);
}

}  // namespace
}  // namespace varnos
