#include "anneal/optsave.h"

#include <string>

#include "anneal/optimizer_settings.h"
#include "frame/fatal.h"
#include "frame/files.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/text.h"
#include "guilink/gui_link.h"
#include "system/atoms.h"
#include "system/coordinates.h"

namespace varnos {

namespace {

std::string base_without_extension() {
  return file_names.base_name.substr(0, static_cast<std::size_t>(file_names.base_name_length));
}

// Opens the file that this save writes on the channel.
void open_save_file(int unit, int ncycle) {
  if (!save_options.save_cycle) {
    // The current trial file, rewritten from its start.
    std::string name = file_names.save_file_name;
    std::string status = "old";
    fileversion(name, status);
    open_output_file(unit, name, "OPTSAVE");
  } else if (save_options.archive) {
    std::string name = base_without_extension();
    defaultext(name, "arc", "old");
    if (file_exists(name))
      openappend(unit, name);
    else
      open_output_file(unit, name, "OPTSAVE");
  } else {
    int number = ncycle;
    int size = 3;
    std::string name = base_without_extension() + "." + inttotext(number, 7, size);
    std::string status = "new";
    fileversion(name, status);
    open_output_file(unit, name, "OPTSAVE");
  }
}

}  // namespace

void optsave(int ncycle, double f, const Array1<double>& xx) {
  if (save_options.coordinate_type == "NONE") return;
  AtomTable& at = atom_table;
  const int n = at.atom_count;
  OptimizerScaling& scaling = optimizer_scaling;
  if (!scaling.var_scale_set) {
    scaling.var_scale_set = true;
    scaling.var_scale.assign(3 * n, 1.0);
  }
  // Every atom's coordinates are taken from the variables, as the annealing
  // state and the minimiser pack them; a save therefore holds the whole
  // structure also when some atoms are inactive.
  for (int i = 1; i <= n; ++i) {
    const int j = 3 * i - 2;
    at.x(i) = xx(j) / scaling.var_scale(j);
    at.y(i) = xx(j + 1) / scaling.var_scale(j + 1);
    at.z(i) = xx(j + 2) / scaling.var_scale(j + 2);
  }

  const int unit = freeunit();
  open_save_file(unit, ncycle);
  writexyz(unit);
  close_unit(unit);

  if (!gui_link.gui_initialised || gui_link.gui_in_use) sktsendopt(ncycle, f);

  // Stop files: "varnos.end" stays in place; the base name's ".end" file is
  // removed once it has been seen.
  bool stop = file_exists("varnos.end");
  if (!stop) {
    const std::string endfile = base_without_extension() + ".end";
    if (file_exists(endfile)) {
      stop = true;
      delete_file(endfile);
    }
  }
  if (stop) {
    write_message(" OPTSAVE  --  Optimization Calculation Ending due to User Request");
    fatalstop(0);
  }
}

}  // namespace varnos
