// Atom typing: keyword-file type and specific-atom records with their
// listings, undefined types and classes, unusual valences.
#include <gtest/gtest.h>

#include <sstream>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// Three atoms in a chain 1-2-3 with the given types.
std::string chain3(int t1, int t2, int t3) {
  // Each atom line ends with the type and the numbers of the bonded atoms, so the ends have one
  // neighbour and the middle atom two. The names A, B and C are placeholders that a typed atom's
  // symbol replaces.
  return "     3  chain\n"
         "     1  A   0.0 0.0 0.0  " + std::to_string(t1) + "  2\n"
         "     2  B   1.5 0.0 0.0  " + std::to_string(t2) + "  1  3\n"
         "     3  C   3.0 0.0 0.0  " + std::to_string(t3) + "  2\n";
}

TEST(KatomTest, KeywordTypeAndSpecificAtomRecordsAreStoredAndListed) {
  testing::reset_valence_state();
  ConsoleCapture console;
  testing::load_structure(chain3(5, 6, 5));
  // A class of 0 takes the number of the type or atom: type 5 gets class 5 and atom 2 gets class
  // 2. A negative number names one atom of the structure, which has three, so -2 is accepted and
  // -9 refused. The second record ends after the atomic number; it is neither refused nor listed.
  testing::set_keywords({
      "atom   5   0  Cx  \"Carbon Five\"   6  12.011  4",
      "ATOM   6   7  Hx  \"Hydrogen Six\"  1",
      "atom  -2   0  Ny  \"Atom Two\"      7  14.007  3",
      "atom 5001  1  Xx  \"Too Large\"     6  12.0    4",
      "atom  -9   0  Zz  \"No Such Atom\"  1   1.0    1",
  });
  // Drop whatever the set-up printed, so that the comparison below covers the output of katom
  // alone.
  console.clear();
  katom();

  // A type beyond the tables and an atom beyond the structure are refused.
  const std::string expected =
      "\n"
      " KATOM  --  ATOM 5001 out of Range at Keyword Line 4; Only Atom Types from 1 through 5000 and Negative Atom "
      "Numbers from -3 through -1 are Allowed\n"
      "\n"
      " KATOM  --  ATOM -9 out of Range at Keyword Line 5; Only Atom Types from 1 through 5000 and Negative Atom "
      "Numbers from -3 through -1 are Allowed\n"
      "\n"
      " Additional Atom Type Parameters :\n"
      "\n"
      "     Type  Class  Symbol  Description               Atomic    Mass   Valence\n"
      "\n"
      "       5      5     Cx    Carbon Five                  6     12.011     4\n"
      "\n"
      " Additional Atom Types for Specific Atoms :\n"
      "\n"
      "     Atom  Class  Symbol  Description               Atomic    Mass   Valence\n"
      "\n"
      "       2      2     Ny    Atom Two                     7     14.007     3\n"
      "\n"
      " Atoms with an Unusual Number of Attached Atoms :\n"
      "\n"
      " Type           Atom Name      Atom Type       Expected    Found\n"
      "\n"
      " Valence           1-Cx             5              4         1\n"
      " Valence           2-Ny             6              3         2\n"
      " Valence           3-Cx             5              4         1\n";
  // Refusals come out before the listings, and the order of the blocks is part of the check. In
  // the valence block, atom 2 is judged by its own record: 3 expected, 2 found.
  EXPECT_EQ(console.text(), expected);
  // Neither an unusual valence nor a refused record sets the abort flag here, because every atom
  // still ends up with a type and a class. The refusals are kept in a flag of their own.
  EXPECT_FALSE(output_control.abort_flag);
  EXPECT_TRUE(output_control.input_refused);

  // Type 6 took only its class: the line lacks the mass and valence.
  EXPECT_EQ(prm_atom_types.type_class(6), 7);
  // The symbol stood on the short line too, but it is not stored without the mass and valence.
  EXPECT_EQ(prm_atom_types.type_symbol(6), "");
  EXPECT_EQ(prm_atom_types.type_class(5), 5);
  EXPECT_DOUBLE_EQ(prm_atom_types.type_mass(5), 12.011);

  const AtomProperties& ap = atom_properties;
  EXPECT_EQ(ap.atom_class(1), 5);
  // The symbol of the type has replaced the name A from the structure file.
  EXPECT_EQ(atom_table.atom_name(1), "Cx");
  EXPECT_EQ(ap.atom_description(1), "Carbon Five");
  EXPECT_EQ(ap.atomic_number(1), 6);
  EXPECT_EQ(ap.atom_valence(1), 4);
  // The specific-atom record gives atom 2 its own values; its type stays 6.
  EXPECT_EQ(ap.atom_class(2), 2);
  EXPECT_EQ(atom_table.atom_name(2), "Ny");
  EXPECT_DOUBLE_EQ(ap.atom_mass(2), 14.007);
  EXPECT_EQ(atom_table.atom_type(2), 6);
}

