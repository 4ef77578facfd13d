#include "frame/run_control.h"

#include <omp.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <utility>
#include <vector>

#include "frame/fatal.h"
#include "frame/files.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/random.h"
#include "frame/text.h"
#include "frame/text_input.h"

namespace varnos {

OpenmpSettings openmp_settings;
CommandLine command_line;
FileNames file_names;
KeyFile key_file;
OutputControl output_control;
SaveOptions save_options;

namespace {

constexpr std::size_t kWorkerStackBytes = 268435456;  // 256 MiB per worker thread

// The OpenMP run-time settings that can only be given through the
// environment: worker stacks of 256 MiB and idle threads that sleep at once.
struct EnvironmentSetting {
  const char* name;
  const char* value;
};
constexpr EnvironmentSetting kOpenmpEnvironment[] = {
    {"OMP_STACKSIZE", "256M"},
    {"OMP_WAIT_POLICY", "PASSIVE"},
    {"KMP_BLOCKTIME", "0"},
};

// A text cut to width characters and stored without trailing blanks.
std::string cut_text(std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width) text = text.substr(0, static_cast<std::size_t>(width));
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// A keyword-file line as stored: cut or blank-padded to LINE_LENGTH characters.
std::string key_line_text(std::string line) {
  line.resize(LINE_LENGTH, ' ');
  return line;
}

// The hooks of the subsystems, in the order of registration (built on first
// use, so that registration during static initialisation finds them).
std::vector<RunHook>& run_reset_hooks() {
  static std::vector<RunHook> hooks;
  return hooks;
}
std::vector<RunHook>& run_end_hooks() {
  static std::vector<RunHook> hooks;
  return hooks;
}

void tell_runtime_thread_count(int count) { omp_set_num_threads(count < 1 ? 1 : count); }

}  // namespace

bool register_run_reset(RunHook hook) {
  run_reset_hooks().push_back(hook);
  return true;
}

bool register_run_end(RunHook hook) {
  run_end_hooks().push_back(hook);
  return true;
}

bool openmp_environment_ready() {
  for (const auto& setting : kOpenmpEnvironment) {
    const char* current = std::getenv(setting.name);
    if (current == nullptr || std::strcmp(current, setting.value) != 0) return false;
  }
  return true;
}

void prepare_openmp_environment(char** argv) {
  if (openmp_environment_ready()) return;
  for (const auto& setting : kOpenmpEnvironment) {
    if (::setenv(setting.name, setting.value, 1) != 0) return;
  }
  // The run time has read its environment while the program was loaded, so
  // the program starts once more with the settings in place.  When that is
  // impossible the run goes on with the run time's own idle behaviour.
  ::execv("/proc/self/exe", argv);
}

void configure_openmp() {
  openmp_settings.processor_count = omp_get_num_procs();
  openmp_settings.thread_count = openmp_settings.processor_count;
  tell_runtime_thread_count(openmp_settings.thread_count);
  omp_set_max_active_levels(omp_get_supported_active_levels());
  // Worker threads that the run time creates without a stack size of its own
  // take the process default, so that default becomes 256 MiB.
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) == 0) {
    if (pthread_attr_setstacksize(&attributes, kWorkerStackBytes) == 0) pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
  }
}

void startup(int argc, char** argv) {
  configure_openmp();
  io_units.input_unit = 5;
  io_units.output_unit = 6;
  banner();
  capture_command_line(argc, argv);
  reset_run_state();
}

