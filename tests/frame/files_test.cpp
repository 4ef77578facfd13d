#include "frame/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "support/console_capture.h"
#include "support/failing_naming_calls.h"
#include "support/temp_dir.h"

namespace varnos {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    char* argv[] = {const_cast<char*>("gda")};
    capture_command_line(1, argv);
    close_all_units();
  }
  void TearDown() override {
    close_all_units();
    reset_run_state();
  }
  static void make_files(const std::vector<std::string>& names) {
    for (const auto& name : names) testing::TempDir::write(name, "x\n");
  }
};

TEST_F(FilesTest, VersionChainOfOldAndNewNames) {
  struct Case {
    std::vector<std::string> existing;
    std::string name, old_result, new_result;
  };
  const Case cases[] = {
      {{}, "mol.xyz", "mol.xyz", "mol.xyz"},                          // no file: unchanged
      {{"mol.xyz"}, "mol.xyz", "mol.xyz", "mol.xyz_2"},
      {{"mol.xyz", "mol.xyz_2"}, "mol.xyz", "mol.xyz_2", "mol.xyz_3"},
      {{"mol.xyz", "mol.xyz_3"}, "mol.xyz", "mol.xyz", "mol.xyz_2"},  // the chain stops at a gap
      {{"mol.xyz_2"}, "mol.xyz", "mol.xyz", "mol.xyz"},              // versions without the name itself
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    make_files(c.existing);
    std::string name = c.name, status = "OLD";
    fileversion(name, status);
    EXPECT_EQ(status, "old");
    EXPECT_EQ(name, c.old_result);
    name = c.name;
    status = "new";
    fileversion(name, status);
    EXPECT_EQ(name, c.new_result);
    name = c.name;
    status = "any";
    fileversion(name, status);
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(FilesTest, WithoutVersionsANewNameComesFromTheCommandLineOrTheConsole) {
  testing::TempDir dir;
  make_files({"mol.xyz", "mol.xyz_2", "taken.xyz"});
  save_options.no_version = true;

  std::string name = "mol.xyz", status = "old";
  fileversion(name, status);
  EXPECT_EQ(name, "mol.xyz");

  char* argv[] = {const_cast<char*>("gda"), const_cast<char*>("free.xyz")};
  capture_command_line(2, argv);
  {
    testing::ConsoleCapture console;
    name = "mol.xyz";
    status = "new";
    fileversion(name, status);
    EXPECT_EQ(name, "free.xyz");
    EXPECT_EQ(console.text(), "");
  }
  // No argument left: the console is asked until a free name is typed; a
  // taken name or an empty answer asks again.
  {
    testing::ConsoleCapture console("taken.xyz\n\nout.xyz\n");
    name = "mol.xyz";
    status = "new";
    fileversion(name, status);
    EXPECT_EQ(name, "out.xyz");
    const std::string prompt = "\n Enter File Name for Coordinate Output :  ";
    EXPECT_EQ(console.text(), prompt + prompt + prompt);
  }
  // End of input at the prompt stops the run instead of asking forever.
  {
    testing::ConsoleCapture console("taken.xyz\n");
    name = "mol.xyz";
    status = "new";
    try {
      fileversion(name, status);
      FAIL() << "no stop at end of input";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.status, 1);
    }
    EXPECT_NE(console.text().find("\n FILEVERSION  --  End of Input while Reading the File Name for Coordinate Output\n"),
              std::string::npos)
        << console.text();
  }
}

TEST_F(FilesTest, DefaultExtensionRules) {
  struct Case {
    std::vector<std::string> existing;
    std::string name, status, result;
  };
  const Case cases[] = {
      {{"mol"}, "mol", "old", "mol"},                                  // the bare name exists
      {{"mol.xyz", "mol.xyz_2"}, "mol", "old", "mol.xyz_2"},           // newest version
      {{"mol.xyz", "mol.xyz_2"}, "mol", "new", "mol.xyz_3"},
      {{}, "mol", "old", "mol.xyz"},
      {{"mol.dat", "mol.dat_2"}, "mol.dat", "old", "mol.dat"},         // named with an extension
      {{"mol.dat"}, "mol.dat", "new", "mol.dat_2"},
      {{}, "a.b/c", "old", "a.b/c.xyz"},                              // a dot before a separator
      {{}, "mol.", "old", "mol."},                                    // an empty extension is one
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    std::filesystem::create_directory("a.b");
    make_files(c.existing);
    std::string name = c.name;
    defaultext(name, "xyz", c.status);
    EXPECT_EQ(name, c.result) << c.name << ' ' << c.status;
  }
}

TEST_F(FilesTest, NameParts) {
  struct Case {
    std::string name;
    int base_length, directory_length;
  };
  const Case cases[] = {
      {"molecule.xyz", 8, 0}, {"a.b/c", 5, 4},      {"dir/mol.xyz", 7, 4}, {".key", 0, 0},
      {"c:\\x\\y.z.w", 8, 5}, {"host]file", 9, 5}, {"~/p.q", 3, 2},       {"", 0, 0},
  };
  for (const auto& c : cases) {
    const int base = name_length_without_extension(c.name);
    EXPECT_EQ(base, c.base_length) << c.name;
    EXPECT_EQ(directory_part_length(c.name, base), c.directory_length) << c.name;
  }
}

TEST_F(FilesTest, FreeUnitSkipsTheConsoleChannels) {
  testing::TempDir dir;
  EXPECT_EQ(freeunit(), 1);
  for (int unit = 1; unit <= 4; ++unit) ASSERT_TRUE(open_unit(unit, "f" + std::to_string(unit), FileMode::Write));
  EXPECT_EQ(freeunit(), 7);
  for (int unit = 7; unit <= 99; ++unit) ASSERT_TRUE(open_unit(unit, "f" + std::to_string(unit), FileMode::Write));
  testing::ConsoleCapture console;
  try {
    freeunit();
    FAIL() << "no stop without a free channel";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.status, 1);
  }
  EXPECT_EQ(console.text(),
            "\n FREEUNIT  --  No Available Fortran I/O Units\n"
            "\n VARNOS is Unable to Continue; Terminating the Current Calculation\n\n");
}

