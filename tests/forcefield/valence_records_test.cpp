// Keyword-file records of the valence terms: every kind is read as written or
// refused with its routine, record, value and line, whatever the term
// switches; a routine whose terms are off reads its records and assigns
// nothing.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// A record kind with a clean record: its classes, then its values.
struct Kind {
  void (*routine)();
  const char* routine_name;
  const char* keyword;  // as written in the keyword file
  std::vector<std::string> classes;
  std::vector<std::string> values;
};

// Six (amplitude, phase, fold) triples.
const std::vector<std::string> kTorsionTriples = {"10",  "180", "1", "0.2", "0", "2", "1.5", "0", "3",
                                                  "0.5", "180", "4", "10",  "0", "5", "0.2", "0", "6"};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> k = {
      {kbond, "KBOND", "bond", {"2", "5"}, {"10", "0.2"}},
      {kbond, "KBOND", "bond5", {"2", "5"}, {"10", "0.2"}},
      {kbond, "KBOND", "bond4", {"2", "5"}, {"10", "0.2"}},
      {kbond, "KBOND", "bond3", {"2", "5"}, {"10", "0.2"}},
      {kbond, "KENEG", "electneg", {"2", "5", "7"}, {"0.2"}},
      {kangle, "KANGLE", "angle", {"2", "5", "7"}, {"10", "180", "0.5", "1.5"}},
      {kangle, "KANGLE", "angle5", {"2", "5", "7"}, {"10", "180", "0.5", "1.5"}},
      {kangle, "KANGLE", "angle4", {"2", "5", "7"}, {"10", "180", "0.5", "1.5"}},
      {kangle, "KANGLE", "angle3", {"2", "5", "7"}, {"10", "180", "0.5", "1.5"}},
      {kangle, "KANGLE", "anglef", {"2", "5", "7"}, {"10", "180", "0.5"}},
      {kstrbnd, "KSTRBND", "strbnd", {"2", "5", "7"}, {"10", "0.2"}},
      {kurey, "KUREY", "ureybrad", {"2", "5", "7"}, {"10", "1.5"}},
      {kangang, "KANGANG", "angang", {"5"}, {"10", "0.2", "1.5"}},
      {kopbend, "KOPBEND", "opbend", {"2", "5", "7", "9"}, {"10"}},
      {kopdist, "KOPDIST", "opdist", {"2", "5", "7", "9"}, {"10"}},
      {kimprop, "KIMPROP", "improper", {"2", "5", "7", "9"}, {"10", "180"}},
      {kimptor, "KIMPTOR", "imptors", {"2", "5", "7", "9"}, {"10", "180", "1", "0.2", "0", "2", "1.5", "0", "3"}},
      {ktors, "KTORS", "torsion", {"2", "5", "7", "9"}, kTorsionTriples},
      {ktors, "KTORS", "torsion5", {"2", "5", "7", "9"}, kTorsionTriples},
      {ktors, "KTORS", "torsion4", {"2", "5", "7", "9"}, kTorsionTriples},
      {kpitors, "KPITORS", "pitors", {"2", "5"}, {"10"}},
      {kstrtor, "KSTRTOR", "strtors", {"2", "5", "7", "9"}, {"10", "0.2", "1.5"}},
  };
  return k;
}

