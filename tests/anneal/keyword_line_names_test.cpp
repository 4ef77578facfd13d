// The first word of a keyword-file or parameter-file line, through the run's
// whole set-up of a small molecule: a keyword or record joined to its values
// by a comma, or preceded by a byte-order mark or by other characters that
// show as blank space or as nothing, reads as the plain line does; a keyword
// joined to other text is refused; a misspelt keyword before a number, and a
// keyword written in the file that does not read it, draw a warning that
// names the line, whether or not a trailing comment follows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "anneal/gaussanneal.h"
#include "energy/energy.h"
#include "frame/arrays.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace varnos {
namespace {

enum class File { keyword, parameter };

std::string probe(const char* name) {
  return testing::TempDir::read(std::string(VARNOS_TEST_DATA) + "/reference_forms/" + name);
}

struct Outcome {
  bool stopped = false;
  std::string output;
  double annealing_energy = 0.0, energy = 0.0;
};

// The probe molecule's set-up with the lines at the start of the keyword file
// or of the parameter file, and its energy on the smoothed and on the plain
// surface.
Outcome set_up(File file, const std::vector<std::string>& lines) {
  testing::TempDir dir;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  testing::TempDir::write("probe.xyz", probe("probe.xyz"));
  testing::TempDir::write("probe.prm", (file == File::parameter ? text : std::string()) + probe("probe.prm"));
  testing::TempDir::write("probe.key", file == File::keyword ? text : std::string());
  Outcome run;
  testing::ConsoleCapture console;
  const char* argv[] = {"gda", "probe.xyz", "probe.prm", "5", nullptr};
  try {
    startup(4, const_cast<char**>(argv));
    setup_annealing_force_field();
    Array2<double> g(3, atom_table.atom_count);
    set_annealing_phase(true);
    gradient(run.annealing_energy, g);
    set_annealing_phase(false);
    gradient(run.energy, g);
  } catch (const FatalStop&) {
    run.stopped = true;
  }
  close_all_units();
  run.output = console.text();
  return run;
}

const char* file_name(File file) { return file == File::keyword ? "keyword file" : "parameter file"; }

// The message lines of a set-up's output (those with a routine's name).
std::vector<std::string> messages(const std::string& output) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
    if (line.find("  --  ") != std::string::npos && line.find("VARNOS") == std::string::npos) found.push_back(line);
  return found;
}