void banner() {
  static constexpr std::string_view product = "VARNOS  ---  Global Minima by Gaussian Annealing";
  static constexpr std::string_view release = "Version 1.0  February 2025";
  static constexpr std::string_view notice = "Molecular Mechanics on a General Force Field";
  static constexpr std::string_view notice2 = "All Rights Reserved";
  static_assert(product.size() == 48 && release.size() == 26);
  static_assert(notice.size() == 44 && notice2.size() == 19);

  const std::string bar70(70, '#');
  const std::string bar74(74, '#');
  write_line("");
  write_line(fmt::X(5) + bar70);
  write_line(fmt::X(3) + bar74);
  write_line(fmt::X(2) + "###" + fmt::X(70) + "###");
  write_line(fmt::X(1) + "###" + fmt::X(12) + std::string(product) + fmt::X(12) + "###");
  write_line(fmt::X(1) + "##" + fmt::X(74) + "##");
  write_line(fmt::X(1) + "##" + fmt::X(24) + std::string(release) + fmt::X(24) + "##");
  write_line(fmt::X(1) + "##" + fmt::X(74) + "##");
  write_line(fmt::X(1) + "##" + fmt::X(15) + std::string(notice) + fmt::X(15) + "##");
  write_line(fmt::X(1) + "###" + fmt::X(27) + std::string(notice2) + fmt::X(26) + "###");
  write_line(fmt::X(2) + "###" + fmt::X(70) + "###");
  write_line(fmt::X(3) + bar74);
  write_line(fmt::X(5) + bar70);
  write_line("");
}

void capture_command_line(int argc, char** argv) {
  command_line = CommandLine{};
  const int received = argc > 1 ? argc - 1 : 0;
  command_line.argument_count = received < MAXARG ? received : MAXARG;
  for (int k = 1; k <= command_line.argument_count; ++k) {
    const std::string_view argument = argv[k] != nullptr ? argv[k] : "";
    command_line.arguments(k) = cut_text(argument, LINE_LENGTH);
    command_line.argument_lengths(k) = argument.size();
    command_line.argument_available(k) = true;
  }
  // An option is a hyphen and a letter; it hides itself and the argument
  // after it from the positional answers.
  for (int k = 1; k <= command_line.argument_count; ++k) {
    const std::string& arg = command_line.arguments(k);
    const bool option = arg.size() >= 2 && arg[0] == '-' &&
                        ((arg[1] >= 'A' && arg[1] <= 'Z') || (arg[1] >= 'a' && arg[1] <= 'z'));
    if (!option) continue;
    command_line.argument_available(k) = false;
    if (k < command_line.argument_count) command_line.argument_available(k + 1) = false;
  }
}

namespace {

// Position of the first unused argument, 0 when none is left.
int next_argument_position() {
  for (int k = 1; k <= command_line.argument_count; ++k)
    if (command_line.argument_available(k)) return k;
  return 0;
}

}  // namespace

void nextarg(std::string& text, bool& exist) {
  peekarg(text, exist);
  if (exist) command_line.argument_available(next_argument_position()) = false;
}

void peekarg(std::string& text, bool& exist) {
  const int k = next_argument_position();
  exist = k > 0;
  text = exist ? command_line.arguments(k) : std::string();
}

std::size_t next_argument_length() {
  const int k = next_argument_position();
  return k > 0 ? command_line.argument_lengths(k) : 0;
}

void check_file_name_length(std::string_view routine, std::size_t length) {
  if (length <= static_cast<std::size_t>(LINE_LENGTH)) return;
  write_message(" " + std::string(routine) + "  --  File Name of " + std::to_string(length) +
                " Characters is Too Long; Only Names through " + std::to_string(LINE_LENGTH) +
                " Characters are Allowed");
  fatalstop();
}

void endrun() {
  for (const RunHook hook : run_end_hooks()) hook();
  if (output_control.debug) {
    write_message(" VARNOS is Exiting following Normal Termination of the Program");
    write_line("");
  }
  if (output_control.exit_pause) {
    std::string discarded;
    read_input_line(discarded);  // end of input simply ends the pause
  }
  flush_output();
}

std::string stop_file_name() {
  return file_names.base_name.substr(0, static_cast<std::size_t>(file_names.base_name_length)) + ".end";
}

void setbasename(const std::string& name) {
  file_names.base_name = cut_text(name, LINE_LENGTH);
  file_names.base_name_length = name_length_without_extension(file_names.base_name);
  file_names.directory_length = directory_part_length(file_names.base_name, file_names.base_name_length);
  file_names.stop_file_at_start = file_identity(stop_file_name());
  getkey();
  controlkeys();
}