TEST(KatomTest, UndefinedTypesAndClassesAreReportedWithoutTouchingTheTypeTables) {
  // Types 0, negative and beyond the table have no type entry; type 3 has no
  // ATOM record, so its class is 0.
  testing::reset_valence_state();
  ConsoleCapture console;
  // No atom has a bond, so the valence of 0 in the keyword record fits atom 1 and no block of
  // unusual valences appears.
  testing::load_structure(
      "     4  undefined\n"
      "     1  A   0.0 0.0 0.0      0\n"
      "     2  B   2.0 0.0 0.0     -3\n"
      "     3  C   4.0 0.0 0.0   6000\n"
      "     4  D   6.0 0.0 0.0      3\n");
  // This gives atom 1 a class of its own while its type stays 0.
  testing::set_keywords({"atom  -1  4  Q  \"Special\"  1  1.0  0"});
  console.clear();
  katom();

  // An atom is reported when either its type or its class is undefined. Atom 1 is listed in spite
  // of its class 4, because its type is 0; atom 4 has a type within the table, but its class is 0.
  const std::string expected =
      "\n"
      " Additional Atom Types for Specific Atoms :\n"
      "\n"
      "     Atom  Class  Symbol  Description               Atomic    Mass   Valence\n"
      "\n"
      "       1      4     Q     Special                      1      1.000     0\n"
      "\n"
      " Undefined Atom Types or Classes :\n"
      "\n"
      " Type          Atom Number     Atom Type     Atom Class\n"
      "\n"
      " Atom                1              0              4\n"
      " Atom                2             -3              0\n"
      " Atom                3           6000              0\n"
      " Atom                4              3              0\n";
  EXPECT_EQ(console.text(), expected);
  EXPECT_TRUE(output_control.abort_flag);
  // Types outside the table get a fixed description instead of a table entry. Atom 1 is not
  // checked, as its own record describes it.
  EXPECT_EQ(atom_properties.atom_description(2), "Undefined Atom Type");
  EXPECT_EQ(atom_properties.atom_description(3), "Undefined Atom Type");
  // With no symbol to take, the atom keeps the name from the structure file.
  EXPECT_EQ(atom_table.atom_name(3), "C");
}

