#include "frame/run_control.h"

namespace varnos {

OpenmpSettings openmp_settings;
CommandLine command_line;
FileNames file_names;
KeyFile key_file;
OutputControl output_control;
SaveOptions save_options;

void startup(int, char**) {}
void banner() {}
void capture_command_line(int, char**) {}
void endrun() {}
void nextarg(std::string& text, bool& exist) {
  text.clear();
  exist = false;
}
void setbasename(const std::string&) {}
void getkey() {}
void controlkeys() {}
void reset_run_state() {}

}  // namespace varnos