// A line as written with a comma after its keyword or record, or a
// byte-order mark or pasted space before it, is the plain line: the same
// model to the bit.  Each plain line changes the model, so that a form read
// as prose fails.
TEST(KeywordLineNames, ACommaAfterTheNameOrInvisibleSpaceBeforeItReadsAsTheBlankSeparatedLine) {
  const std::string mark = "\xEF\xBB\xBF", no_break = "\xC2\xA0", zero_width = "\xE2\x80\x8B";
  // More of Unicode's White_Space and Default_Ignorable_Code_Point: a soft
  // hyphen, a line separator, a next-line control (in UTF-8 and as a Latin-1
  // byte), a left-to-right mark and a left-to-right embedding.
  const std::string soft_hyphen = "\xC2\xAD", line_separator = "\xE2\x80\xA8", next_line = "\xC2\x85",
                    ltr_mark = "\xE2\x80\x8E", ltr_embedding = "\xE2\x80\xAA";
  struct Case {
    File file;
    std::vector<std::string> plain;
    std::vector<std::vector<std::string>> forms;
  };
  const std::vector<std::string> multipole_rest = {"0.0 0.0 0.3", "0.1", "0.0 0.1", "0.0 0.0 -0.2"};
  auto multipole = [&](const std::string& first) {
    std::vector<std::string> l = {first};
    l.insert(l.end(), multipole_rest.begin(), multipole_rest.end());
    return l;
  };
  const Case cases[] = {
      {File::keyword,
       {"CUTOFF 3.0"},
       {{"CUTOFF, 3.0"}, {"CUTOFF,3.0"}, {"CUTOFF ,3.0"}, {"cutoff\t,\t3.0"}, {mark + "CUTOFF 3.0"},
        {no_break + "cutoff 3.0"}, {"\xA0" "cutoff 3.0"}, {zero_width + "cutoff 3.0"}, {"\fcutoff 3.0"},
        {"\vcutoff 3.0"}, {" " + mark + "cutoff 3.0"}, {"\t" + no_break + zero_width + " CUTOFF, 3.0"},
        {soft_hyphen + "cutoff 3.0"}, {line_separator + "cutoff 3.0"}, {next_line + "cutoff 3.0"},
        {"\x85" "cutoff 3.0"}, {ltr_mark + "cutoff 3.0"}, {ltr_embedding + "cutoff 3.0"},
        {"\xAD" "cutoff 3.0"}}},
      {File::keyword, {"VDW-14-SCALE 2.0"}, {{"VDW-14-SCALE,2.0"}, {"vdw-14-scale , 2.0"}}},
      {File::keyword, {"BOND 2 4 700.0 1.25"}, {{"BOND, 2 4 700.0 1.25"}, {"BOND,2,4,700.0,1.25"}}},
      {File::keyword, {"CHARGE 4 -0.5"}, {{"charge,4 -0.5"}, {mark + "CHARGE 4 -0.5"}}},
      {File::keyword, {"RESTRAIN-DISTANCE 1 5 50.0 2.0 2.5"}, {{"RESTRAIN-DISTANCE, 1 5 50.0 2.0 2.5"}}},
      {File::keyword, {"BASIN 2 5"}, {{"BASIN,2 5"}, {mark + "basin 2 5"}, {no_break + "basin 2 5"}}},
      {File::keyword, multipole("MULTIPOLE 4 2 1 -0.45"), {multipole("MULTIPOLE, 4 2 1 -0.45")}},
      {File::parameter, {"vdw-14-scale 2.0"}, {{"vdw-14-scale,2.0"}, {mark + "vdw-14-scale 2.0"}}},
      {File::parameter,
       {"vdwtype BUFFERED-14-7"},
       {{"vdwtype, BUFFERED-14-7"}, {mark + "vdwtype BUFFERED-14-7"}, {no_break + "vdwtype BUFFERED-14-7"},
        {"\xA0" "vdwtype BUFFERED-14-7"}, {"\f" + zero_width + "vdwtype BUFFERED-14-7"},
        {soft_hyphen + "vdwtype BUFFERED-14-7"}, {line_separator + ltr_mark + "vdwtype BUFFERED-14-7"}}},
      {File::parameter, {"BOND 2 4 700.0 1.25"}, {{"BOND, 2 4 700.0 1.25"}, {"bond ,2 4 700.0 1.25"}}},
      {File::parameter, {"ANGLE 4 2 1 90.0 120.0"}, {{"ANGLE,4,2,1,90.0,120.0"}, {mark + "ANGLE 4 2 1 90.0 120.0"}}},
      {File::parameter,
       multipole("multipole 4 2 1 -0.45"),
       {multipole("multipole , 4 2 1 -0.45"), multipole(no_break + "multipole 4 2 1 -0.45")}},
  };
  const Outcome none_key = set_up(File::keyword, {});
  ASSERT_FALSE(none_key.stopped) << none_key.output;
  for (const Case& c : cases) {
    const Outcome plain = set_up(c.file, c.plain);
    ASSERT_FALSE(plain.stopped) << c.plain[0] << "\n" << plain.output;
    EXPECT_TRUE(plain.annealing_energy != none_key.annealing_energy || plain.energy != none_key.energy)
        << c.plain[0] << " changes nothing in the " << file_name(c.file);
    for (const std::vector<std::string>& form : c.forms) {
      const Outcome run = set_up(c.file, form);
      EXPECT_FALSE(run.stopped) << form[0] << "\n" << run.output;
      EXPECT_EQ(messages(run.output), messages(plain.output)) << form[0];
      EXPECT_EQ(run.annealing_energy, plain.annealing_energy) << form[0] << " in the " << file_name(c.file);
      EXPECT_EQ(run.energy, plain.energy) << form[0] << " in the " << file_name(c.file);
    }
  }
}

