#include "frame/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>

#include "frame/fatal.h"
#include "frame/sizes.h"

namespace varnos {

IoUnits io_units;

namespace {

std::ostream* output_stream = nullptr;
std::istream* input_stream = nullptr;

constexpr int kMaxUnit = 99;
std::array<std::unique_ptr<std::fstream>, kMaxUnit + 1> units;

}  // namespace

std::ostream& out() { return output_stream ? *output_stream : std::cout; }
void set_output_stream(std::ostream* stream) { output_stream = stream; }
void set_input_stream(std::istream* stream) { input_stream = stream; }

void write_line(std::string_view text) {
  std::ostream& o = out();
  o.write(text.data(), static_cast<std::streamsize>(text.size()));
  o.put('\n');
}

void write_message(std::string_view text) {
  out().put('\n');
  write_line(text);
}

void write_prompt(std::string_view text) {
  out().write(text.data(), static_cast<std::streamsize>(text.size()));
  out().flush();
}

void flush_output() { out().flush(); }

bool read_input_line(std::string& line) {
  std::istream& in = input_stream ? *input_stream : std::cin;
  out().flush();
  if (!std::getline(in, line)) {
    line.clear();
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void check_line_width(std::string_view line, std::string_view routine, std::string_view where) {
  if (line.size() <= static_cast<std::size_t>(LINE_LENGTH)) return;
  if (line.find_first_not_of(" \t\r", static_cast<std::size_t>(LINE_LENGTH)) == std::string_view::npos) return;
  const std::string columns = std::to_string(LINE_LENGTH);
  write_message(" " + std::string(routine) + "  --  Text beyond Column " + columns + " at " + std::string(where) +
                "; Only Columns through " + columns + " are Read");
  fatalstop();
}

std::string read_answer(std::string_view routine, std::string_view what) {
  std::string line;
  if (!read_input_line(line)) {
    std::string msg(" ");
    msg += routine;
    msg += "  --  End of Input while Reading the ";
    msg += what;
    write_message(msg);
    fatalstop();
  }
  return line;
}

bool unit_is_open(int unit) {
  return unit >= 0 && unit <= kMaxUnit && units[unit] && units[unit]->is_open();
}

bool open_unit(int unit, const std::string& name, FileMode mode) {
  if (unit < 1 || unit > kMaxUnit) return false;
  close_unit(unit);
  // A directory opens for reading on this system but yields no lines; it is
  // no file to read.
  struct stat st {};
  if (mode == FileMode::Read && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  std::ios::openmode m = std::ios::in;
  switch (mode) {
    case FileMode::Read: m = std::ios::in; break;
    case FileMode::Write: m = std::ios::out | std::ios::trunc; break;
    case FileMode::Append: m = std::ios::out | std::ios::app; break;
  }
  auto f = std::make_unique<std::fstream>(name, m);
  if (!f->is_open()) return false;
  units[unit] = std::move(f);
  return true;
}

std::fstream& unit_stream(int unit) {
  static std::fstream closed;
  if (!unit_is_open(unit)) return closed;
  return *units[unit];
}

void close_unit(int unit) {
  if (unit < 0 || unit > kMaxUnit || !units[unit]) return;
  units[unit]->close();
  units[unit].reset();
}

void close_all_units() {
  for (int u = 0; u <= kMaxUnit; ++u) close_unit(u);
}

bool file_exists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

bool delete_file(const std::string& name) { return std::remove(name.c_str()) == 0; }

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

namespace {

WriteHook write_hook = nullptr;

void at_stage(WriteStage stage, const std::string& temporary, const std::string& name) {
  if (write_hook) write_hook(stage, temporary, name);
}

// Writes all of the text to the descriptor, however the system splits it;
// the error number of a failed write, else 0.
int write_all(int fd, std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Writes the text to the open descriptor and closes it; the first error.
int write_and_close(int fd, std::string_view text) {
  int error = write_all(fd, text);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// The temporary file of a whole-file write: hidden beside the file, named
// after it and the process, so that no other process writes the same one.
std::string temporary_name(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, start) + "." + name.substr(start) + "." + std::to_string(::getpid()) + ".tmp";
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;

// Writes the text to the temporary file of the name, complete and closed;
// on a failure the temporary file is removed.  Returns 0 or the error number.
int write_temporary(const std::string& temporary, const std::string& name, std::string_view text) {
  int fd = ::open(temporary.c_str(), kCreateFlags, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left by a killed process of the same number: it is no one's file now.
    ::unlink(temporary.c_str());
    fd = ::open(temporary.c_str(), kCreateFlags, 0666);
  }
  if (fd < 0) return errno;
  at_stage(WriteStage::TemporaryCreated, temporary, name);
  const int error = write_and_close(fd, text);
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  at_stage(WriteStage::TemporaryComplete, temporary, name);
  return 0;
}

// Creates the named file with an exclusive create and writes the text into
// it; on a failed write the new file is removed again.
int create_in_place(const std::string& name, std::string_view text) {
  const int fd = ::open(name.c_str(), kCreateFlags, 0666);
  if (fd < 0) return errno;
  const int error = write_and_close(fd, text);
  if (error != 0) ::unlink(name.c_str());
  return error;
}

}  // namespace

void set_write_hook(WriteHook hook) { write_hook = hook; }

int replace_file(const std::string& name, std::string_view text) {
  const std::string temporary = temporary_name(name);
  int error = write_temporary(temporary, name, text);
  if (error != 0) return error;
  if (::rename(temporary.c_str(), name.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
  }
  return error;
}

int create_new_file(const std::string& name, std::string_view text) {
  const std::string temporary = temporary_name(name);
  int error = write_temporary(temporary, name, text);
  if (error != 0) return error;
  // A link never replaces an entry: a taken name fails with EEXIST.
  if (::link(temporary.c_str(), name.c_str()) == 0) {
    at_stage(WriteStage::NameLinked, temporary, name);
  } else {
    error = errno;
    // A file system without hard links: the name is claimed as before the
    // content, which a killed process can leave short.
    if (error == EPERM || error == EOPNOTSUPP) error = create_in_place(name, text);
  }
  ::unlink(temporary.c_str());
  return error;
}

int append_to_file(const std::string& name, std::string_view text) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = write_all(fd, text);
  if (error != 0) {
    // Back to the frames written before; the error reported is the write's.
    [[maybe_unused]] const int cut = ::ftruncate(fd, st.st_size);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace varnos
