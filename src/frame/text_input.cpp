#include "frame/text_input.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <utility>

#include "frame/fatal.h"
#include "frame/io.h"

namespace varnos {

namespace {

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

// The lines that lone carriage returns split from a line of the file and
// that the reader has not yet returned, last first, kept with the stream
// itself (a stream's pword, which its callback frees with it).
using LaterLines = std::vector<std::string>;
const int kLaterLines = std::ios_base::xalloc();

void keep_later_lines(std::ios_base::event event, std::ios_base& stream, int index) {
  void*& slot = stream.pword(index);
  if (event == std::ios_base::erase_event) {
    delete static_cast<LaterLines*>(slot);
    slot = nullptr;
  } else if (event == std::ios_base::copyfmt_event && slot != nullptr) {
    slot = new LaterLines(*static_cast<LaterLines*>(slot));
  }
}

LaterLines* later_lines_if_any(std::istream& in) { return static_cast<LaterLines*>(in.pword(kLaterLines)); }

LaterLines& later_lines(std::istream& in) {
  void*& slot = in.pword(kLaterLines);
  if (slot == nullptr) {
    slot = new LaterLines;
    in.register_callback(keep_later_lines, kLaterLines);
  }
  return *static_cast<LaterLines*>(slot);
}

// Splits a line of the file, as read up to its line feed, at its carriage
// returns: a run of them at its end (before the line feed or the end of the
// file: CR LF, CR CR LF) ends it with the line feed and is cut off in place,
// and any other run ends a line, each return after the first an empty one.
// The line keeps the first part; the others wait on the stream, taken from
// the line once each (a file with lone CR line ends is one line of the
// stream).
void split_at_returns(std::istream& in, std::string& line, std::size_t first_return) {
  std::size_t start = line.find_first_not_of('\r', first_return);
  if (start == std::string::npos) {
    line.resize(first_return);
    return;
  }
  LaterLines& later = later_lines(in);
  later.clear();
  later.resize(start - first_return - 1);
  while (start != std::string::npos) {
    const std::size_t cr = line.find('\r', start);
    later.emplace_back(line, start, cr == std::string::npos ? std::string::npos : cr - start);
    if (cr == std::string::npos) break;
    start = line.find_first_not_of('\r', cr);
    if (start != std::string::npos) later.resize(later.size() + (start - cr - 1));
  }
  std::reverse(later.begin(), later.end());
  line.resize(first_return);
}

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

// The character at byte `at` of the text: its code and its length in bytes.
// A byte that begins no well-formed UTF-8 sequence is a character of its own
// whose code is the byte (Latin-1), so that the single byte 0xA0 of a
// Latin-1 file is its no-break space.
std::size_t character_at(std::string_view text, std::size_t at, char32_t& code) {
  const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  code = lead;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t value = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return 1;
  }
  if (at + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(at + k);
    if ((next & 0xC0u) != 0x80u) return 1;
    value = (value << 6) | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and codes beyond Unicode are no characters.
  if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 1;
  code = value;
  return length;
}

// The characters that show as blank space or as nothing, by Unicode's
// properties (PropList.txt and DerivedCoreProperties.txt): White_Space, but
// the line feed and the carriage return, which end lines before a line is
// looked at, and Default_Ignorable_Code_Point.  Sorted by code.
struct CodeRange {
  char32_t first, last;
  Shows shows;
};
constexpr CodeRange kInvisible[] = {
    {0x0009, 0x0009, Shows::blank},     {0x000B, 0x000C, Shows::blank},     {0x0020, 0x0020, Shows::blank},
    {0x0085, 0x0085, Shows::blank},     {0x00A0, 0x00A0, Shows::blank},     {0x00AD, 0x00AD, Shows::nothing},
    {0x034F, 0x034F, Shows::nothing},   {0x061C, 0x061C, Shows::nothing},   {0x115F, 0x1160, Shows::nothing},
    {0x1680, 0x1680, Shows::blank},     {0x17B4, 0x17B5, Shows::nothing},   {0x180B, 0x180F, Shows::nothing},
    {0x2000, 0x200A, Shows::blank},     {0x200B, 0x200F, Shows::nothing},   {0x2028, 0x2029, Shows::blank},
    {0x202A, 0x202E, Shows::nothing},   {0x202F, 0x202F, Shows::blank},     {0x205F, 0x205F, Shows::blank},
    {0x2060, 0x206F, Shows::nothing},   {0x3000, 0x3000, Shows::blank},     {0x3164, 0x3164, Shows::nothing},
    {0xFE00, 0xFE0F, Shows::nothing},   {0xFEFF, 0xFEFF, Shows::nothing},   {0xFFA0, 0xFFA0, Shows::nothing},
    {0xFFF0, 0xFFF8, Shows::nothing},   {0x1BCA0, 0x1BCA3, Shows::nothing}, {0x1D173, 0x1D17A, Shows::nothing},
    {0xE0000, 0xE0FFF, Shows::nothing},
};

constexpr bool sorted_and_apart(const CodeRange* ranges, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (ranges[k].first > ranges[k].last) return false;
    if (k > 0 && ranges[k].first <= ranges[k - 1].last) return false;
  }
  return true;
}
static_assert(sorted_and_apart(kInvisible, std::size(kInvisible)));

// The same table for the ASCII characters, looked up at once: the reader
// asks it of the first character of every line.
constexpr std::array<Shows, 0x80> kAsciiShows = [] {
  std::array<Shows, 0x80> shows{};  // Shows::text
  for (const CodeRange& r : kInvisible)
    for (char32_t code = r.first; code <= r.last && code < 0x80; ++code) shows[code] = r.shows;
  return shows;
}();

// Control characters: C0 and DEL, and C1 (U+0080-U+009F), which a lone byte
// of that value is as well.
bool is_control(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Passes over the blank space and the invisible characters before the first
// word: blanks and tabs stay, a character that shows as blank space becomes a
// blank and one that shows as nothing is dropped.
void pass_over_leading_space(std::string& line) {
  // Most lines begin, after their blanks, with a printable ASCII character.
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return;
  const unsigned char c = static_cast<unsigned char>(line[first]);
  if (c < 0x80 && kAsciiShows[c] == Shows::text) return;
  std::string space(line, 0, first);
  std::size_t k = first;
  while (k < line.size()) {
    if (line[k] == ' ' || line[k] == '\t') {
      space += line[k++];
      continue;
    }
    char32_t code = 0;
    const std::size_t length = character_at(line, k, code);
    const Shows shows = how_shown(code);
    if (shows == Shows::text) break;
    if (shows == Shows::blank) space += ' ';
    k += length;
  }
  if (k > first) line.replace(0, k, space);
}

// The length of the bytes of a UTF-8 sequence cut short at byte `at`: a lead
// byte followed by fewer continuation bytes than it announces (at least
// one); 0 where none begins there.
std::size_t cut_short_at(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t wanted = 0;  // the bytes of the sequence that the lead byte begins
  if (lead >= 0xC2 && lead <= 0xDF)
    wanted = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    wanted = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    wanted = 4;
  std::size_t length = 1;
  while (length < wanted && at + length < text.size() &&
         (static_cast<unsigned char>(text[at + length]) & 0xC0u) == 0x80u)
    ++length;
  return length > 1 && length < wanted ? length : 0;
}

}  // namespace

Shows how_shown(char32_t code) {
  if (code < 0x80) return kAsciiShows[code];
  const auto* const end = std::end(kInvisible);
  const auto* range =
      std::upper_bound(std::begin(kInvisible), end, code, [](char32_t c, const CodeRange& r) { return c < r.first; });
  if (range == std::begin(kInvisible)) return Shows::text;
  --range;
  return code <= range->last ? range->shows : Shows::text;
}

bool read_text_line(std::istream& in, std::string& line, const TextFile& file, int line_number) {
  if (LaterLines* later = later_lines_if_any(in); later != nullptr && !later->empty()) {
    line = std::move(later->back());
    later->pop_back();
  } else {
    if (!std::getline(in, line)) return false;
    if (const std::size_t cr = line.find('\r'); cr != std::string::npos) split_at_returns(in, line, cr);
  }
  if (line_number == 1) {
    for (const Mark& mark : kWideMarks)
      if (line.starts_with(mark.bytes)) refuse(file, " is Encoded in " + std::string(mark.encoding));
  }
  if (line.find('\0') != std::string::npos) refuse(file, " Holds a NUL Byte at Line " + std::to_string(line_number));
  pass_over_leading_space(line);
  return true;
}

TextPlace text_place(std::istream& in) {
  TextPlace place;
  if (const LaterLines* later = later_lines_if_any(in)) place.later_lines = *later;
  if (in.good()) {
    place.position = in.tellg();
  } else if (!place.later_lines.empty() && !in.fail()) {
    // The file's last line feed, or its end, is read, but lines split from
    // its last line wait: the place is the end of the file.
    const std::ios_base::iostate state = in.rdstate();
    in.clear();
    place.position = in.tellg();
    in.clear(state);
  }
  return place;
}

void return_to(std::istream& in, const TextPlace& place) {
  in.clear();
  in.seekg(place.position);
  if (!place.later_lines.empty() || later_lines_if_any(in) != nullptr) later_lines(in) = place.later_lines;
}

std::string visible_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t k = 0; k < text.size();) {
    char32_t code = 0;
    const std::size_t length = character_at(text, k, code);
    if (code == '\r') {
      shown += "<CR>";
    } else if (code == '\n') {
      shown += "<LF>";
    } else if (code == '\f') {
      shown += "<FF>";
    } else if (code == '\v') {
      shown += "<VT>";
    } else if (code != ' ' && code != '\t' && (is_control(code) || how_shown(code) != Shows::text)) {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(code));
      shown += name;
    } else {
      shown.append(text.substr(k, length));
    }
    k += length;
  }
  return shown;
}

std::string shown_word(std::string_view word) {
  std::string shown;
  bool before = true;  // no visible character yet
  for (std::size_t k = 0; k < word.size();) {
    char32_t code = 0;
    std::size_t length = character_at(word, k, code);
    if (how_shown(code) == Shows::text) {
      const std::size_t cut = before ? cut_short_at(word, k) : 0;
      if (cut > 0) {
        length = cut;
      } else if (!before || !is_control(code)) {
        shown.append(word.substr(k, length));
        before = false;
      }
    }
    k += length;
  }
  return shown;
}

}  // namespace varnos