TEST_F(FilesTest, OpenAppendWritesAfterTheLastLine) {
  testing::TempDir dir;
  testing::TempDir::write("log.arc", "first\n");
  const int unit = freeunit();
  openappend(unit, "log.arc");
  unit_stream(unit) << "second\n";
  close_unit(unit);
  EXPECT_EQ(testing::TempDir::read("log.arc"), "first\nsecond\n");
}

// The entries of the current folder, hidden ones included, in name order.
std::vector<std::string> folder_entries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FilesTest, WholeFileWritesReplaceCreateAndAppend) {
  using testing::TempDir;
  TempDir dir;
  TempDir::write("mol.001", "an older and longer content\n");
  EXPECT_EQ(replace_file("mol.001", "new\n"), 0);
  EXPECT_EQ(TempDir::read("mol.001"), "new\n");
  EXPECT_EQ(replace_file("fresh.001", "made\n"), 0);  // a missing file is made
  EXPECT_EQ(TempDir::read("fresh.001"), "made\n");
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"fresh.001", "mol.001"}));  // no temporary file left

  EXPECT_EQ(create_new_file("mol.002", "first\n"), 0);
  EXPECT_EQ(create_new_file("mol.002", "second\n"), EEXIST);
  EXPECT_EQ(TempDir::read("mol.002"), "first\n");
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"fresh.001", "mol.001", "mol.002"}));
  // Replaced and created files get the same permissions (the process's mask).
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status("mol.001").permissions(), fs::status("mol.002").permissions());

  EXPECT_EQ(append_to_file("log.arc", "frame 1\n"), 0);
  EXPECT_EQ(append_to_file("log.arc", "frame 2\n"), 0);
  EXPECT_EQ(TempDir::read("log.arc"), "frame 1\nframe 2\n");
}

TEST_F(FilesTest, FailedWholeFileWritesLeaveNothingBehind) {
  using testing::TempDir;
  TempDir dir;
  std::filesystem::create_directory("folder");
  TempDir::write("folder/inside", "kept\n");
  struct Case {
    const char* name;
    int (*write)(const std::string&, std::string_view);
    int error;
  };
  const Case cases[] = {
      {"missing/mol.001", replace_file, ENOENT},
      {"folder", replace_file, EISDIR},  // the rename onto a folder fails after the write
      {"missing/mol.001", create_new_file, ENOENT},
      {"folder", create_new_file, EEXIST},  // the link onto a taken name fails after the write
      {"folder", append_to_file, EISDIR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.write(c.name, "text\n"), c.error) << c.name;
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"folder"})) << c.name;
    EXPECT_EQ(TempDir::read("folder/inside"), "kept\n");
  }
}