TEST(KatomTest, ValuesAreReadAsWrittenOrRefusedWithTheirLine) {
  // Table of ATOM lines on a structure of one atom of type 5: the message of
  // a refused line, or none for a line that stores the clean record's values.
  struct Case {
    const char* line;
    const char* message;  // empty: type 5 is C, "Carbon", 6, 12.0, 4
  };
  // The structure has a single atom, so -1 is the only negative number in range.
  const std::string type_range =
      "; Only Atom Types from 1 through 5000 and Negative Atom Numbers from -1 through -1 are Allowed";
  // The accepted lines spell the same values differently: 1.2D1 and 0.12q2 both read as 12.0, a
  // class of 0 becomes 5, and commas may separate values. In a line separated by blanks, 12,0 is
  // refused as a decimal comma. Limits are tried one step outside, as with 5001, -2 and 1000001.
  // Type 1500 is itself in range, but its class of 0 would become 1500, above the limit of 1000.
  const Case cases[] = {
      {"atom  5  5  C  \"Carbon\"  6  12.0  4", ""},
      {"atom  +5  +5  C  \"Carbon\"  +6  1.2D1  +4", ""},
      {"atom  5  0  C  \"Carbon\"  6  0.12q2  4", ""},
      {"atom 5,5,C,\"Carbon\",6,12.0,4", ""},
      {"ATOM 5 , 5 , C , \"Carbon\" , 6 , 12.0 , 4", ""},
      {"atom  5  5  C  \"Carbon\"  6  inf  4", "ATOM inf is not a Finite Number"},
      {"atom  5  5  C  \"Carbon\"  6  twelve  4", "ATOM twelve is not a Finite Number"},
      {"atom  5  5  C  \"Carbon\"  6  1.2+1  4", "ATOM 1.2+1 is not a Finite Number"},
      {"atom  5  5  C  \"Carbon\"  6  12,0  4", "ATOM 12,0 has a Decimal Comma"},
      {"atom  5  5  C  \"Carbon\"  6 ,, 12.0  4", "ATOM , is a Comma without a Value"},
      {"atom  5  5  C  \"Carbon\"  6  12.0  4 ,", "ATOM , is a Comma without a Value"},
      {"atom  5  5  C  \"Carbon\"  6  12.0  4  2", "ATOM 2 is an Extra Value"},
      {"atom  5  5  C  \"Carbon\"  6  12.0  4.0", "ATOM 4.0 is not an Integer"},
      {"atom  5  5  C  \"Carbon\"  6  1000001  4",
       "ATOM 1000001 out of Range; Only Masses from 0 through 1000000 amu are Allowed"},
      // A type or class that is no integer would leave the rest of the line
      // to be read as the symbol.
      {"atom  5  1.5  C  \"Carbon\"  6  12.0  4", "ATOM 1.5 is not an Integer"},
      {"atom  5  ''  C  \"Carbon\"  6  12.0  4", "ATOM '' is not an Integer"},
      {"atom  abc  5  C  \"Carbon\"  6  12.0  4", "ATOM abc is not an Integer"},
      {"atom", "ATOM Lacks a Required Value"},
      {"atom  5  1200  C  \"Carbon\"  6  12.0  4",
       "ATOM 1200 out of Range; Only Atom Classes from 0 through 1000 are Allowed"},
      {"atom  -1  -4  C  \"Carbon\"  6  12.0  4",
       "ATOM -4 out of Range; Only Atom Classes from 0 through 1000 are Allowed"},
      {"atom  1500  0  C  \"Carbon\"  6  12.0  4",
       "ATOM 1500 out of Range; A Class of 0 Takes This Number; Only Atom Classes from 1 through 1000 are Allowed"},
      {"atom  0  5  C  \"Carbon\"  6  12.0  4", "ATOM 0 out of Range"},
      {"atom  5001  5  C  \"Carbon\"  6  12.0  4", "ATOM 5001 out of Range"},
      {"atom  -2  5  C  \"Carbon\"  6  12.0  4", "ATOM -2 out of Range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Start each case from empty tables; a record stored by an earlier case would otherwise hide a
    // line that stored nothing.
    testing::reset_valence_state();
    ConsoleCapture console;
    testing::load_structure(
        "     1  single\n"
        "     1  C   0.0 0.0 0.0   5\n");
    testing::set_keywords({c.line});
    console.clear();
    katom();
    const std::string message = c.message;
    const PrmAtomTypes& pt = prm_atom_types;
    // An accepted line is judged by the flags and the stored values; its console output is not
    // compared.
    if (message.empty()) {
      EXPECT_FALSE(output_control.input_refused);
      EXPECT_FALSE(output_control.abort_flag);
      // Joining the fields allows one comparison for all six. The stream prints the mass 12.0 as
      // 12, hence the 12 in the expected string.
      std::ostringstream type;
      type << pt.type_class(5) << ' ' << pt.type_symbol(5) << ' ' << pt.type_description(5) << ' '
           << pt.type_atomic_number(5) << ' ' << pt.type_mass(5) << ' ' << pt.type_valence(5);
      EXPECT_EQ(type.str(), "5 C Carbon 6 12 4");
      continue;
    }
    // The message names the value and the line; a range of types is stated
    // whole.
    std::string expected = " KATOM  --  " + message.substr(0, message.find(';')) + " at Keyword Line 1";
    if (message.find(';') != std::string::npos) expected += message.substr(message.find(';'));
    // Out-of-range messages without a semicolon are those for the type or atom number itself, such
    // as 0 or 5001; they share the range text above.
    if (message.find("out of Range") != std::string::npos && message.find(';') == std::string::npos)
      expected += type_range;
    // Only the start of the output is compared, since the list of undefined atoms follows. The 2
    // counts the newlines before and after the message.
    EXPECT_EQ(console.text().substr(0, expected.size() + 2), "\n" + expected + "\n");
    EXPECT_TRUE(output_control.input_refused);
    EXPECT_TRUE(output_control.abort_flag);  // the atom's type stays undefined
    // A refused line stores nothing, not even the values that were good: with 4.0 as the valence,
    // class 5 and mass 12.0 come earlier on the line, yet both entries stay 0. This differs from
    // the short line in the first test, which keeps its class.
    EXPECT_EQ(pt.type_class(5), 0);
    EXPECT_EQ(pt.type_mass(5), 0.0);
  }
}

}  // namespace
}  // namespace varnos
