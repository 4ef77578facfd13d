// Console and file channels.  Every message, table and prompt goes to the
// output channel (unit 6) and every prompt answer comes from the input channel
// (unit 5); tests point both at strings.  Files are reached through numbered
// channels 1..99 handed out by freeunit().
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <string>
#include <string_view>

namespace varnos {

struct IoUnits {
  int output_unit = 6;  // standard output: messages, tables, banner, prompts
  int input_unit = 5;   // standard input: prompt answers and the closing pause
};
extern IoUnits io_units;

// The output channel.  Writes are buffered; prompts and the run's end flush.
std::ostream& out();
// Points the output channel at a stream (nullptr restores standard output).
void set_output_stream(std::ostream* stream);
// Points the input channel at a stream (nullptr restores standard input).
void set_input_stream(std::istream* stream);

// Writes one line (the text followed by a line end) to the output channel.
void write_line(std::string_view text);
// Writes an empty line, then the text as one line: the usual message layout.
void write_message(std::string_view text);
// Writes a prompt without ending the line and flushes, so the answer (typed or
// piped) follows on the same line, as a console dialogue expects.
void write_prompt(std::string_view text);
void flush_output();

// Reads one line from the input channel, without its line end; false at end of input.
bool read_input_line(std::string& line);
// Reads the answer to a question.  At end of input the run stops with
// " <routine>  --  End of Input while Reading the <what>" and the fatal stop,
// so that no prompt can loop forever.
std::string read_answer(std::string_view routine, std::string_view what);

// Numbered file channels.
enum class FileMode { Read, Write, Append };
bool unit_is_open(int unit);
// Opens the named file on the channel; false when it cannot be opened (a
// directory is never opened for reading).
bool open_unit(int unit, const std::string& name, FileMode mode);
std::fstream& unit_stream(int unit);
void close_unit(int unit);
// Closes every open file channel (used between tests).
void close_all_units();

// File system helpers used by the naming rules.
bool file_exists(const std::string& name);
bool delete_file(const std::string& name);
// True when both names reach one existing file (however each is written).
bool same_file(const std::string& a, const std::string& b);
// What tells one file from another under a name: its device and inode number
// and the time of its last change of content or status, which the system
// sets itself (copying a time stamp, as cp -p, tar or rsync -t do, changes
// it), so a file made, replaced or touched later is never the same.
struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t change_seconds = 0;
  std::int64_t change_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity file_identity(const std::string& name);

// Whole-file writes whose every call is checked.  Each returns 0, or the
// error number (errno) of the call that failed.
//
// Replaces the content of the named file in one step: the text goes to a
// new temporary file in the same folder, hidden and named after the file and
// random bytes (".name.<16 hex digits>.tmp"), created exclusively so that no
// other process, in this system or another one sharing the folder, writes
// the same one; it is closed and then renamed over the file.  A reader, a
// killed process or a full disk finds the old content or the new one, never a
// part of it; on a failure the temporary file is removed and the named file
// is left as it was.  A temporary file that is not this write's own is never
// removed.
int replace_file(const std::string& name, std::string_view text);
// Creates the named file, which must not exist yet, holding the text: the
// text goes to such a temporary file, which is closed and then takes the
// name without replacing a file (EEXIST when the name is taken, as for an
// exclusive create, so that two processes never take one name): by a hard
// link, where the file system has none by a rename that refuses a taken
// name, else by a symbolic link claiming the name that the file is then
// renamed over, else by an exclusive create of an empty file that the file is
// then renamed over.  The name therefore appears only with its whole content
// (in the last way, empty for the moment between two system calls).  A disk
// error (EIO, ENOSPC, EDQUOT, EROFS) is returned without trying another way.
int create_new_file(const std::string& name, std::string_view text);
// Appends the text to the named file, created when missing; on a failed
// write the file is cut back to its former length.
int append_to_file(const std::string& name, std::string_view text);

// Test hook: called at the moments of replace_file and create_new_file at
// which a killed process leaves traces (nullptr: none), to stand for a
// process killed there: the temporary file just created and still empty,
// the temporary file complete, and (create_new_file) the name linked while
// the temporary file is not yet removed, or the name claimed while the
// temporary file is not yet renamed over it.
enum class WriteStage { TemporaryCreated, TemporaryComplete, NameLinked, NameClaimed };
using WriteHook = void (*)(WriteStage stage, const std::string& temporary, const std::string& name);
void set_write_hook(WriteHook hook);

// Test hook: stand-ins for the calls by which create_new_file names a file
// (each returns 0, or -1 with errno set, as the system call does) and for the
// random bytes of temporary names, so that tests can try file systems whose
// calls fail and runs whose temporary names meet.  A member left null uses
// the system's own.
struct NamingCalls {
  int (*link)(const char* from, const char* to) = nullptr;
  int (*rename_noreplace)(const char* from, const char* to) = nullptr;
  int (*symlink)(const char* target, const char* name) = nullptr;
  int (*close_claim)(int descriptor) = nullptr;  // closes the empty file that claims a name
  void (*random_bytes)(unsigned char* bytes, std::size_t count) = nullptr;
};
void set_naming_calls(const NamingCalls& calls);

}  // namespace varnos
