// Atomic multipoles: the readings of a MULTIPOLE line and its frame kind, the
// four look-up stages, keyword-file records ahead of the parameter file's,
// atomic units, component counts, the reduction to sites, bad records and
// degenerate atom frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forcefield/mechanic.h"
#include "support/console_capture.h"
#include "system/multipole_sites.h"
#include "system/nonbonded_sites.h"
#include "valence_setup_support.h"

namespace varnos {
namespace {

using testing::ConsoleCapture;

// Factor applied to the dipole components when they are assigned to atoms; charges are left as
// written.
constexpr double BOHR = 0.52917721092;
// Equal to BOHR * BOHR / 3, that is 0.28002852 / 3. It is written out in full because the test
// below compares quadrupole values exactly, down to the last bit.
constexpr double QUADRUPOLE_UNIT = 0.09334284018569007;

// A multipole record: the first line, then the dipole and the quadrupole's
// lower triangle.
std::vector<std::string> record(const std::string& first, const std::string& dipole = "0 0 0",
                                const std::string& xx = "0", const std::string& yx_yy = "0 0",
                                const std::string& zx_zy_zz = "0 0 0") {
  return {"multipole " + first, dipole, xx, yx_yy, zx_zy_zz};
}

// Gives the records as one text to append to a parameter file. Keyword-file records are passed as
// separate lines instead.
std::string lines(const std::vector<std::string>& l) {
  std::string s;
  for (const std::string& x : l) s += x + "\n";
  return s;
}

// Strings records together line by line in the order given, which is also the order of their
// keyword line numbers.
std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The count of values on the first line says how many frame atoms it names;
// a line that does not read whole under that count is refused, and so is a
// charge written as an integer after frame atoms ("12 7 8 9" is a record whose
// charge was left out, not a charge of 9).
TEST(KmpoleTest, FirstLineIsReadByItsCountOfValuesAndTheSignsGiveTheFrameKind) {
  struct Case {
    const char* text;
    // The frame numbers as written, signs included, with 0 for one that is not named.
    int z, x, y;
    double charge;
    const char* kind;
    const char* message;  // after " KMPOLE  --  MULTIPOLE "
  };
  // The last value is the charge, and those between it and the site are z, x and y in that order.
  // "12 2" is accepted because no frame atom precedes the charge, while "12 7 8" needs a decimal
  // point to show that 8 is one. The signs pick the kind: -7 -7 is a Bisector, -7 -7 -7 a 3-Fold,
  // 7 -8 -9 a Z-Bisect, and a negative y alone leaves Z-then-X.
  const Case cases[] = {
      {"12 -7 -7 0.25", -7, -7, 0, 0.25, "Bisector", ""},
      {"12 -7 -7 -7 0.25", -7, -7, -7, 0.25, "3-Fold", ""},
      {"12 7 8 9 0.25", 7, 8, 9, 0.25, "Z-then-X", ""},
      {"12 7 8 -9 0.25", 7, 8, -9, 0.25, "Z-then-X", ""},
      {"12 7 -8 -9 0.25", 7, -8, -9, 0.25, "Z-Bisect", ""},
      {"12 7 8 0.25", 7, 8, 0, 0.25, "Z-then-X", ""},
      {"12, 7, 8, 2.5d-1", 7, 8, 0, 0.25, "Z-then-X", ""},
      {"12 7 0.25", 7, 0, 0, 0.25, "Z-Only", ""},
      {"12 -7 0.25", -7, 0, 0, 0.25, "Bisector", ""},
      {"12 0.25", 0, 0, 0, 0.25, "None", ""},
      {"12 2", 0, 0, 0, 2.0, "None", ""},
      {"12 7 8 9", 0, 0, 0, 0.0, "", "9 is a Charge without a Decimal Point at Keyword Line 1"},
      {"12 7 8", 0, 0, 0, 0.0, "", "8 is a Charge without a Decimal Point at Keyword Line 1"},
      {"12 -7 -7 abc", 0, 0, 0, 0.0, "", "abc is not a Finite Number at Keyword Line 1"},
      {"12 7 8 -", 0, 0, 0, 0.0, "", "- is not a Finite Number at Keyword Line 1"},
      {"12 7 8 0,05", 0, 0, 0, 0.0, "", "0,05 has a Decimal Comma at Keyword Line 1"},
      {"12 7 8 9 0.25 0.5", 0, 0, 0, 0.0, "", "0.5 is an Extra Value at Keyword Line 1"},
      {"12 7 nan", 0, 0, 0, 0.0, "", "nan is not a Finite Number at Keyword Line 1"},
      {"12", 0, 0, 0, 0.0, "", "12 Lacks a Required Value at Keyword Line 1"},
      {"1.5 0.25", 0, 0, 0, 0.0, "", "1.5 is not an Integer at Keyword Line 1"},
      {"12 7 9000 0.25", 0, 0, 0, 0.0, "",
       "9000 out of Range at Keyword Line 1; Only Atom Types from -5000 through 5000 are Allowed"},
  };
  // The range does not depend on the argument, so the lambda ignores it. It is handed over twice
  // below, and its name is the one that the message for 9000 prints.
  const auto types = [](int) { return values_between(-MAXTYP, MAXTYP).named("Atom Types"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The checks below read the global refusal flag and the marks on taken lines, so a row must
    // not start with those of the row before.
    reset_run_state();
    ConsoleCapture console;
    const std::vector<std::string> text = {std::string("multipole ") + c.text, "0 0 0", "0", "0 0", "0 0 0"};
    // The reader asks for lines by number from 1, hence k - 1. It gets views into text, which
    // therefore has to outlive this object. Inside the loop the name hides the function lines().
    const RecordLines lines{"KMPOLE", ValueLine::File::keyword, 5,
                            [&text](int k) -> std::string_view { return text[static_cast<std::size_t>(k - 1)]; },
                            OnRefusal::stop_after_setup};
    MultipoleRecord r;
    const bool read = read_multipole(lines, 1, MultipoleNumbers{types, types}, r);
    // An empty message in the table stands for a record that must be accepted, and the next two
    // checks derive the expected result and refusal flag from it.
    const std::string message = *c.message == '\0' ? "" : std::string("\n KMPOLE  --  MULTIPOLE ") + c.message + "\n";
    EXPECT_EQ(console.text(), message);
    EXPECT_EQ(read, message.empty());
    EXPECT_EQ(output_control.input_refused, !read);
    // The five lines count as taken even when the first is refused. Otherwise the four lines of
    // numbers would be reported again at the end of the set-up as following no record.
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(line_taken(ValueLine{ValueLine::File::keyword, k})) << k;
    // After a refusal the contents of r are left unchecked.
    if (!read) continue;
    EXPECT_EQ(r.site, 12);
    EXPECT_EQ(r.z, c.z);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    // Exact, since 0.25 and 2.0 have exact binary forms; 2.5d-1 must read as the same 0.25.
    EXPECT_EQ(r.values[0], c.charge);
    EXPECT_EQ(multipole_frame_kind(r.z, r.x, r.y), c.kind);
  }
}

// Atom 1 (type 1) bonded to atom 2 (type 2) and atom 3 (type 3); atom 2
// bonded to atom 4 (type 4).
const std::string branched = testing::structure_xyz({1, 2, 3, 4}, {{1, 2}, {1, 3}, {2, 4}});

// The test follows atom 1, whose neighbours are atoms 2 and 3, with atom 4 one bond further on
// through atom 2. An entry applies only if atoms of the types it names are found there, and among
// those that apply the one naming more frame atoms wins, wherever it stands in the file.
TEST(KmpoleTest, StagesPreferFramesWhoseAtomsAreFoundOverLessSpecificEntries) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    const char* kind;
    int z, x;
    double charge;
  };
  // Type 5 is nowhere in the structure, so "1 2 5" fails and the z-only entry with charge 0.1 is
  // used. Type 6 is missing too, so "1 6" gives way to the entry without a frame. With no entry
  // for type 1 the frame name stays empty and the values stay 0.
  const Case cases[] = {
      {"x atom bonded", join({record("1 2 0.1"), record("1 2 3 0.3")}), "Z-then-X", 2, 3, 0.3},
      {"x atom through the z atom", join({record("1 2 0.1"), record("1 2 4 0.4")}), "Z-then-X", 2, 4, 0.4},
      {"x atom missing", join({record("1 2 0.1"), record("1 2 5 0.5")}), "Z-Only", 2, 0, 0.1},
      {"z atom before none", join({record("1 0.6"), record("1 2 0.1")}), "Z-Only", 2, 0, 0.1},
      {"no frame atom found", join({record("1 6 0.1"), record("1 0.6")}), "None", 0, 0, 0.6},
      {"no entry of the type", join({record("2 0.7")}), "", 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture console;
    // The entries go into the parameter file and the keyword list is empty. That is why the
    // console must stay silent at the end: the listing covers keyword records.
    testing::set_up_force_field(console, branched, testing::generic_atom_types() + lines(c.entries), {});
    kmpole();
    const MpoleSites& m = mpole_sites;
    EXPECT_EQ(m.mpole_frame(1), c.kind);
    // The stored axes are atom numbers. In this structure each atom's number equals its type, so
    // the z of 2 is atom 2.
    EXPECT_EQ(m.mpole_zaxis(1), c.z);
    EXPECT_EQ(m.mpole_xaxis(1), c.x);
    EXPECT_EQ(m.mpole_yaxis(1), 0);
    EXPECT_EQ(m.mpole_local(1, 1), c.charge);
    EXPECT_EQ(console.text(), "");
  }
}

TEST(KmpoleTest, KeywordRecordsComeFirstAreListedAndTakeAtomicUnits) {
  ConsoleCapture console;
  // The same frame as the keyword record below but with other values, so the result shows which of
  // the two was used.
  const std::string prm = testing::generic_atom_types() + lines(record("1 2 3 0.1", "0.1 0 0"));
  testing::set_up_force_field(console, branched, prm,
                              record("1 2 3 -0.25", "0 0.5 0", "0.1", "0 -0.2", "0.3 0 0.1"));
  kmpole();
  // In the listing the dipole and quadrupole lines carry no type or frame, and these blanks put
  // their numbers under the charge column.
  const std::string pad(48, ' ');
  EXPECT_EQ(console.text(),
            "\n"
            " Additional Atomic Multipole Parameters :\n"
            "\n"
            "     Atom Type     Coordinate Frame Definition        Multipole Moments\n"
            "\n"
            "         1          2      3      0   Z-then-X   -0.25000\n" +
                pad + "  0.00000  0.50000  0.00000\n" + pad + "  0.10000\n" + pad + "  0.00000 -0.20000\n" + pad +
                "  0.30000  0.00000  0.10000\n");
  // The keyword record is put first and the parameter file's entry moves to place 2. Its key has
  // four digits for each of site, z, x and y, so 1 2 3 0 gives 0001000200030000.
  EXPECT_EQ(prm_mpole.prm_mpole_key.count(), 2);
  EXPECT_EQ(prm_mpole.prm_mpole_key(2), "0001000200030000");
  // The dipole x of the moved entry, still 0.1. Table values stay as written, and the change of
  // units is made on the values assigned to atoms.
  EXPECT_EQ(prm_mpole.prm_mpole_values(2, 2), 0.1);
  const Array2<double>& l = mpole_sites.mpole_local;
  // Place 1 of an atom's values is the charge, 2 to 4 are the dipole and 5 to 13 the quadrupole by
  // rows. The dipole y of 0.5 is therefore at place 3.
  EXPECT_EQ(l(1, 1), -0.25);
  EXPECT_EQ(l(3, 1), 0.5 * BOHR);
  // The record gives the lower triangle and the upper one mirrors it: zx = 0.3 appears again as
  // xz.
  const double q[9] = {0.1, 0, 0.3, 0, -0.2, 0, 0.3, 0, 0.1};  // xx xy xz yx yy yz zx zy zz
  for (int v = 0; v < 9; ++v) EXPECT_EQ(l(5 + v, 1), q[v] * QUADRUPOLE_UNIT) << v;
  EXPECT_EQ(mpole_sites.mpole_size(1), 13);
  EXPECT_FALSE(output_control.abort_flag);
}

TEST(KmpoleTest, ComponentCountFollowsTheHighestNonZeroValue) {
  struct Case {
    std::vector<std::string> rec;
    int size;
  };
  // The size covers whole ranks: 0 for nothing, 1 for a charge, 4 with a dipole and 13 with a
  // quadrupole. In the last row yx is the highest value written, at place 8, and the size still
  // goes up to 13.
  const Case cases[] = {
      {record("1 0"), 0},
      {record("1 0.2"), 1},
      {record("1 0", "0 0 0.3"), 4},
      {record("1 0", "0 0 0", "0", "0 0", "0 0 0.4"), 13},
      {record("1 0", "0 0 0", "0", "0.1 0"), 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ConsoleCapture console;
    testing::set_up_force_field(console, testing::structure_xyz({1, 2}, {{1, 2}}),
                                testing::generic_atom_types() + lines(c.rec), {});
    kmpole();
    EXPECT_EQ(mpole_sites.mpole_size(1), c.size);
    // Type 2 has no record, so its atom has no components.
    EXPECT_EQ(mpole_sites.mpole_size(2), 0);
  }
}

TEST(KmpoleTest, SitesAreReducedHereOnlyWithoutPolarizationAndSolvation) {
  struct Case {
    bool polarize, solvate, multipoles;
    int count;
    bool mpoleterm;
  };
  const Case cases[] = {
      {false, false, true, 2, true},
      {true, false, true, 3, true},
      {false, true, true, 3, true},
      {false, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.polarize) + std::to_string(c.solvate) + std::to_string(c.multipoles));
    ConsoleCapture console;
    // Types 1 and 3 have charges and type 2 has none, so a reduction drops the middle atom and
    // makes site numbers differ from atom numbers.
    const std::string prm =
        testing::generic_atom_types() + (c.multipoles ? lines(join({record("1 0.2"), record("3 -0.2")})) : "");
    testing::set_up_force_field(console, testing::structure_xyz({1, 2, 3}, {{1, 2}, {2, 3}}), prm, {});
    // Set after the force field is set up and before kmpole, which reads both switches to decide
    // whether to reduce.
    term_switches.polarizeterm = c.polarize;
    term_switches.solvateterm = c.solvate;
    // Emptied so that the allocation check below sees what this call of kmpole does and nothing
    // left from an earlier row.
    induced_dipoles = InducedDipoles{};
    kmpole();
    const MpoleSites& m = mpole_sites;
    EXPECT_EQ(m.mpole_count, c.count);
    EXPECT_EQ(term_switches.mpoleterm, c.mpoleterm);
    // kmpole provides the induced dipole arrays itself when polarization is off and leaves them
    // unallocated when it is on.
    EXPECT_EQ(induced_dipoles.induced_d.allocated(), !c.polarize);
    // After the reduction the arrays go by site and no longer by atom. Site 2 is atom 3, so its
    // charge of -0.2 is in column 2.
    if (c.count == 2) {
      EXPECT_EQ(m.mpole_atom(1), 1);
      EXPECT_EQ(m.mpole_atom(2), 3);
      EXPECT_EQ(m.mpole_site_of_atom(3), 2);
      EXPECT_EQ(m.mpole_local(1, 2), -0.2);
      EXPECT_EQ(m.mpole_frame(2), "None");
    } else {
      // Also reached by the row without multipoles. In both situations no site has been numbered,
      // and the map holds 0 for each atom.
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(m.mpole_site_of_atom(i), 0);
    }
  }
}

TEST(KmpoleTest, SpecificAtomsOverrideTheLookUpAndBadRecordsStopTheRun) {
  ConsoleCapture console;
  const std::vector<std::string> keys = join({record("-1 2 -3 0.5"), record("-1 99 3 0.5"), record("-9 0.5"),
                                              record("1 7000 0.5"), {"multipole -2 inf"}});
  testing::set_up_force_field(console, branched, testing::generic_atom_types() + lines(record("1 2 3 0.1")), keys);
  kmpole();
  const std::string pad(48, ' ');
  EXPECT_EQ(console.text(),
            "\n KMPOLE  --  MULTIPOLE 99 out of Range at Keyword Line 6; Only Atom Numbers from -4 through 4 are "
            "Allowed\n"
            "\n KMPOLE  --  MULTIPOLE -9 out of Range at Keyword Line 11; Only Negative Atom Numbers from -4 through -1 "
            "are Allowed\n"
            "\n KMPOLE  --  MULTIPOLE 7000 out of Range at Keyword Line 16; Only Atom Types from -5000 through 5000 "
            "are Allowed\n"
            "\n KMPOLE  --  MULTIPOLE inf is not a Finite Number at Keyword Line 21\n"
            "\n"
            " Additional Atomic Multipoles for Specific Atoms :\n"
            "\n"
            "      Atom         Coordinate Frame Definition        Multipole Moments\n"
            "\n"
            "         1          2      3      0   Bisector    0.50000\n" +
                pad + "  0.00000  0.00000  0.00000\n" + pad + "  0.00000\n" + pad + "  0.00000  0.00000\n" + pad +
                "  0.00000  0.00000  0.00000\n");
  EXPECT_TRUE(output_control.input_refused);
  // The parameter entry for type 1 would have given Z-then-X and 0.1. The record for atom 1
  // replaces both, its negative x number making the frame a Bisector.
  EXPECT_EQ(mpole_sites.mpole_frame(1), "Bisector");
  // The sign of -3 served to choose the frame kind; the axis itself is stored as plain atom number
  // 3.
  EXPECT_EQ(mpole_sites.mpole_xaxis(1), 3);
  EXPECT_EQ(mpole_sites.mpole_local(1, 1), 0.5);
}

// Keyword-file records that would be dropped or change the energy without a
// word: lines that do not all read (cut off by the end of the file, a comment
// line within the record), a site that names nothing, and atom frames whose
// axes are undefined.  Each is rejected and stops the set-up.
TEST(KmpoleTest, UnreadableRecordsAndDegenerateAtomFramesStopTheRun) {
  struct Case {
    std::vector<std::string> keys;
    const char* message;
  };
  // A comment line inside a record is read as its next line, not skipped. In the column row, 5
  // characters and 114 blanks put -0.125 at columns 120 to 125, across the limit. With a negative
  // site the frame numbers are atoms and are compared without sign, so 1 is the site -1 itself.
  // Repeats are refused here, though type records allow them, since two atoms can share a type.
  const Case cases[] = {
      {{"multipole -1 2 3 0.5", "0 0 0", "0", "0 0"},
       "MULTIPOLE Record Cut Off by the End of the File at Keyword Line 1; Only 3 of Its 4 Continuation Lines Follow "
       "It"},
      {{"multipole 1 2 3 0.5", "# dipole", "0 0 0", "0", "0 0", "0 0 0"},
       "MULTIPOLE # is not a Finite Number at Keyword Line 2"},
      {{"multipole 1 2 3 0.5", "0 0 0", "0", "0 zero", "0 0 0"},
       "MULTIPOLE zero is not a Finite Number at Keyword Line 4"},
      {{"multipole 1 2 3 0.5", "0 0 0", "0", "0 0", "0 0 0" + std::string(114, ' ') + "-0.125"},
       "MULTIPOLE -0.125 Runs past Column 120 at Keyword Line 5; Only Columns through 120 are Read"},
      {{"multipole 1.5 0.5", "0 0 0", "0", "0 0", "0 0 0"}, "MULTIPOLE 1.5 is not an Integer at Keyword Line 1"},
      {record("0 0.5"),
       "MULTIPOLE 0 out of Range at Keyword Line 1; Only Atom Types from 1 through 5000 are Allowed"},
      {record("-1 1 3 0.5"), "MULTIPOLE 1 Names the Site Itself as a Frame Atom at Keyword Line 1"},
      {record("-1 2 -3 -1 0.5"), "MULTIPOLE -1 Names the Site Itself as a Frame Atom at Keyword Line 1"},
      {record("-1 2 2 0.5"), "MULTIPOLE 2 Names a Frame Atom Twice at Keyword Line 1"},
      {record("-1 -2 -3 -2 0.5"), "MULTIPOLE -2 Names a Frame Atom Twice at Keyword Line 1"},
      {record("-1 2 -3 -3 0.5"), "MULTIPOLE -3 Names a Frame Atom Twice at Keyword Line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys[0]);
    ConsoleCapture console;
    testing::set_up_force_field(console, branched, testing::generic_atom_types() + lines(record("1 2 3 0.1")),
                                c.keys);
    // The lines as written, past column 120.
    key_file.key_written.assign(static_cast<long>(c.keys.size()), std::string());
    // The refusal for a value beyond the column limit quotes text past that limit, so the full
    // line has to be available here.
    for (std::size_t i = 0; i < c.keys.size(); ++i) key_file.key_written(static_cast<long>(i + 1)) = c.keys[i];
    kmpole();
    EXPECT_EQ(console.text(), "\n KMPOLE  --  " + std::string(c.message) + "\n");
    EXPECT_TRUE(output_control.input_refused);
    // The parameter file's own entry is the one left, as the refused record was not added to the
    // table.
    EXPECT_EQ(prm_mpole.prm_mpole_key.count(), 1);
    EXPECT_EQ(mpole_sites.mpole_local(1, 1), 0.1);  // the parameter file's entry
  }
}

// A refused record takes as its own only the lines of numbers that follow its
// refused line, up to its fourth continuation line, so that a line of
// numbers after a short record and another line follows no record and is
// refused at the end of the set-up, as any such line is.
TEST(KmpoleTest, RefusedRecordTakesOnlyItsLinesOfNumbers) {
  // The lines of each row are numbered from 1 in the messages, in the order given here.
  const struct {
    std::vector<std::string> keys;
    std::string messages;
  } cases[] = {
      {{"multipole 1 2 3 abc", "charge 1 0.1", "0 0 0.15"},
       "\n KMPOLE  --  MULTIPOLE abc is not a Finite Number at Keyword Line 1\n"
       "\n MECHANIC  --  Line of Numbers 0 0 0.15 Follows No Record that Reads It at Keyword Line 3; Line 2 before "
       "It Begins with charge\n"},
      {{"multipole 1 2 3 0.5", "0 0 0", "zero", "polarize 1 0.5", "0 0", "0 0 0"},
       "\n KMPOLE  --  MULTIPOLE zero is not a Finite Number at Keyword Line 3\n"
       "\n MECHANIC  --  Line of Numbers 0 0 Follows No Record that Reads It at Keyword Line 5; Line 4 before It "
       "Begins with polarize\n"
       "\n MECHANIC  --  Line of Numbers 0 0 0 Follows No Record that Reads It at Keyword Line 6; Line 4 before It "
       "Begins with polarize\n"},
      // A refused record of full length takes its four lines of numbers.
      {{"multipole 1 2 3 abc", "0 0 0", "0", "0 0", "0 0 0", "charge 1 0.1"},
       "\n KMPOLE  --  MULTIPOLE abc is not a Finite Number at Keyword Line 1\n"},
  };
  for (const auto& c : cases) {
    // Two rows begin with the same line, so the third line is added to tell them apart. A row
    // therefore needs at least three lines.
    SCOPED_TRACE(c.keys[0] + " / " + c.keys[2]);
    ConsoleCapture console;
    testing::set_up_force_field(console, branched, testing::generic_atom_types() + lines(record("1 2 3 0.1")),
                                c.keys);
    kmpole();
    keyword_file_lines("MECHANIC").refuse_untaken_number_lines();
    EXPECT_EQ(console.text(), c.messages);
    EXPECT_TRUE(output_control.input_refused);
  }
}

// The keyword-file records are read and checked whatever the term switches;
// with every term that uses multipoles off nothing is assigned.
TEST(KmpoleTest, RecordsAreCheckedWhenTheTermsAreOff) {
  ConsoleCapture console;
  testing::set_up_force_field(console, branched, testing::generic_atom_types() + lines(record("1 2 3 0.1")),
                              join({record("1 2 3 0.2"), record("2 0,5")}));
  // kmpole still runs with the four switches off, so a user hears of a faulty record even when the
  // energy would not use it.
  TermSwitches& t = term_switches;
  t.mpoleterm = t.polarizeterm = t.solvateterm = t.rxnfieldterm = false;
  kmpole();
  EXPECT_EQ(console.text(), "\n KMPOLE  --  MULTIPOLE 0,5 has a Decimal Comma at Keyword Line 6\n");
  EXPECT_TRUE(output_control.input_refused);
  // The first keyword record is sound, yet it is not added either: with the terms off, records are
  // checked and then dropped.
  EXPECT_EQ(prm_mpole.prm_mpole_key.count(), 1);
  // No per-atom arrays exist after this call, so code that reads them must first see that a
  // multipole term is on.
  EXPECT_FALSE(mpole_sites.mpole_frame.allocated());
}

TEST(KmpoleTest, TooManyEntriesStopsTheRunWithoutStoringBeyondTheTable) {
  ConsoleCapture console;
  testing::set_up_force_field(console, branched, testing::generic_atom_types(),
                              join({record("1 0.1"), record("2 0.2")}));
  PrmMpole& p = prm_mpole;
  // Fills places 1 to MAXNMP - 1 and leaves one free, while the keyword file brings two records.
  // The pair does not fit although the first of them alone would.
  for (int j = 1; j < MAXNMP; ++j) {
    p.prm_mpole_key.set(j, written_key(3, j % 7, 0, 0));
    p.prm_mpole_frame_kind(j) = "Z-Only";
  }
  kmpole();
  EXPECT_EQ(console.text(), "\n KMPOLE  --  Too many Atomic Multipole Parameters\n");
  // A full table sets the abort flag, not the refusal flag that faulty records set.
  EXPECT_TRUE(output_control.abort_flag);
  // Neither record was stored. The count is unchanged and the next check finds entry 1 where it
  // was, so the old entries were not moved to make room before the limit was tested.
  EXPECT_EQ(p.prm_mpole_key.count(), MAXNMP - 1);
  EXPECT_EQ(p.prm_mpole_key(1), written_key(3, 1, 0, 0).str());
  EXPECT_LE(p.prm_mpole_key.stored(), MAXNMP);
}

TEST(KmpoleTest, TheReducedSitesTakeTheHandednessOfTheStructure) {
  // Site atom at the origin, z atom (0,0,1.2), x atom (1.1,0,0.3) and y atom
  // (0.2,1,0.4): the signed volume is -1.32, against the record's positive y.
  const std::string xyz =
      "4  chiral centre\n"
      "1  C  0.0  0.0  0.0  1  2  3  4\n"
      "2  C  0.0  0.0  1.2  2  1\n"
      "3  C  1.1  0.0  0.3  3  1\n"
      "4  C  0.2  1.0  0.4  4  1\n";
  ConsoleCapture console;
  testing::set_up_force_field(console, xyz, testing::generic_atom_types() + lines(record("1 2 3 4 0.1", "0 0.2 0")),
                              {});
  // Both must be off, because the sites are reduced in kmpole only then, and the handedness is
  // applied along with that reduction.
  term_switches.polarizeterm = term_switches.solvateterm = false;
  kmpole();
  const MpoleSites& m = mpole_sites;
  ASSERT_EQ(m.mpole_count, 1);
  EXPECT_EQ(m.mpole_frame(1), "Z-then-X");
  EXPECT_EQ(m.mpole_zaxis(1), 2);
  EXPECT_EQ(m.mpole_xaxis(1), 3);
  // The y atom is still atom 4, and its negative sign records that the frame was mirrored. It
  // changes together with the y component of the dipole below, from 0.2 to -0.2, or about -0.1058
  // after the change of units; altering one without the other would break the pair.
  EXPECT_EQ(m.mpole_yaxis(1), -4);
  EXPECT_EQ(m.mpole_local(3, 1), -0.2 * BOHR);
}

}  // namespace
}  // namespace varnos
