#include "frame/files.h"

namespace varnos {

void fileversion(std::string&, std::string&) {}
void defaultext(std::string&, const std::string&, const std::string&) {}
int freeunit() { return 1; }
void openappend(int, const std::string&) {}

}  // namespace varnos