// The first words that are no name the file reads, each with its message: a
// refusal stops the set-up at its end, a warning lets it go on and changes
// nothing.
TEST(KeywordLineNames, NamesJoinedToTextMisspeltOrInTheOtherFileAreNamed) {
  const std::string refused = " MECHANIC  --  Some Keyword or Parameter Values were Refused";
  struct Case {
    File file;
    std::vector<std::string> lines;
    std::vector<std::string> messages;  // exactly these, in order; the closing line when refused
  };
  const Case cases[] = {
      // A name joined to other text, where the line with a blank in place of
      // the punctuation (or before the digits) is a valid line of the name.
      {File::keyword,
       {"VERBOSE", "CUTOFF=9.0"},
       {" MECHANIC  --  CUTOFF=9.0 Joins the Keyword CUTOFF to Other Text at Keyword Line 2; Only a Blank, a Tab or "
        "a Comma may Follow a Keyword",
        refused}},
      {File::keyword,
       {"cutoff;9", "cutoff: 9.0", "VDW-CUTOFF=8", "cutoff5.0", "Verbose:"},
       {" MECHANIC  --  cutoff;9 Joins the Keyword CUTOFF to Other Text at Keyword Line 1; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        " MECHANIC  --  cutoff: Joins the Keyword CUTOFF to Other Text at Keyword Line 2; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        " MECHANIC  --  VDW-CUTOFF=8 Joins the Keyword VDW-CUTOFF to Other Text at Keyword Line 3; Only a Blank, a "
        "Tab or a Comma may Follow a Keyword",
        " MECHANIC  --  cutoff5.0 Joins the Keyword CUTOFF to Other Text at Keyword Line 4; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        " MECHANIC  --  Verbose: Joins the Keyword VERBOSE to Other Text at Keyword Line 5; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        refused}},
      {File::keyword,
       {"BOND' 2 4 700.0 1.25", "vdw14:3 1.3 0.015", "cutoff=-9.0"},
       {" MECHANIC  --  BOND' Joins the Record BOND to Other Text at Keyword Line 1; Only a Blank, a Tab or a Comma "
        "may Follow a Record",
        " MECHANIC  --  vdw14:3 Joins the Record VDW14 to Other Text at Keyword Line 2; Only a Blank, a Tab or a "
        "Comma may Follow a Record",
        " MECHANIC  --  cutoff=-9.0 Joins the Keyword CUTOFF to Other Text at Keyword Line 3; Only a Blank, a Tab or "
        "a Comma may Follow a Keyword",
        refused}},
      {File::parameter,
       {"bond' 2 4 700.0 1.25", "vdwtype=GAUSSIAN", "bond5=2 4 700.0 1.25"},
       {" READPRM  --  bond' Joins the Record BOND to Other Text at Line 1; Only a Blank, a Tab or a Comma may "
        "Follow a Record",
        " READPRM  --  vdwtype=GAUSSIAN Joins the Keyword VDWTYPE to Other Text at Line 2; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        " READPRM  --  bond5=2 Joins the Record BOND5 to Other Text at Line 3; Only a Blank, a Tab or a Comma may "
        "Follow a Record",
        refused}},
      // Comments that begin with a name and punctuation: the rest is no line
      // of the name, so the line stays a comment and draws nothing.
      {File::keyword,
       {"Charge: neutral", "Parameters: taken from the 1996 paper", "Bond: stretching parameters below",
        "Torsion's phases are in degrees", "Charge/dipole interactions are switched off",
        "Cutoff: 9 Angstrom is plenty here", "CUTOFF:", "Vdwtype: see the parameter file", "Solvate: yes",
        "Charge: 0", "Group-wise cut-offs follow", "Echo-free run"},
       {}},
      {File::parameter,
       {"Charge: neutral", "Bond: stretching parameters below", "Torsion's phases are in degrees",
        "Parameters: taken from the 1996 paper", "Atoms: argon only", "Vdw: Lennard-Jones"},
       {}},
      // A comma that no value follows is no separator.
      {File::keyword,
       {"CUTOFF ,", "CUTOFF,,5.0"},
       {" CUTOFFKEYS  --  CUTOFF , is a Comma without a Value at Keyword Line 1",
        " CUTOFFKEYS  --  CUTOFF , is a Comma without a Value at Keyword Line 2", refused}},
      // A misspelt name whose line the rest would be, with numbers or words:
      // within one letter of a name of up to four letters, two of a longer
      // one, and a third of its length.
      {File::keyword,
       {"cutof 9.0", "pole-14-scale 0.4", "VDW-TYPE GAUSSIAN", "ctuoff 9.0", "cuttoff 9.0", "cuttof 9.0",
        "vdwtyp LENNARD-JONES", "epsilonrul HHG", "cuttoff=9.0"},
       {" MECHANIC  --  Warning, cutof at Keyword Line 1 is No Keyword and is Ignored; the Nearest Keyword is CUTOFF",
        " MECHANIC  --  Warning, pole-14-scale at Keyword Line 2 is No Keyword and is Ignored; the Nearest Keyword "
        "is MPOLE-14-SCALE",
        " MECHANIC  --  Warning, VDW-TYPE at Keyword Line 3 is No Keyword and is Ignored; the Nearest Keyword is "
        "VDWTYPE",
        " MECHANIC  --  Warning, ctuoff at Keyword Line 4 is No Keyword and is Ignored; the Nearest Keyword is "
        "CUTOFF",
        " MECHANIC  --  Warning, cuttoff at Keyword Line 5 is No Keyword and is Ignored; the Nearest Keyword is "
        "CUTOFF",
        " MECHANIC  --  Warning, cuttof at Keyword Line 6 is No Keyword and is Ignored; the Nearest Keyword is "
        "CUTOFF",
        " MECHANIC  --  Warning, vdwtyp at Keyword Line 7 is No Keyword and is Ignored; the Nearest Keyword is "
        "VDWTYPE",
        " MECHANIC  --  Warning, epsilonrul at Keyword Line 8 is No Keyword and is Ignored; the Nearest Keyword is "
        "EPSILONRULE",
        " MECHANIC  --  Warning, cuttoff=9.0 at Keyword Line 9 is No Keyword and is Ignored; the Nearest Keyword is "
        "CUTOFF"}},
      // At the edge of the distance: a wrong letter is one edit, and so is a
      // transposition, beside one other edit.
      {File::keyword,
       {"wsll 6.0", "bomd 1 1 300.0 3.8", "alpga 90.0", "cutaef 9.0", "ctuofv 5.0"},
       {" MECHANIC  --  Warning, wsll at Keyword Line 1 is No Keyword and is Ignored; the Nearest Keyword is WALL",
        " MECHANIC  --  Warning, bomd at Keyword Line 2 is No Record and is Ignored; the Nearest Record is BOND",
        " MECHANIC  --  Warning, alpga at Keyword Line 3 is No Keyword and is Ignored; the Nearest Keyword is ALPHA",
        " MECHANIC  --  Warning, cutaef at Keyword Line 4 is No Keyword and is Ignored; the Nearest Keyword is CUTOFF",
        " MECHANIC  --  Warning, ctuofv at Keyword Line 5 is No Keyword and is Ignored; the Nearest Keyword is "
        "CUTOFF"}},
      {File::keyword,
       {"bnd 2 4 700.0 1.25", "Bonds 2 4 700.0 1.25"},
       {" MECHANIC  --  Warning, bnd at Keyword Line 1 is No Record and is Ignored; the Nearest Record is BOND",
        " MECHANIC  --  Warning, Bonds at Keyword Line 2 is No Record and is Ignored; the Nearest Record is BOND"}},
      {File::parameter,
       {"bnd 2 4 700.0 1.25", "chg-14-scal 0.5", "epsilonrul HHG"},
       {" READPRM  --  Warning, bnd at Line 1 is No Record and is Ignored; the Nearest Record is BOND",
        " READPRM  --  Warning, chg-14-scal at Line 2 is No Keyword and is Ignored; the Nearest Keyword is "
        "CHG-14-SCALE",
        " READPRM  --  Warning, epsilonrul at Line 3 is No Keyword and is Ignored; the Nearest Keyword is "
        "EPSILONRULE"}},
      // A trailing comment (from a "#" or "!" after a blank) is left off
      // before a joined, misspelt or misplaced name is judged.
      {File::keyword,
       {"cutoff=5.0 # Angstrom", "cutoff: 5.0  # comment", "wall=2.0  # keep the cluster together",
        "Basin: 2 5 ! deep and wide"},
       {" MECHANIC  --  cutoff=5.0 Joins the Keyword CUTOFF to Other Text at Keyword Line 1; Only a Blank, a Tab or "
        "a Comma may Follow a Keyword",
        " MECHANIC  --  cutoff: Joins the Keyword CUTOFF to Other Text at Keyword Line 2; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        " MECHANIC  --  wall=2.0 Joins the Keyword WALL to Other Text at Keyword Line 3; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        " MECHANIC  --  Basin: Joins the Keyword BASIN to Other Text at Keyword Line 4; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        refused}},
      {File::parameter,
       {"vdwtype=GAUSSIAN # comment"},
       {" READPRM  --  vdwtype=GAUSSIAN Joins the Keyword VDWTYPE to Other Text at Line 1; Only a Blank, a Tab or a "
        "Comma may Follow a Keyword",
        refused}},
      {File::keyword,
       {"cuttoff 5.0 # Angstrom", "bnd 2 4 700.0 1.25 ! from the paper", "MMFFBCI 1 5 0.2 0\t# type 0"},
       {" MECHANIC  --  Warning, cuttoff at Keyword Line 1 is No Keyword and is Ignored; the Nearest Keyword is "
        "CUTOFF",
        " MECHANIC  --  Warning, bnd at Keyword Line 2 is No Record and is Ignored; the Nearest Record is BOND",
        " MECHANIC  --  Warning, MMFFBCI at Keyword Line 3 Takes Effect Only in the Parameter File and is Ignored"}},
      {File::parameter,
       {"cutoff 3.0 # Angstrom", "vdwtyp=GAUSSIAN ! typo"},
       {" READPRM  --  Warning, cutoff at Line 1 Takes Effect Only in the Keyword File and is Ignored",
        " READPRM  --  Warning, vdwtyp=GAUSSIAN at Line 2 is No Keyword and is Ignored; the Nearest Keyword is "
        "VDWTYPE"}},
      // Prose stays prose with a comment after it, and a "#" or "!" that
      // follows no blank begins no comment.
      {File::keyword,
       {"Cutoff: 9 Angstrom is plenty here # really", "Charge: neutral # see below", "cutoff=5.0#x",
        "cuttoff 5.0!x", "Bonds 2 and 3 are constrained ! fixed", "# cutoff=5.0", "! cuttoff 5.0"},
       {}},
      // Characters that show as nothing past the first word stay refused,
      // and the message shows them; prose after such characters stays prose.
      {File::keyword,
       {"cutoff\xC2\xA0" "5.0", "cuttoff\xE2\x80\x8B" "5.0"},
       {" MECHANIC  --  cutoff<U+00A0>5.0 Joins the Keyword CUTOFF to Other Text at Keyword Line 1; Only a Blank, a "
        "Tab or a Comma may Follow a Keyword",
        " MECHANIC  --  Warning, cuttoff<U+200B>5.0 at Keyword Line 2 is No Keyword and is Ignored; the Nearest "
        "Keyword is CUTOFF",
        refused}},
      {File::keyword,
       {"cutoff 5.0\xE2\x80\x8B"},
       {" CUTOFFKEYS  --  CUTOFF 5.0<U+200B> is not a Finite Number at Keyword Line 1", refused}},
      // A name with characters that do not show in it, or control characters
      // or a cut-short UTF-8 sequence before it, plainly means that name:
      // refused, showing them, when the rest is a valid line of the name;
      // warned of when it is near one; warned of as the plain name is in the
      // other file.
      {File::keyword,
       {"cut\xC2\xAD" "off 3.0", "cut\xE2\x80\x8B" "off 3.0", "\x01" "cutoff 3.0", "\xE2\x80" "cutoff 3.0",
        "\xC2\x9B" "cutoff 3.0", "\x9B" "cutoff 3.0", "cutoff\xC2\xA0 3.0", "bo\xE2\x81\xA0nd 2 4 700.0 1.25",
        "cut\xC2\xAD" "off=3.0"},
       {" MECHANIC  --  cut<U+00AD>off Hides Characters in the Keyword CUTOFF at Keyword Line 1; Retype the Keyword "
        "without Them",
        " MECHANIC  --  cut<U+200B>off Hides Characters in the Keyword CUTOFF at Keyword Line 2; Retype the Keyword "
        "without Them",
        " MECHANIC  --  <U+0001>cutoff Hides Characters in the Keyword CUTOFF at Keyword Line 3; Retype the Keyword "
        "without Them",
        " MECHANIC  --  \xE2<U+0080>cutoff Hides Characters in the Keyword CUTOFF at Keyword Line 4; Retype the "
        "Keyword without Them",
        " MECHANIC  --  <U+009B>cutoff Hides Characters in the Keyword CUTOFF at Keyword Line 5; Retype the Keyword "
        "without Them",
        " MECHANIC  --  <U+009B>cutoff Hides Characters in the Keyword CUTOFF at Keyword Line 6; Retype the Keyword "
        "without Them",
        " MECHANIC  --  cutoff<U+00A0> Hides Characters in the Keyword CUTOFF at Keyword Line 7; Retype the Keyword "
        "without Them",
        " MECHANIC  --  bo<U+2060>nd Hides Characters in the Record BOND at Keyword Line 8; Retype the Record "
        "without Them",
        " MECHANIC  --  cut<U+00AD>off=3.0 Joins the Keyword CUTOFF to Other Text at Keyword Line 9; Only a Blank, a "
        "Tab or a Comma may Follow a Keyword",
        refused}},
      {File::parameter,
       {"vdw\xC2\xAD" "type GAUSSIAN"},
       {" READPRM  --  vdw<U+00AD>type Hides Characters in the Keyword VDWTYPE at Line 1; Retype the Keyword without "
        "Them",
        refused}},
      {File::keyword,
       {"cut\xC2\xAD" "of 3.0", "\x02" "cuttoff 3.0", "cuttoff\xC2\x9B" "5.0", "\x01" "MMFFBOND 1 6 5.050 1.418 0"},
       {" MECHANIC  --  Warning, cut<U+00AD>of at Keyword Line 1 is No Keyword and is Ignored; the Nearest Keyword "
        "is CUTOFF",
        " MECHANIC  --  Warning, <U+0002>cuttoff at Keyword Line 2 is No Keyword and is Ignored; the Nearest Keyword "
        "is CUTOFF",
        " MECHANIC  --  Warning, cuttoff<U+009B>5.0 at Keyword Line 3 is No Keyword and is Ignored; the Nearest "
        "Keyword is CUTOFF",
        " MECHANIC  --  Warning, <U+0001>MMFFBOND at Keyword Line 4 Takes Effect Only in the Parameter File and is "
        "Ignored"}},
      {File::parameter,
       {"\x01" "cutoff 3.0"},
       {" READPRM  --  Warning, <U+0001>cutoff at Line 1 Takes Effect Only in the Keyword File and is Ignored"}},
      // Values with characters that terminals act on or that do not show.
      {File::keyword,
       {"cutoff 5.0\xC2\x9B" "2J", "cutoff 5.0\xE2\x80\x8E"},
       {" CUTOFFKEYS  --  CUTOFF 5.0<U+009B>2J is not a Finite Number at Keyword Line 1",
        " CUTOFFKEYS  --  CUTOFF 5.0<U+200E> is not a Finite Number at Keyword Line 2", refused}},
      // Prose after such characters, or holding them, stays prose; so does a
      // word that begins with a visible character other than a letter.
      {File::keyword,
       {"\x01" "Charge: neutral", "\xE2\x80\xA8" "Cutoff: 9 Angstrom is plenty here", "cut\xC2\xAD" "off abc",
        "\x01" "3 waters", "\x01-cutoff 3.0", "\xC2\xAD\x01" "Version 2.1 of the key file", "\xE9" "cutoff 3.0"},
       {}},
      {File::keyword,
       {"\xC2\xA0" "Charge: neutral", "\xE2\x80\x8B" "Cutoff: 9 Angstrom is plenty here", "\fVersion 2.1 of the key file",
        "\xA0" "Bonds 2 and 3 are constrained"},
       {}},
      // One warning for each word, at its first line, counting the later
      // lines that begin with it (a record kind that this program does not
      // read, written many times).
      {File::parameter,
       {"anglep 1 2 3 40.0 110.0", "cutoff 3.0", "ANGLEP 2 1 2 40.0 110.0", "anglep 3 1 3 40.0 110.0",
        "Cutoff 4.0"},
       {" READPRM  --  Warning, anglep at Line 1 is No Record and is Ignored, as are 2 Later Lines that Begin with "
        "It; the Nearest Record is ANGLE",
        " READPRM  --  Warning, cutoff at Line 2 Takes Effect Only in the Keyword File and is Ignored, as is 1 "
        "Later Line that Begins with It"}},
      // Prose: no line of the nearest name follows the word (a number where
      // a word belongs, values beyond the name's, no values where it needs
      // one), a word near no name, a short word, a word two letters from a
      // name of five, and the words after the first.
      {File::keyword,
       {"cutof abc", "Hello 9.0", "the 3 waters", "bas 2 5", "see cutof 9.0", "3 cutof 9.0",
        "Version 2.1 of the key file", "Bonds 2 and 3 are constrained", "vdwtyp 5", "cuttoff 9.0 Angstrom",
        "Cutoffs are 9 Angstrom", "cxtaef 9.0", "wsxl 6.0"},
       {}},
      {File::parameter, {"Parameters for the argon cluster", "Group contributions follow", "Cutoff of 9"}, {}},
      // A name that the other file reads, before a valid line of it; with any
      // other rest the line is prose.
      {File::parameter,
       {"cutoff 3.0", "openmp-threads 2", "RANDOMSEED 7", "openmp-threads abc", "RANDOMSEED", "cutoff=4.0"},
       {" READPRM  --  Warning, cutoff at Line 1 Takes Effect Only in the Keyword File and is Ignored",
        " READPRM  --  Warning, openmp-threads at Line 2 Takes Effect Only in the Keyword File and is Ignored",
        " READPRM  --  Warning, RANDOMSEED at Line 3 Takes Effect Only in the Keyword File and is Ignored",
        " READPRM  --  Warning, cutoff=4.0 at Line 6 Takes Effect Only in the Keyword File and is Ignored"}},
      {File::keyword,
       {"MMFFBOND 1 6 5.050 1.418 0", "biotype 1 N \"Glycine N\" 4", "METAL:1", "Metal ions are absent"},
       {" MECHANIC  --  Warning, MMFFBOND at Keyword Line 1 Takes Effect Only in the Parameter File and is Ignored",
        " MECHANIC  --  Warning, biotype at Keyword Line 2 Takes Effect Only in the Parameter File and is Ignored",
        " MECHANIC  --  Warning, METAL:1 at Keyword Line 3 Takes Effect Only in the Parameter File and is Ignored"}},
  };
  const Outcome plain = set_up(File::keyword, {});
  for (const Case& c : cases) {
    const Outcome run = set_up(c.file, c.lines);
    const bool stops = !c.messages.empty() && c.messages.back() == refused;
    EXPECT_EQ(run.stopped, stops) << c.lines[0] << "\n" << run.output;
    EXPECT_EQ(messages(run.output), c.messages) << c.lines[0] << " in the " << file_name(c.file);
    if (stops) continue;
    EXPECT_EQ(run.annealing_energy, plain.annealing_energy) << c.lines[0];
    EXPECT_EQ(run.energy, plain.energy) << c.lines[0];
  }
}

}  // namespace
}  // namespace varnos
