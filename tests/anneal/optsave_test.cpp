// Saving optimisation points: which file each save writes, what it holds, and
// the stop files.
#include "anneal/optsave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "anneal/optimizer_settings.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "guilink/gui_link.h"
#include "support/console_capture.h"
#include "support/failing_naming_calls.h"
#include "support/temp_dir.h"
#include "system/active.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {
namespace {

using testing::TempDir;

class OptsaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    reset_optimizer_state();
    AtomTable& at = atom_table;
    at.resize(2);
    at.atom_count = 2;
    at.atom_type(1) = 1;
    at.atom_type(2) = 2;
    atom_properties.resize(2);
    atom_table.atom_name(1) = "C";
    atom_table.atom_name(2) = "H";
    connectivity.resize(2);
    file_names.base_name = "mol.xyz";
    file_names.base_name_length = 3;
    file_names.save_file_name = "mol.001";
    save_options.coordinate_type = "CARTESIAN";
  }
  void TearDown() override {
    atom_properties = AtomProperties{};
    connectivity = Connectivity{};
    gui_link = GuiLink{};
    close_all_units();
    reset_run_state();
  }
  // A 4n annealing state: centres (i, 10 i + k) and widths that must not be saved.
  static Array1<double> state(double shift) {
    Array1<double> y(8);
    for (int k = 1; k <= 6; ++k) y(k) = shift + k;
    y(7) = 99.0;
    y(8) = 98.0;
    return y;
  }
  static std::string structure_line(int atom, const std::string& text) {
    std::size_t pos = 0;
    for (int k = 0; k < atom; ++k) pos = text.find('\n', pos) + 1;
    return text.substr(pos, text.find('\n', pos) - pos);
  }
};

TEST_F(OptsaveTest, WithoutSaveCycleTheNewestVersionOfTheTrialFileIsRewritten) {
  TempDir dir;
  TempDir::write("mol.001", "old\n");
  TempDir::write("mol.001_2", "older\n");
  optsave(1, 1.0, state(100.0));
  EXPECT_EQ(TempDir::read("mol.001"), "old\n");
  const std::string text = TempDir::read("mol.001_2");
  EXPECT_EQ(text.substr(0, 7), "     2\n");  // one structure, not appended
  EXPECT_EQ(structure_line(1, text), "     1  C    101.000000  102.000000  103.000000     1");
  EXPECT_EQ(structure_line(2, text), "     2  H    104.000000  105.000000  106.000000     2");
  EXPECT_EQ(atom_table.z(2), 106.0);
}

TEST_F(OptsaveTest, SavesGoToTheClaimedTrialFileOnly) {
  TempDir dir;
  TempDir::write("mol.001", "earlier run\n");
  atom_table.x(1) = 7.0;
  int version = 0;
  EXPECT_EQ(start_save_file({"mol.001"}, version, "Random Start", "GAUSSANNEAL"), "mol.001_2");
  EXPECT_EQ(version, 2);
  EXPECT_EQ(file_names.save_file_name, "mol.001_2");
  EXPECT_EQ(structure_line(1, TempDir::read("mol.001_2")), "     1  C      7.000000    0.000000    0.000000     1");
  // Another run in the same folder takes the next version; the saves of
  // this trial stay in its own file.  The stop file makes the save be
  // written at once.
  TempDir::write("mol.001_3", "another run\n");
  TempDir::write("mol.end", "");
  EXPECT_THROW(optsave(1, 1.0, state(0.0)), FatalStop);
  EXPECT_EQ(structure_line(1, TempDir::read("mol.001_2")), "     1  C      1.000000    2.000000    3.000000     1");
  EXPECT_EQ(TempDir::read("mol.001_3"), "another run\n");
  EXPECT_EQ(TempDir::read("mol.001"), "earlier run\n");
}