namespace {

// The keyword file named by the last "-k" option, the empty name when there is
// none.  A named file that does not exist stops the run.
std::string keyfile_from_command_line() {
  std::string keyfile;
  for (int i = 1; i < command_line.argument_count; ++i) {
    if (upper(command_line.arguments(i)).rfind("-K", 0) != 0) continue;
    std::string name = command_line.arguments(i + 1);
    defaultext(name, "key", "old");
    if (!file_exists(name)) {
      write_message(" GETKEY  --  Keyfile Specified on Command Line was not Found");
      fatalstop();
    }
    keyfile = name;
  }
  return keyfile;
}

std::string default_keyfile() {
  std::string status = "old";
  std::string name = file_names.base_name.substr(0, static_cast<std::size_t>(file_names.base_name_length)) + ".key";
  fileversion(name, status);
  if (file_exists(name)) return name;
  name = file_names.base_name.substr(0, static_cast<std::size_t>(file_names.directory_length)) + "varnos.key";
  status = "old";
  fileversion(name, status);
  if (file_exists(name)) return name;
  return {};
}

void read_keyfile(const std::string& name) {
  const int unit = freeunit();
  if (!open_unit(unit, name, FileMode::Read)) {
    write_message(" GETKEY  --  Unable to Open the File " + name);
    fatalstop();
  }
  std::fstream& in = unit_stream(unit);
  std::string line;
  const TextFile file{"GETKEY", "Keyword File", name};
  while (read_text_line(in, line, file, key_file.key_line_count + 1)) {
    ++key_file.key_line_count;
    if (key_file.key_lines.size() < key_file.key_line_count) {
      const long size = key_file.key_lines.size() < 64 ? 64 : 2 * key_file.key_lines.size();
      key_file.key_lines.resize(size);
      key_file.key_written.resize(size);
    }
    key_file.key_lines(key_file.key_line_count) = key_line_text(line);
    key_file.key_written(key_file.key_line_count) = line;
    if (key_file.key_line_count >= MAXKEY) {
      close_unit(unit);
      write_message(" GETKEY  --  Keyfile Too Large; Increase MAXKEY");
      fatalstop();
    }
  }
  close_unit(unit);
  key_file.key_lines.resize(key_file.key_line_count);
  key_file.key_written.resize(key_file.key_line_count);
}

}  // namespace

std::string_view key_line_as_written(int i) {
  if (i < 1 || i > key_file.key_line_count) return {};
  // Lines stored without their written form (by a test) read as stored.
  if (key_file.key_written.size() != key_file.key_lines.size()) return key_file.key_lines(i);
  return key_file.key_written(i);
}

RecordLines keyword_file_lines(std::string routine) {
  return RecordLines{std::move(routine), ValueLine::File::keyword, key_file.key_line_count, key_line_as_written,
                     OnRefusal::stop_after_setup};
}

std::vector<KeyRecord> key_records(std::initializer_list<std::string_view> keywords) {
  return key_records(std::vector<std::string_view>(keywords));
}

std::vector<KeyRecord> key_records(const std::vector<std::string_view>& keywords) {
  std::vector<KeyRecord> records;
  for (int i = 1; i <= key_file.key_line_count; ++i) {
    const std::string_view line = key_line_as_written(i);
    std::string keyword = first_word(line.substr(0, std::min<std::size_t>(line.size(), LINE_LENGTH))).keyword;
    if (std::find(keywords.begin(), keywords.end(), std::string_view(keyword)) == keywords.end()) continue;
    records.push_back(KeyRecord{i, std::move(keyword)});
  }
  return records;
}

void refuse_keyword_value(std::string_view routine, int line, std::string_view problem, std::string_view detail,
                          OnRefusal on_refusal) {
  LineValues values(routine, line, on_refusal);
  std::string written;
  values.text(written);
  values.refuse(written, problem, detail);
}

