// Run-wide state of the program's frame: thread settings, the command line,
// file names, the keyword file and the output and save switches; start-up and
// run end.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "frame/arrays.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/sizes.h"

namespace varnos {

// OPENMP-THREADS may ask for at most this many threads per processor: more
// only share the same processors, and each thread reserves a 256 MiB stack.
constexpr int MAX_THREADS_PER_PROCESSOR = 4;

struct OpenmpSettings {
  int processor_count = 1;  // processors reported by the OpenMP run time
  int thread_count = 1;     // threads of parallel regions (OPENMP-THREADS)
};
extern OpenmpSettings openmp_settings;

// Command-line arguments after the program name (at most MAXARG are kept).
struct CommandLine {
  int argument_count = 0;
  Fixed1<bool, MAXARG> argument_available;  // still available as a positional answer
  Fixed1<std::string, MAXARG> arguments;    // each cut to 120 characters
  Fixed1<std::size_t, MAXARG> argument_lengths;  // each as received, before the cut
};
extern CommandLine command_line;

struct FileNames {
  int directory_length = 0;    // position of the last directory separator in the base name, 0 if none
  int base_name_length = 0;    // length of base_name without its extension
  std::string base_name;       // the coordinate file name as received
  std::string save_file_name;  // the file the per-iteration save rewrites
  // The base name's stop file as it was when the name was set (the run's
  // start): that file alone was left by an earlier run.
  FileIdentity stop_file_at_start;
};
extern FileNames file_names;

// The keyword-file lines, each blank-padded or cut to LINE_LENGTH characters,
// case and tabs unchanged; key_lines(1..key_line_count).  key_written keeps
// each line as written (without its line end), so that a line that is read
// and runs past column LINE_LENGTH is refused, not cut.
struct KeyFile {
  int key_line_count = 0;
  Array1<std::string> key_lines;
  Array1<std::string> key_written;
};
extern KeyFile key_file;
// Keyword-file line i as written.
std::string_view key_line_as_written(int i);
// The keyword file's lines as written, for the routine's records that span
// several lines; a refused record stops the set-up at its end.
RecordLines keyword_file_lines(std::string routine);

// One keyword-file line whose first word is a keyword or record of the caller.
struct KeyRecord {
  int line = 0;         // number of the line in the keyword file
  std::string keyword;  // the first word, upper-cased
};

// The keyword-file lines, in file order, whose first word (upper-cased, as
// first_word() finds it) equals one of the keywords in full.  Every reader of
// the keyword file finds its lines here.
std::vector<KeyRecord> key_records(std::initializer_list<std::string_view> keywords);
std::vector<KeyRecord> key_records(const std::vector<std::string_view>& keywords);

// The largest DIGITS: 10 decimals are the most that coordinate files carry,
// and with the widest coordinate fields it gives (18 columns) an atom line
// with eight bonded atoms still fits the 120 columns the coordinate reader
// reads back.
constexpr int MAX_OUTPUT_DIGITS = 10;

struct OutputControl {
  int output_digits = 4;           // DIGITS
  int print_interval = -1;         // the minimiser's print interval
  int save_interval = -1;          // the minimiser's save interval
  bool suppress_listings = false;  // never set: parameter listings are always printed
  bool verbose = false;
  bool debug = false;
  bool exit_pause = false;
  bool abort_flag = false;
  bool input_refused = false;  // a keyword or parameter value was refused at set-up
};
extern OutputControl output_control;

struct SaveOptions {
  bool archive = false;
  bool no_version = false;
  bool save_cycle = false;
  std::string coordinate_type = "NONE";  // "NONE", then "CARTESIAN" once coordinates are read
};
extern SaveOptions save_options;

// The OpenMP run time reads some of its settings (worker stack size, idle
// behaviour) only from the environment when the program is loaded.  When they
// are not in place, prepare_openmp_environment sets them and starts the
// program afresh with the same arguments; main calls it before anything else.
bool openmp_environment_ready();
void prepare_openmp_environment(char** argv);
// Thread count = processor count, nested regions allowed, 256 MiB worker
// stacks (part of startup).
void configure_openmp();

// Start of a run: OpenMP settings, console channels, banner, command line and
// every table in its start-up condition.
void startup(int argc, char** argv);
void banner();
// Captures the process arguments into command_line (part of startup).
void capture_command_line(int argc, char** argv);
// End of a normal run: the registered closing hooks (the graphical link,
// the solver, storage of lists and caches), the closing message in debug
// mode, EXIT-PAUSE.
void endrun();

// The next unused command-line argument; exist is false when none is left.
void nextarg(std::string& text, bool& exist);
// The argument that nextarg would take next, left unused.
void peekarg(std::string& text, bool& exist);
// The length, as received, of the argument that nextarg would take next (0
// when none is left).
std::size_t next_argument_length();
// A file name longer than the 120 characters that names are kept to stops the
// run, rather than being cut and then not found: " <routine>  --  File Name
// of <n> Characters is Too Long; Only Names through 120 Characters are
// Allowed".
void check_file_name_length(std::string_view routine, std::size_t length);

// Refuses the first value of keyword-file line `line` for a reason found
// after the line was read (a cut-off that a later keyword or the cell does not
// allow): " <routine>  --  <KEYWORD> <value as written> <problem> at Keyword
// Line <line>; <detail>".
void refuse_keyword_value(std::string_view routine, int line, std::string_view problem, std::string_view detail,
                          OnRefusal on_refusal);

// The base name's stop file: the name without its extension, then ".end".
std::string stop_file_name();
// Sets file_names from a coordinate file name, noting the stop file found
// there, then reads the keyword file.
void setbasename(const std::string& name);
// Reads the keyword file, its ECHO lines and OPENMP-THREADS; the input's
// refused mark starts afresh here.
void getkey();
// The run's control keywords (DIGITS, RANDOMSEED and the switches VERBOSE,
// DEBUG, EXIT-PAUSE, ARCHIVE, NOVERSION, SAVE-CYCLE) and the -v and -d
// options.  A refused value of these keywords or of OPENMP-THREADS is named, marks the
// input refused and changes nothing (the line's setting or switch stays as it
// was); the run then stops at the end of the force-field set-up, whose closing
// check (mechanic) names the cause.  Every path of the program from here
// reaches that check or stops on its way (a coordinate file that cannot be
// read, SMOOTHING other than GDA, a parameter file that cannot be used); a
// program that reads the keyword file and sets up no force field must test
// input_refused() itself.
void controlkeys();

// Puts every run-wide table into its start-up condition (part of startup;
// tests use it to begin from a clean state): the frame's own tables, then
// those of every subsystem through its registered reset.
void reset_run_state();

// Each subsystem registers, beside the definition of its tables, how they
// return to their start-up condition and what the end of a run closes or
// frees; reset_run_state and endrun call them in the order of registration.
// Both return true, so that a registration can initialise a constant.
using RunHook = void (*)();
bool register_run_reset(RunHook hook);
bool register_run_end(RunHook hook);

// The registration beside a file's tables, as one constant of that file:
//   const RunReset kRunReset([] { table = Table{}; });
//   const RunEnd kRunEnd(release_table);
// The object that defines the tables is linked whenever they are used, so its
// registration runs with it.
struct RunReset {
  explicit RunReset(RunHook hook) { register_run_reset(hook); }
};
struct RunEnd {
  explicit RunEnd(RunHook hook) { register_run_end(hook); }
};

}  // namespace varnos