// A structure that would not read back (an atom thrown out to 1e25
// Angstroms, as a wall throws the atoms of a random start out) is never
// written: the trial file keeps the last save that reads back, written at
// that point where the spacing of the rewrites had left it unwritten; the
// final write says whether it wrote, and the file's line names what it holds.
// A stop file at such a save names the save, the atom and the file's
// structure.  Events: a save's number (negative: its atom 1 thrown out), or
// kFinal / kFinalFar for the trial's final structure; the first atom of a
// save numbered k lies at x = 10 k + 1, that of the final structure at 31,
// that of the start at 7.
TEST_F(OptsaveTest, AStructureThatWouldNotReadBackLeavesTheLastThatDoes) {
  constexpr int kFinal = 1000, kFinalFar = 1001;
  struct Case {
    std::vector<int> events;
    double x;           // atom 1 of the trial file afterwards
    const char* holds;  // what save_file_holds() says after "mol.001 Holds "
    bool final_written = false;
    bool stop_at_last = false;  // a stop file before the last save
  };
  const Case cases[] = {
      {{-1, kFinalFar}, 7.0, "the Random Start"},
      {{1, -2}, 11.0, "the Structure of Annealing Step     1"},
      {{1, -2, kFinalFar}, 11.0, "the Structure of Annealing Step     1"},
      {{1, kFinalFar}, 11.0, "the Structure of Annealing Step     1"},
      {{1, -2, 3, -4}, 31.0, "the Structure of Annealing Step     3"},
      {{-1, kFinal}, 31.0, "the Final Structure", true},
      {{1, -2}, 11.0, "the Structure of Annealing Step     1", false, true},
  };
  const std::string stop_text =
      "\n OPTSAVE  --  Annealing Step     2 not Saved, Coordinates of Atom     1 too Large; mol.001 Holds the "
      "Structure of Annealing Step     1\n\n OPTSAVE  --  Optimization Calculation Ending due to User Request\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.events));
    TearDown();
    SetUp();
    TempDir dir;
    atom_table.x(1) = 7.0;
    int version = 0;
    start_save_file({"mol.001"}, version, "Random Start", "GAUSSANNEAL");
    name_saves("Annealing Step");
    testing::ConsoleCapture console;
    bool written = false, stopped = false;
    for (std::size_t k = 0; k < c.events.size(); ++k) {
      const int e = c.events[k];
      Array1<double> y = state(10.0 * (e >= kFinal ? 3 : std::abs(e)));
      if (e < 0 || e == kFinalFar) y(1) = 1.0e25;
      if (c.stop_at_last && k + 1 == c.events.size()) TempDir::write("varnos.end", "");
      if (e >= kFinal) {
        for (int i = 1; i <= 2; ++i) atom_table.x(i) = y(3 * i - 2);
        written = write_structure("GAUSSANNEAL");
      } else {
        try {
          optsave(std::abs(e), 0.0, y);
        } catch (const FatalStop& stop) {
          stopped = true;
          EXPECT_EQ(stop.status, 0);
        }
      }
    }
    const std::string text = TempDir::read("mol.001");
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    std::istringstream line(structure_line(1, text));
    int atom = 0;
    std::string name;
    double x = 0.0;
    line >> atom >> name >> x;
    EXPECT_EQ(x, c.x) << text;
    EXPECT_EQ(save_file_holds(), std::string("mol.001 Holds ") + c.holds);
    EXPECT_EQ(written, c.final_written);
    EXPECT_EQ(stopped, c.stop_at_last);
    EXPECT_EQ(console.text(), c.stop_at_last ? stop_text : "");
  }
}

using OptsaveDeathTest = OptsaveTest;

// The stage of a whole-file write at which the death tests kill the process.
WriteStage kill_stage = WriteStage::TemporaryCreated;

// The hidden temporary files of the named file left in the current folder.
std::vector<std::string> temporaries_of(const std::string& name) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().starts_with("." + name + ".")) found.push_back(entry.path().filename().string());
  return found;
}

