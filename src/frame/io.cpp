#include "frame/io.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sys/stat.h>

#include "frame/fatal.h"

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

}  // namespace varnos
