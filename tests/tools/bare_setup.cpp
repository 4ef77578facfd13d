// The smallest program on the library: start, read a structure, set up the
// force field, and stop; with --register it first registers the subsystems,
// as every program must.  Without that registration mechanic() has to stop
// and say so, rather than set up less than the keywords ask.
#include <string_view>
#include <vector>

#include "anneal/subsystems.h"
#include "forcefield/mechanic.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/coordinates.h"

int main(int argc, char** argv) {
  std::vector<char*> args{argv[0]};
  bool registered = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--register")
      registered = true;
    else
      args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  int status = 0;
  try {
    if (registered) varnos::register_subsystems();
    varnos::startup(static_cast<int>(args.size()) - 1, args.data());
    varnos::getxyz();
    varnos::mechanic();
  } catch (const varnos::FatalStop& stop) {
    status = stop.status;
  }
  varnos::flush_output();
  return status;
}