// A killed write leaves no trial file or a complete one, never an empty or
// partial one: the first save of a trial file (the name appears only when
// its content is whole), a save of the minimiser and the trial's final
// structure (both replace the previous complete save in one step).
TEST_F(OptsaveDeathTest, AKilledWriteLeavesNoFileOrACompleteOne) {
  const std::string previous = "     1  previous complete save\n     1  X      0.000000    0.000000    0.000000     0\n";
  enum class Write { First, Save, Final };
  struct Case {
    Write write;
    WriteStage stage;
    const char* left;  // the trial file afterwards: "none", "previous" or "new"
    // The first write's naming calls that fail, with these errors (0: the
    // system's): without hard links, and also without a rename that refuses
    // a taken name.
    int link_error = 0, rename_error = 0;
  };
  const Case cases[] = {
      {Write::First, WriteStage::TemporaryCreated, "none"},
      {Write::First, WriteStage::TemporaryComplete, "none"},
      {Write::First, WriteStage::NameLinked, "new"},
      {Write::First, WriteStage::TemporaryComplete, "none", ENOSYS},
      {Write::First, WriteStage::TemporaryComplete, "none", EPERM, EINVAL},
      {Write::First, WriteStage::NameClaimed, "new", EPERM, EINVAL},
      {Write::Save, WriteStage::TemporaryCreated, "previous"},
      {Write::Save, WriteStage::TemporaryComplete, "previous"},
      {Write::Final, WriteStage::TemporaryCreated, "previous"},
      {Write::Final, WriteStage::TemporaryComplete, "previous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.write) * 10 + static_cast<int>(c.stage) + 100 * c.link_error);
    TempDir dir;
    if (c.write != Write::First) TempDir::write("mol.001", previous);
    kill_stage = c.stage;
    EXPECT_EXIT(
        {
          set_write_hook([](WriteStage stage, const std::string&, const std::string&) {
            if (stage == kill_stage) std::raise(SIGKILL);
          });
          set_naming_calls(testing::FailingNamingCalls::failing(c.link_error, c.rename_error, 0));
          int version = 0;
          if (c.write == Write::First) start_save_file({"mol.001"}, version, "Random Start", "GAUSSANNEAL");
          if (c.write == Write::Save) optsave(1, 0.0, state(0.0));
          if (c.write == Write::Final) write_structure("GAUSSANNEAL");
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const std::string left = c.left;
    if (left == "none") {
      EXPECT_FALSE(std::filesystem::exists("mol.001"));
    } else if (left == "previous") {
      EXPECT_EQ(TempDir::read("mol.001"), previous);
    } else {
      const std::string text = TempDir::read("mol.001");
      EXPECT_EQ(text.substr(0, 7), "     2\n");
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    }
    // What the process wrote before it died stands only in its temporary
    // file, complete once the write has ended.
    const std::vector<std::string> temporaries = temporaries_of("mol.001");
    ASSERT_EQ(temporaries.size(), 1u);
    const std::string text = TempDir::read(temporaries.front());
    if (c.stage == WriteStage::TemporaryCreated) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_EQ(text.substr(0, 7), "     2\n");
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    }
  }
}

TEST_F(OptsaveTest, AFileThatCannotBeWrittenStopsTheRun) {
  struct Case {
    const char* routine;
    std::string message;
  };
  const Case cases[] = {
      {"GAUSSANNEAL", " GAUSSANNEAL  --  Unable to Write the File gone/mol.001 (No such file or directory)"},
      {"OPTSAVE", " OPTSAVE  --  Unable to Write the File gone/mol.001 (No such file or directory)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    file_names.save_file_name = "gone/mol.001";
    testing::ConsoleCapture console;
    try {
      if (std::string(c.routine) == "OPTSAVE") {
        optsave(1, 0.0, state(0.0));
      } else {
        int version = 0;
        start_save_file({"gone/mol.001"}, version, "Random Start", c.routine);
      }
      FAIL() << "no stop";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.status, 1);
    }
    EXPECT_EQ(console.text(),
              "\n" + c.message + "\n\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
  }
}

TEST_F(OptsaveTest, SaveCycleWritesOneNumberedFilePerSave) {
  TempDir dir;
  save_options.save_cycle = true;
  TempDir::write("mol.005", "taken\n");
  for (int cycle : {0, 5, 1234}) optsave(cycle, 1.0, state(cycle));
  for (const char* name : {"mol.000", "mol.005_2", "mol.1234"}) EXPECT_TRUE(file_exists(name)) << name;
  EXPECT_EQ(TempDir::read("mol.005"), "taken\n");
  EXPECT_EQ(structure_line(1, TempDir::read("mol.1234")), "     1  C   1235.000000 1236.000000 1237.000000     1");
}

TEST_F(OptsaveTest, SaveCycleWithArchiveAppendsFramesToOneFile) {
  TempDir dir;
  save_options.save_cycle = true;
  save_options.archive = true;
  optsave(0, 1.0, state(0.0));
  optsave(1, 1.0, state(10.0));
  const std::string text = TempDir::read("mol.arc");
  EXPECT_EQ(structure_line(1, text), "     1  C      1.000000    2.000000    3.000000     1");
  EXPECT_EQ(structure_line(4, text), "     1  C     11.000000   12.000000   13.000000     1");
  EXPECT_FALSE(file_exists("mol.000"));
}

// With SAVE-CYCLE a save that would not read back writes no numbered file and
// no archive frame.
TEST_F(OptsaveTest, SaveCycleSkipsAStructureThatWouldNotReadBack) {
  for (const bool archive : {false, true}) {
    TearDown();
    SetUp();
    TempDir dir;
    save_options.save_cycle = true;
    save_options.archive = archive;
    Array1<double> far = state(10.0);
    far(4) = std::nan("");
    optsave(0, 1.0, state(0.0));
    optsave(1, 1.0, far);
    if (archive) {
      const std::string text = TempDir::read("mol.arc");
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    } else {
      EXPECT_TRUE(file_exists("mol.000"));
      EXPECT_FALSE(file_exists("mol.001"));
    }
  }
}

TEST_F(OptsaveTest, InactiveAtomsAreSavedFromTheirOwnVariables) {
  TempDir dir;
  TempDir::write("mol.001", "");
  active_atoms.active_count = 1;
  active_atoms.active_list.assign(2, 0);
  active_atoms.active_list(1) = 2;
  active_atoms.atom_active = Array1<bool>(0, 2, false);
  active_atoms.atom_active(2) = true;
  optsave(3, 0.0, state(0.0));
  EXPECT_EQ(structure_line(1, TempDir::read("mol.001")), "     1  C      1.000000    2.000000    3.000000     1");
  EXPECT_EQ(structure_line(2, TempDir::read("mol.001")), "     2  H      4.000000    5.000000    6.000000     2");
  active_atoms = ActiveAtoms{};
}

TEST_F(OptsaveTest, NothingIsSavedBeforeCoordinatesWereRead) {
  TempDir dir;
  save_options.coordinate_type = "NONE";
  optsave(0, 0.0, state(0.0));
  EXPECT_FALSE(file_exists("mol.001"));
  EXPECT_FALSE(optimizer_scaling.var_scale_set);
}

TEST_F(OptsaveTest, FirstSaveTriesTheInterfaceLinkOnce) {
  TempDir dir;
  TempDir::write("mol.001", "");
  optsave(0, 0.0, state(0.0));
  EXPECT_TRUE(gui_link.gui_initialised);
  EXPECT_FALSE(gui_link.gui_in_use);
  EXPECT_TRUE(optimizer_scaling.var_scale_set);
}

// The change time of the named file, read by the system's own call.
std::pair<long, long> change_time(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return {-1, -1};
  return {static_cast<long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec};
}

TEST_F(OptsaveTest, StopFilesEndTheRunAsARequestedEnd) {
  // The base name's stop file that was there when the run started was left
  // by an earlier run: it is removed with a note.  One made during the run
  // stops it, also with a time stamp from before the run (copied with its
  // time stamp, or from a file server whose clock runs behind), also where it
  // replaces the file that was there at the start, and also where that very
  // file is touched during the run back to its old time stamp: the same
  // device, inode, size and modification time, only its change time differs.
  // "varnos.end" stops every run in its folder until it is deleted.
  enum class Made { BeforeStart, DuringRun, BackDatedDuringRun, ReplacingTheStartOne, TouchedDuringRun };
  struct Stop {
    const char* name;
    Made made;
  };
  struct Case {
    std::vector<Stop> files;
    std::vector<bool> remaining;
    bool stops;
  };
  const Case cases[] = {
      {{{"varnos.end", Made::DuringRun}}, {true}, true},
      {{{"mol.end", Made::DuringRun}}, {false}, true},
      {{{"varnos.end", Made::DuringRun}, {"mol.end", Made::DuringRun}}, {true, true}, true},  // mol.end not looked at
      {{{"mol.end", Made::BeforeStart}}, {false}, false},
      {{{"mol.end", Made::BackDatedDuringRun}}, {false}, true},
      {{{"mol.end", Made::ReplacingTheStartOne}}, {false}, true},
      {{{"mol.end", Made::TouchedDuringRun}}, {false}, true},
      {{{"varnos.end", Made::BeforeStart}}, {true}, true},
  };
  const std::string stop_text = "\n OPTSAVE  --  Optimization Calculation Ending due to User Request\n";
  const std::string stale_text = "\n OPTSAVE  --  Stop File mol.end is Older than this Run; Removed\n";
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front().name + std::string(" ") + std::to_string(static_cast<int>(c.files.front().made)));
    TempDir dir;
    TempDir::write("mol.001", "");
    const fs::file_time_type an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Made before the start: older, and noted as the run's start does.
    for (const Stop& f : c.files) {
      if (f.made == Made::DuringRun || f.made == Made::BackDatedDuringRun) continue;
      TempDir::write(f.name, "");
      fs::last_write_time(f.name, an_hour_ago);
    }
    file_names.stop_file_at_start = file_identity("mol.end");
    const std::pair<long, long> changed_at_start = change_time("mol.end");
    for (const Stop& f : c.files) {
      if (f.made == Made::BeforeStart) continue;
      if (f.made == Made::TouchedDuringRun) {
        // The file system stamps the change time from a clock that may move
        // on only every few milliseconds: touched until it has.
        for (int touch = 1; touch <= 10000 && change_time(f.name) == changed_at_start; ++touch) {
          fs::last_write_time(f.name, an_hour_ago);
          if (change_time(f.name) == changed_at_start) ::usleep(100);
        }
        ASSERT_NE(change_time(f.name), changed_at_start);
        continue;
      }
      if (f.made == Made::ReplacingTheStartOne) {
        TempDir::write("new.end", "");
        fs::last_write_time("new.end", an_hour_ago);
        fs::rename("new.end", f.name);
      } else {
        TempDir::write(f.name, "");
      }
      if (f.made != Made::DuringRun) fs::last_write_time(f.name, an_hour_ago);
    }
    testing::ConsoleCapture console;
    try {
      optsave(2, 0.0, state(0.0));
      EXPECT_FALSE(c.stops) << "no stop";
    } catch (const FatalStop& stop) {
      EXPECT_TRUE(c.stops);
      EXPECT_EQ(stop.status, 0);
    }
    // A requested end is no failure: the run's last line says why it ended.
    EXPECT_EQ(console.text(), c.stops ? stop_text : stale_text);
    for (std::size_t k = 0; k < c.files.size(); ++k)
      EXPECT_EQ(file_exists(c.files[k].name), c.remaining[k]) << c.files[k].name;
    // The save made before the check is on disk, also where it follows the
    // previous case's save so closely that it would not have been written
    // without the stop.
    if (c.stops) {
      EXPECT_EQ(structure_line(1, TempDir::read("mol.001")), "     1  C      1.000000    2.000000    3.000000     1");
    }
  }
  // A stop file made after the one of the start was seen and removed stops
  // the run.
  TempDir dir;
  TempDir::write("mol.001", "");
  TempDir::write("mol.end", "");
  file_names.stop_file_at_start = file_identity("mol.end");
  testing::ConsoleCapture console;
  optsave(3, 0.0, state(0.0));
  TempDir::write("mol.end", "");
  EXPECT_THROW(optsave(4, 0.0, state(0.0)), FatalStop);
  EXPECT_EQ(console.text(), stale_text + stop_text);
}

}  // namespace
}  // namespace varnos
