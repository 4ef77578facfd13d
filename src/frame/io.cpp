#include "frame/io.h"

#include <cctype>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

FileIdentity file_identity(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return {};
  return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_ctim.tv_sec), static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

namespace {

WriteHook write_hook = nullptr;
NamingCalls naming_calls;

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

// Random bytes for names that no other process may pick: from the kernel's
// random source, else from /dev/urandom, else from the clock and the process
// number (the exclusive create still keeps two processes apart then).
void random_bytes(unsigned char* bytes, std::size_t count) {
  if (naming_calls.random_bytes) return naming_calls.random_bytes(bytes, count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::getrandom(bytes + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == count) return;
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    while (got < count) {
      const ssize_t n = ::read(fd, bytes + got, count - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<std::uint64_t>(::getpid()) << 40);
  for (; got < count; ++got, mix = mix * 6364136223846793005u + 1442695040888963407u)
    bytes[got] = static_cast<unsigned char>(mix >> 56);
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;

// Creates the temporary file of a whole-file write, hidden beside the file
// and named after it and 64 random bits (".name.<16 hex digits>.tmp"), with
// an exclusive create: the file is this process's own, whatever other
// processes or machines write in the folder, and a name found taken is never
// removed (it may be another run's write in progress) but left for another
// draw.  Returns the descriptor, or -1 with errno set.
int create_temporary(const std::string& name, std::string& temporary) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  constexpr int kDraws = 100;
  for (int draw = 1; draw <= kDraws; ++draw) {
    std::array<unsigned char, 8> bytes{};
    random_bytes(bytes.data(), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag;
    for (const unsigned char b : bytes) tag += {kHex[b >> 4], kHex[b & 15]};
    temporary = name.substr(0, start) + "." + name.substr(start) + "." + tag + ".tmp";
    const int fd = ::open(temporary.c_str(), kCreateFlags, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes the text to a new temporary file of the name, complete and closed;
// on a failure the temporary file is removed.  Returns 0 or the error number.
int write_temporary(const std::string& name, std::string_view text, std::string& temporary) {
  const int fd = create_temporary(name, temporary);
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

// Errors of the disk itself, which no other way of naming a file avoids.
bool disk_error(int error) { return error == EIO || error == ENOSPC || error == EDQUOT || error == EROFS; }

int rename_noreplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Gives the complete temporary file the new name without ever replacing a
// file: the first of these ways that the file system offers.  A taken name
// (EEXIST) and a disk error end the search; any other failure (no hard links,
// no such flag, no symbolic links: ENOSYS, EPERM, EOPNOTSUPP, EINVAL, ...)
// tries the next way, and the last way's error is returned.
//   1. A hard link of the temporary file, which then is removed.
//   2. A rename that fails on a taken name (RENAME_NOREPLACE).
//   3. A symbolic link to the temporary file claims the name, and the file
//      is then renamed over it: in between the name already reaches the
//      complete content.
//   4. An exclusive create claims the name, and the file is then renamed
//      over the claim: in between, for the time of one system call, the
//      name holds an empty file.
// moved is set when the temporary file itself took the name.
int give_name(const std::string& temporary, const std::string& name, bool& moved) {
  const char* from = temporary.c_str();
  const char* to = name.c_str();
  const NamingCalls& calls = naming_calls;
  // The error of a call's result, and whether it ends the search.
  int error = 0;
  const auto ended = [&error](int result) {
    error = result == 0 ? 0 : errno;
    return error == 0 || error == EEXIST || disk_error(error);
  };
  if (ended((calls.link ? calls.link : ::link)(from, to))) {
    if (error == 0) at_stage(WriteStage::NameLinked, temporary, name);
    return error;
  }
  if (ended((calls.rename_noreplace ? calls.rename_noreplace : rename_noreplace)(from, to))) {
    moved = error == 0;
    return error;
  }
  const std::string target = temporary.substr(temporary.find_last_of('/') + 1);
  if (!ended((calls.symlink ? calls.symlink : ::symlink)(target.c_str(), to))) {
    const int fd = ::open(to, kCreateFlags, 0666);
    if (fd < 0) {
      error = errno;
    } else if ((calls.close_claim ? calls.close_claim : ::close)(fd) != 0) {
      // The claim is this process's own, and empty: it would stay behind
      // as an empty file under the name.
      error = errno;
      ::unlink(to);
    } else {
      error = 0;
    }
  }
  if (error != 0) return error;
  at_stage(WriteStage::NameClaimed, temporary, name);
  if (::rename(from, to) == 0) {
    moved = true;
    return 0;
  }
  // The claim is this process's own: it was created exclusively.
  error = errno;
  ::unlink(to);
  return error;
}

}  // namespace

void set_write_hook(WriteHook hook) { write_hook = hook; }
void set_naming_calls(const NamingCalls& calls) { naming_calls = calls; }

int replace_file(const std::string& name, std::string_view text) {
  std::string temporary;
  int error = write_temporary(name, text, temporary);
  if (error != 0) return error;
  if (::rename(temporary.c_str(), name.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
  }
  return error;
}

int create_new_file(const std::string& name, std::string_view text) {
  std::string temporary;
  int error = write_temporary(name, text, temporary);
  if (error != 0) return error;
  bool moved = false;
  error = give_name(temporary, name, moved);
  if (!moved) ::unlink(temporary.c_str());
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
