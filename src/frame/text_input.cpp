#include "frame/text_input.h"

#include <array>

#include "frame/fatal.h"
#include "frame/io.h"

namespace varnos {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The encodings that a byte-order mark at the start of a file names.  The
// UTF-32 marks come first: the little-endian one begins with the UTF-16 one.
struct Mark {
  std::string_view bytes;
  std::string_view encoding;
};
constexpr std::array<Mark, 4> kWideMarks{{{std::string_view("\xFF\xFE\0\0", 4), "UTF-32"},
                                          {std::string_view("\0\0\xFE\xFF", 4), "UTF-32"},
                                          {"\xFF\xFE", "UTF-16"},
                                          {"\xFE\xFF", "UTF-16"}}};

[[noreturn]] void refuse(const TextFile& file, std::string_view what) {
  std::string message = " ";
  message += file.routine;
  message += "  --  ";
  message += file.kind;
  if (!file.name.empty()) {
    message += ' ';
    message += file.name;
  }
  message += what;
  message += "; Save It as Plain Text or UTF-8";
  write_message(message);
  fatalstop();
}

}  // namespace

bool read_text_line(std::istream& in, std::string& line, const TextFile& file, int line_number) {
  if (!std::getline(in, line)) return false;
  if (line_number == 1) {
    for (const Mark& mark : kWideMarks)
      if (line.starts_with(mark.bytes)) refuse(file, " is Encoded in " + std::string(mark.encoding));
  }
  if (line.find('\0') != std::string::npos) refuse(file, " Holds a NUL Byte at Line " + std::to_string(line_number));
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == '\r') --end;
  line.erase(end);
  std::size_t start = 0;
  while (line.compare(start, kUtf8Mark.size(), kUtf8Mark) == 0) start += kUtf8Mark.size();
  line.erase(0, start);
  return true;
}

}  // namespace varnos