TEST_F(FilesTest, NewVersionsAreClaimedWithAnExclusiveCreate) {
  using testing::TempDir;
  TempDir dir;
  make_files({"mol.001", "mol.001_2"});
  std::string name = "mol.001";
  EXPECT_EQ(create_new_version(name, "claimed\n"), 0);
  EXPECT_EQ(name, "mol.001_3");
  EXPECT_EQ(TempDir::read("mol.001_3"), "claimed\n");
  EXPECT_EQ(TempDir::read("mol.001"), "x\n");
  // An entry that the look-up finds free but the create finds taken, as a
  // name that another run took in between: here a link to nowhere, which
  // stays taken, so the claim is refused and nothing is written through it.
  std::filesystem::create_symlink("nowhere", "mol.002");
  name = "mol.002";
  EXPECT_EQ(create_new_version(name, "claimed\n"), EEXIST);
  EXPECT_EQ(name, "mol.002");
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

TEST_F(FilesTest, FilesMadeOneAfterAnotherShareOneVersion) {
  using testing::TempDir;
  TempDir dir;
  // An earlier run's first file and a leftover third one: version 2 is not
  // free for all three names, version 3 is.
  make_files({"mol.001", "mol.003_2"});
  const std::vector<std::string> names{"mol.001", "mol.002", "mol.003"};
  int version = 0;
  std::string taken;
  EXPECT_EQ(create_in_version(names, version, "first\n", taken), 0);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(taken, "mol.001_3");
  EXPECT_EQ(TempDir::read("mol.001_3"), "first\n");
  // The next file keeps the version, although the name itself is free.
  EXPECT_EQ(create_in_version({"mol.002", "mol.003"}, version, "second\n", taken), 0);
  EXPECT_EQ(taken, "mol.002_3");
  // Another process took the name at this version first: the file takes
  // the first version free for it and what is still to come, and the version
  // moves with it.
  make_files({"mol.003_3"});
  EXPECT_EQ(create_in_version({"mol.003"}, version, "third\n", taken), 0);
  EXPECT_EQ(taken, "mol.003");
  EXPECT_EQ(version, 1);
  EXPECT_EQ(TempDir::read("mol.003_3"), "x\n");
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"mol.001", "mol.001_3", "mol.002_3", "mol.003", "mol.003_2",
                                                        "mol.003_3"}));

  EXPECT_EQ(versioned_name("mol.001", 1), "mol.001");
  EXPECT_EQ(versioned_name("mol.001", 12), "mol.001_12");
  EXPECT_EQ(first_free_version({}), 1);
}

// Random bytes for temporary names: the forced bytes for the first
// forced_draws draws, distinct bytes after them.
int forced_draws = 0, draws = 0;
void forced_bytes(unsigned char* bytes, std::size_t count) {
  ++draws;
  for (std::size_t k = 0; k < count; ++k)
    bytes[k] = static_cast<unsigned char>(draws <= forced_draws ? 0xa5 : draws * 16 + static_cast<int>(k));
}

class NamingTest : public FilesTest {
 protected:
  void TearDown() override {
    set_naming_calls({});
    set_write_hook(nullptr);
    FilesTest::TearDown();
  }
};