void getkey() {
  std::string keyfile = keyfile_from_command_line();
  if (keyfile.empty()) keyfile = default_keyfile();

  key_file.key_line_count = 0;
  key_file.key_lines.release();
  key_file.key_written.release();
  forget_line_marks(ValueLine::File::keyword);
  // A value refused from here on is named, and the set-up stops at its end.
  output_control.input_refused = false;
  if (!keyfile.empty()) read_keyfile(keyfile);

  bool echo_started = false;
  for (const KeyRecord& r : key_records({"ECHO"})) {
    // A line with text past column 120 is refused, as in the parameter file,
    // and echoes nothing.
    LineValues line("GETKEY", r.line, OnRefusal::stop_after_setup);
    line.rest();
    if (line.refused()) continue;
    std::string keyword, value;
    keyword_and_value(key_file.key_lines(r.line), keyword, value);
    if (!echo_started) write_line("");
    echo_started = true;
    write_line(std::string_view(value).substr(0, static_cast<std::size_t>(trimlen(value))));
  }

  for (const KeyRecord& r : key_records({"OPENMP-THREADS"})) {
    // A count below one would leave the parallel regions without threads.  A
    // refused count is named and the count stays as it was; the set-up goes
    // on and stops at its end.
    LineValues values("GETKEY", r.line, OnRefusal::stop_after_setup);
    int count = openmp_settings.thread_count;
    values.integer(count, values_from(1), Presence::required);
    values.end();
    if (values.refused()) continue;
    // A count above the limit is more than the machine can run.
    const int limit = MAX_THREADS_PER_PROCESSOR * openmp_settings.processor_count;
    if (count > limit) {
      write_message(" GETKEY  --  OPENMP-THREADS " + values.written() + " Exceeds the Limit of " +
                    std::to_string(limit) + " (" + std::to_string(MAX_THREADS_PER_PROCESSOR) +
                    " per Processor); Using " + std::to_string(limit) + " Threads");
      count = limit;
    }
    openmp_settings.thread_count = count;
    tell_runtime_thread_count(openmp_settings.thread_count);
  }
}

void controlkeys() {
  output_control.output_digits = 4;
  output_control.abort_flag = false;
  output_control.verbose = false;
  output_control.debug = false;
  output_control.exit_pause = false;
  save_options.archive = false;
  save_options.no_version = false;
  save_options.save_cycle = false;
  random_state.keyword_seed = 0;

  for (int i = 1; i <= command_line.argument_count; ++i) {
    const std::string option = upper(command_line.arguments(i)).substr(0, 2);
    if (option == "-V") output_control.verbose = true;
    if (option == "-D") {
      output_control.debug = true;
      output_control.verbose = true;
    }
  }

  // A refused line does nothing: the value or switch before it stays, the
  // refusal is named, and the set-up goes on to name every other refused
  // value before it stops at its end.
  for (const KeyRecord& r : key_records({"DIGITS", "RANDOMSEED", "VERBOSE", "DEBUG", "EXIT-PAUSE", "ARCHIVE",
                                          "NOVERSION", "SAVE-CYCLE"})) {
    LineValues values("CONTROLKEYS", r.line, OnRefusal::stop_after_setup);
    int digits = output_control.output_digits;
    // A run asked to repeat a sequence must not fall back to the clock; the
    // generator takes this seed.
    int seed = random_state.keyword_seed;
    if (r.keyword == "DIGITS")
      values.integer(digits, values_between(0, MAX_OUTPUT_DIGITS), Presence::required);
    else if (r.keyword == "RANDOMSEED")
      values.integer(seed, values_from(1), Presence::required);
    values.end();
    if (values.refused()) continue;
    output_control.output_digits = digits;
    random_state.keyword_seed = seed;
    if (r.keyword == "VERBOSE") {
      output_control.verbose = true;
    } else if (r.keyword == "DEBUG") {
      output_control.debug = true;
      output_control.verbose = true;
    } else if (r.keyword == "EXIT-PAUSE") {
      output_control.exit_pause = true;
    } else if (r.keyword == "ARCHIVE") {
      save_options.archive = true;
    } else if (r.keyword == "NOVERSION") {
      save_options.no_version = true;
    } else if (r.keyword == "SAVE-CYCLE") {
      save_options.save_cycle = true;
    }
  }
}

void reset_run_state() {
  key_file = KeyFile{};
  file_names = FileNames{};
  output_control = OutputControl{};
  save_options = SaveOptions{};
  random_state = RandomState{};
  for (const RunHook hook : run_reset_hooks()) hook();
}

}  // namespace varnos