std::string joined(const std::vector<std::string>& tokens, const std::string& separator) {
  std::string s;
  for (const std::string& t : tokens) s += (s.empty() ? "" : separator) + t;
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> all_tokens(const Kind& k) {
  std::vector<std::string> t = k.classes;
  t.insert(t.end(), k.values.begin(), k.values.end());
  return t;
}

// Runs the kind's routine on a one-atom structure whose keyword file holds a
// comment and then the record (keyword-file line 2); returns what it printed.
std::string run_record(const Kind& k, const std::string& record) {
  ConsoleCapture console;
  testing::set_up_force_field(console, testing::structure_xyz({1}, {}), testing::generic_atom_types(),
                              {"# one record", record});
  k.routine();
  return console.text();
}

// Where a malformed form puts its text in the clean record.
enum class Place { first_value, first_class, last_class, after_classes, end, instead_of_last_class };

struct Form {
  Place place;
  const char* text;
  const char* problem;  // the message after "<ROUTINE>  --  <RECORD> <value> "
};

// The record's values with the form's text in its place.
std::string malformed(const Kind& k, const Form& f) {
  std::vector<std::string> classes = k.classes, values = k.values;
  switch (f.place) {
    case Place::first_value: values.front() = f.text; break;
    case Place::first_class: classes.front() = f.text; break;
    case Place::last_class: classes.back() = f.text; break;
    case Place::after_classes: classes.push_back(f.text); break;
    case Place::end: values.push_back(f.text); break;
    case Place::instead_of_last_class:
      classes.pop_back();
      return joined(classes, " ");
  }
  return joined(classes, " ") + " " + joined(values, " ");
}

TEST(ValenceRecordsTest, MalformedValuesAreRefusedWithRoutineRecordValueAndLine) {
  const Form forms[] = {
      {Place::first_value, "1,5", "1,5 has a Decimal Comma"},
      {Place::after_classes, ", ,", ", is a Comma without a Value"},
      {Place::end, ",", ", is a Comma without a Value"},
      {Place::end, "7", "7 is an Extra Value"},
      {Place::first_value, "abc", "abc is not a Finite Number"},
      {Place::first_value, "1.5-3", "1.5-3 is not a Finite Number"},
      {Place::instead_of_last_class, "", "Lacks a Required Value"},
      {Place::first_class, "1001", "1001 out of Range"},
      {Place::last_class, "5.5", "5.5 is not an Integer"},
  };
  for (const Kind& k : kinds()) {
    for (const Form& f : forms) {
      const std::string values = malformed(k, f);
      const std::string record = std::string(k.keyword) + " " + values;
      SCOPED_TRACE(record);
      // A missing value is named by the values that the record gives.
      const std::string value = f.place == Place::instead_of_last_class && !values.empty() ? values + " " : "";
      std::string message = " " + std::string(k.routine_name) + "  --  " + upper(k.keyword) + " " + value +
                            f.problem + " at Keyword Line 2";
      if (f.place == Place::first_class)
        message += std::string(k.keyword) == "angang" ? "; Only Atom Classes from 1 through 1000 are Allowed"
                                                      : "; Only Atom Classes from -1000 through 1000 are Allowed";
      // The message alone: the record is neither listed nor stored.
      EXPECT_EQ(run_record(k, record), "\n" + message + "\n");
      EXPECT_TRUE(output_control.input_refused);
    }
  }
}

TEST(ValenceRecordsTest, TorsionPhasesBeyondAWrappableRangeAreRefused) {
  for (const Kind& k : kinds()) {
    if (k.values.size() < 3 || k.values[2] != "1") continue;  // the fold records
    Kind b = k;
    b.values[4] = "-1.5e6";  // the second phase
    const std::string record = std::string(k.keyword) + " " + joined(all_tokens(b), " ");
    SCOPED_TRACE(record);
    EXPECT_EQ(run_record(k, record), "\n " + std::string(k.routine_name) + "  --  " + upper(k.keyword) +
                                         " -1.5e6 out of Range at Keyword Line 2; Only Torsion Phases from "
                                         "-1000000 through 1000000 Degrees are Allowed\n");
  }
}

TEST(ValenceRecordsTest, SignsExponentLettersAndCommasReadAsTheCleanRecord) {
  const std::map<std::string, std::string> exponents = {
      {"10", "1D1"}, {"0.2", "0.2Q0"}, {"1.5", "15d-1"}, {"180", "1.8E2"}, {"0.5", "5q-1"}};
  for (const Kind& k : kinds()) {
    const std::vector<std::string> tokens = all_tokens(k);
    const std::string clean = run_record(k, std::string(k.keyword) + " " + joined(tokens, " "));
    ASSERT_NE(clean.find(" Additional "), std::string::npos) << k.keyword;
    std::vector<std::string> signed_tokens, lettered;
    for (const std::string& t : tokens) {
      signed_tokens.push_back("+" + t);
      const auto e = exponents.find(t);
      lettered.push_back(e == exponents.end() ? t : e->second);
    }
    for (const std::string& values :
         {joined(signed_tokens, " "), joined(lettered, " "), joined(tokens, ","), joined(tokens, " , ")}) {
      const std::string record = std::string(k.keyword) + " " + values;
      SCOPED_TRACE(record);
      EXPECT_EQ(run_record(k, record), clean);
      EXPECT_FALSE(output_control.input_refused);
    }
  }
}

// What a routine may change besides its parameter tables: the per-item
// values, the term lists, the angles' fourth atoms, the switches and the
// abort flag.
std::string assignment_state() {
  std::ostringstream s;
  s << bond_params.bond_k.size() << ' ' << angle_params.angle_k.size() << ' ' << torsion_params.torsion_fold1.size()
    << ' ' << strbnd_terms.strbnd_count << ' ' << urey_terms.urey_count << ' ' << angang_terms.angang_count << ' '
    << opbend_terms.opbend_count << ' ' << opdist_terms.opdist_count << ' ' << improp_terms.improp_count << ' '
    << imptor_terms.imptor_count << ' ' << pitors_terms.pitors_count << ' ' << strtor_terms.strtor_count << " |";
  for (int i = 1; i <= angle_list.angle_count; ++i) s << ' ' << angle_list.angle_atoms(4, i);
  s << " |";
  for (int k = 1; k <= 24; ++k) s << term_switches.slot(k);
  s << ' ' << output_control.abort_flag;
  return s.str();
}

TEST(ValenceRecordsTest, RecordsOfSwitchedOffTermsAreReadAndNothingIsAssigned) {
  // Ethylene: carbons 1 and 2 (class 1), each with two atoms of class 2.
  // With its terms on, each routine would assign values or make terms from
  // the clean record, whose classes are these.
  const std::string xyz =
      testing::structure_xyz({1, 1, 2, 2, 2, 2}, {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}});
  const std::map<std::string, std::string> classes = {
      {"bond", "1 2"},      {"angle", "2 1 2"},     {"strbnd", "2 1 2"},   {"ureybrad", "2 1 2"},
      {"angang", "1"},      {"opbend", "2 1 0 0"},  {"opdist", "1 0 0 0"}, {"improper", "1 0 0 0"},
      {"imptors", "0 0 1 0"}, {"torsion", "2 1 1 2"}, {"pitors", "1 1"},     {"strtors", "2 1 1 2"}};
  for (const Kind& k : kinds()) {
    const auto c = classes.find(k.keyword);
    if (c == classes.end()) continue;
    const std::string values = joined(k.values, " ");
    const std::string bad = std::string(k.keyword) + " " + joined(k.classes, " ") + " " + values + " extra";
    SCOPED_TRACE(bad);
    ConsoleCapture console;
    testing::set_up_force_field(console, xyz, testing::generic_atom_types(),
                                {std::string(k.keyword) + " " + c->second + " " + values, bad});
    for (int s = 1; s <= 24; ++s) term_switches.slot(s) = false;
    const std::string before = assignment_state();
    k.routine();
    EXPECT_EQ(assignment_state(), before);
    const std::string text = console.text();
    EXPECT_EQ(text.rfind("\n Additional ", 0), 0u) << text;
    EXPECT_NE(text.find("\n " + std::string(k.routine_name) + "  --  " + upper(k.keyword) +
                        " extra is an Extra Value at Keyword Line 2\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Undefined"), std::string::npos) << text;
    EXPECT_TRUE(output_control.input_refused);
  }
}

TEST(ValenceRecordsTest, BondsAndAnglesAreAssignedWhateverTheSwitchesForTheBornRadii) {
  ConsoleCapture console;
  testing::set_up_force_field(console, testing::read_fixture("valence_ethane.xyz"),
                              testing::read_fixture("valence_ethane.prm"), {"bond 1 1 300.0 1.5"});
  for (int s = 1; s <= 24; ++s) term_switches.slot(s) = false;
  // The set-up's order: the records, whatever the switches, then the values.
  kbond();
  kangle();
  assign_bond_params();
  assign_angle_params();
  ASSERT_EQ(bond_params.bond_k.size(), 7);
  EXPECT_DOUBLE_EQ(bond_params.bond_length(1), 1.5);
  ASSERT_EQ(angle_params.angle_k.size(), 12);
  EXPECT_GT(angle_params.angle_ideal(1), 100.0);
  EXPECT_FALSE(output_control.abort_flag);
}

}  // namespace
}  // namespace varnos