// Two runs that share a folder from two systems (two containers, whose
// process numbers are alike) draw the same temporary name, and the first
// one's link comes late, after the second has written the trial file.  The
// second run finds the name taken and draws another, never removing the
// first run's temporary file; the first run then finds its trial name taken
// and takes the next version.  Both files are whole; no temporary file is
// left.
std::string first_temporary, second_temporary;
std::string second_taken;
TEST_F(NamingTest, RunsWhoseTemporaryNamesMeetEachWriteTheirOwnFile) {
  using testing::TempDir;
  TempDir dir;
  forced_draws = 2;
  draws = 0;
  set_naming_calls({.random_bytes = forced_bytes});
  first_temporary.clear();
  second_temporary.clear();
  set_write_hook([](WriteStage stage, const std::string& temporary, const std::string&) {
    if (stage != WriteStage::TemporaryComplete || !first_temporary.empty()) return;
    first_temporary = temporary;
    // The second run, while the first one's link is delayed.
    int version = 0;
    set_write_hook([](WriteStage stage, const std::string& temporary, const std::string&) {
      if (stage == WriteStage::TemporaryComplete && second_temporary.empty()) second_temporary = temporary;
    });
    EXPECT_EQ(create_in_version({"mol.001"}, version, "second run\n", second_taken), 0);
  });
  int version = 0;
  std::string taken;
  EXPECT_EQ(create_in_version({"mol.001"}, version, "first run\n", taken), 0);
  EXPECT_EQ(first_temporary, ".mol.001.a5a5a5a5a5a5a5a5.tmp");
  EXPECT_TRUE(second_temporary.starts_with(".mol.001.") && second_temporary.ends_with(".tmp")) << second_temporary;
  EXPECT_EQ(second_temporary.size(), first_temporary.size());
  EXPECT_NE(second_temporary, first_temporary);
  EXPECT_EQ(second_taken, "mol.001");
  EXPECT_EQ(taken, "mol.001_2");
  EXPECT_EQ(version, 2);
  EXPECT_EQ(TempDir::read("mol.001"), "second run\n");
  EXPECT_EQ(TempDir::read("mol.001_2"), "first run\n");
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"mol.001", "mol.001_2"}));

  // A temporary file that a killed process left under the name drawn is
  // another's: it stays, and the write draws again.
  TempDir::write(first_temporary, "left by a killed run\n");
  forced_draws = 1;
  draws = 0;
  set_write_hook(nullptr);
  EXPECT_EQ(replace_file("mol.001", "rewritten\n"), 0);
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(TempDir::read("mol.001"), "rewritten\n");
  EXPECT_EQ(TempDir::read(first_temporary), "left by a killed run\n");
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{first_temporary, "mol.001", "mol.001_2"}));
}

// A file system whose link() fails for a cause other than a taken name or
// the disk (no hard links: ENOSYS on some FUSE mounts, EPERM, EOPNOTSUPP)
// names the new file by a rename that refuses a taken name, else by a
// symbolic link claiming the name, else by an exclusive create: the file is
// whole, a taken name is still refused and left as it was, and no temporary
// file or claim is left.  A disk error of the link is the write's error.
TEST_F(NamingTest, FileSystemsWithoutHardLinksStillNameNewFilesExclusively) {
  using testing::TempDir;
  using Failing = testing::FailingNamingCalls;
  struct Case {
    const char* way;
    int link;
    int rename;   // 0: the system's rename
    int symlink;  // 0: the system's symbolic link
    int error;    // of a new name; a taken name gives EEXIST where this is 0
    int close = 0;  // of the empty file that claims the name (0: the system's)
  };
  const Case cases[] = {
      {"rename (ENOSYS)", ENOSYS, 0, 0, 0},
      {"rename (EPERM)", EPERM, 0, 0, 0},
      {"symbolic link", EOPNOTSUPP, EINVAL, 0, 0},
      {"exclusive create", ENOSYS, EINVAL, EPERM, 0},
      {"exclusive create after ENOSYS", EPERM, ENOSYS, ENOSYS, 0},
      {"disk error", EIO, EINVAL, EPERM, EIO},
      {"full disk", ENOSPC, EINVAL, EPERM, ENOSPC},
      {"quota", EDQUOT, EINVAL, EPERM, EDQUOT},
      {"failed close of the claim", ENOSYS, EINVAL, EPERM, EIO, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    TempDir dir;
    set_naming_calls(Failing::failing(c.link, c.rename, c.symlink, c.close));
    TempDir::write("mol.001", "taken\n");
    EXPECT_EQ(create_new_file("mol.002", "new\n"), c.error);
    EXPECT_EQ(Failing::links_tried, 1);
    EXPECT_EQ(Failing::renames_tried, (c.error == 0 || c.close != 0) && c.rename ? 1 : 0);
    if (c.error == 0) {
      EXPECT_EQ(TempDir::read("mol.002"), "new\n");
      EXPECT_FALSE(std::filesystem::is_symlink("mol.002"));
      EXPECT_EQ(create_new_file("mol.001", "over\n"), EEXIST);
      EXPECT_EQ(TempDir::read("mol.001"), "taken\n");
      EXPECT_EQ(folder_entries(), (std::vector<std::string>{"mol.001", "mol.002"}));
    } else {
      EXPECT_EQ(folder_entries(), (std::vector<std::string>{"mol.001"}));
    }
  }
}

}  // namespace
}  // namespace varnos
