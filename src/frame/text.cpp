#include "frame/text.h"

namespace varnos {

std::string nextword(std::string_view, int&, int) { return {}; }
std::string nextalpha(std::string_view, int&, int) { return {}; }
int nextint(std::string_view, int&) { return 0; }
std::string nextquote(std::string_view, int&, int) { return {}; }
int firstchar(std::string_view) { return 0; }
int trimlen(std::string_view) { return 0; }
void uppercase(std::string&) {}
void lowercase(std::string&) {}
std::string upper(std::string_view text) { return std::string(text); }
int number(std::string_view) { return 0; }
std::string inttotext(int&, int, int&) { return {}; }
void keyword_and_value(std::string_view, std::string&, std::string&) {}

}  // namespace varnos
