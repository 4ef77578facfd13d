#include "anneal/optsave.h"

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "anneal/optimizer_settings.h"
#include "frame/fatal.h"
#include "frame/files.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/text.h"
#include "guilink/gui_link.h"
#include "system/atoms.h"
#include "system/coordinates.h"

namespace varnos {

namespace {

using Clock = std::chrono::steady_clock;

// What the saves of a run keep from one call to the next.
struct SaveState {
  // The file that saves without SAVE-CYCLE rewrite: the newest version of
  // save_file_name, looked up once for each name set, not at every save (a
  // version that another run creates later is that run's file).
  std::string save_name_resolved;
  std::string save_file;
  // When the last rewrite of that file ended and how long it took.
  bool written = false;
  Clock::time_point last_write_end;
  Clock::duration last_write_cost{};
  // What the saves are numbered by, and what the file holds.
  std::string save_label = "Save";
  std::string holds;
  // The last save that reads back, where the spacing of the rewrites left it
  // unwritten: the coordinates, and what they are.
  bool pending = false;
  std::vector<double> pending_xyz;
  std::string pending_holds;
};
SaveState save_state;

const RunReset kRunReset([] { save_state = SaveState{}; });

std::string base_without_extension() {
  return file_names.base_name.substr(0, static_cast<std::size_t>(file_names.base_name_length));
}

// Ends the run on a file that could not be written, naming it and the cause.
[[noreturn]] void save_failed(const char* routine, const std::string& name, int error) {
  write_message(std::string(" ") + routine + "  --  Unable to Write the File " + name + " (" + std::strerror(error) +
                ")");
  fatalstop();
}

void note_write(Clock::time_point start) {
  save_state.written = true;
  save_state.last_write_end = Clock::now();
  save_state.last_write_cost = save_state.last_write_end - start;
}

// Replaces the file's content by the current structure, which holds names,
// timed for the spacing of the saves.
void rewrite(const std::string& name, const std::string& holds, const char* routine) {
  const Clock::time_point start = Clock::now();
  const int error = replace_file(name, xyz_text());
  if (error != 0) save_failed(routine, name, error);
  note_write(start);
  save_state.holds = holds;
  save_state.pending = false;
}

bool rewrite_due() {
  const SaveState& s = save_state;
  if (!s.written) return true;
  const Clock::duration since = Clock::now() - s.last_write_end;
  return since >= kSaveInterval && since >= kSaveSpacing * s.last_write_cost;
}

const std::string& current_save_file() {
  SaveState& s = save_state;
  if (s.save_name_resolved != file_names.save_file_name || s.save_file.empty()) {
    s.save_name_resolved = file_names.save_file_name;
    s.save_file = file_names.save_file_name;
    std::string status = "old";
    fileversion(s.save_file, status);
  }
  return s.save_file;
}

std::string save_holds(int ncycle) { return "the Structure of " + save_state.save_label + fmt::I(ncycle, 6); }

// Keeps the current structure as the last save that reads back, not yet
// written.
void keep_pending(int ncycle) {
  SaveState& s = save_state;
  const AtomTable& at = atom_table;
  s.pending_xyz.resize(3 * static_cast<std::size_t>(at.atom_count));
  for (int i = 1; i <= at.atom_count; ++i) {
    const std::size_t k = 3 * static_cast<std::size_t>(i - 1);
    s.pending_xyz[k] = at.x(i);
    s.pending_xyz[k + 1] = at.y(i);
    s.pending_xyz[k + 2] = at.z(i);
  }
  s.pending_holds = save_holds(ncycle);
  s.pending = true;
}

// Exchanges the atoms' coordinates with the kept ones.
void swap_pending_coordinates() {
  AtomTable& at = atom_table;
  std::vector<double>& xyz = save_state.pending_xyz;
  for (int i = 1; i <= at.atom_count; ++i) {
    const std::size_t k = 3 * static_cast<std::size_t>(i - 1);
    std::swap(at.x(i), xyz[k]);
    std::swap(at.y(i), xyz[k + 1]);
    std::swap(at.z(i), xyz[k + 2]);
  }
}

// Writes the last save that reads back, when the spacing of the rewrites left
// it unwritten: the save file then holds the last structure that reads back.
void write_pending(const char* routine) {
  SaveState& s = save_state;
  if (!s.pending) return;
  swap_pending_coordinates();
  const std::string holds = s.pending_holds;
  rewrite(current_save_file(), holds, routine);
  swap_pending_coordinates();
}

// Writes the save with SAVE-CYCLE: a frame of the archive, or a numbered file
// of its own.
void write_cycle_file(int ncycle) {
  const std::string text = xyz_text();
  std::string name;
  int error = 0;
  if (save_options.archive) {
    name = base_without_extension();
    defaultext(name, "arc", "old");
    error = append_to_file(name, text);
  } else {
    int number = ncycle;
    int size = 3;
    name = base_without_extension() + "." + inttotext(number, 7, size);
    error = create_new_version(name, text);
  }
  if (error != 0) save_failed("OPTSAVE", name, error);
}

// Stop files: "varnos.end" stays in place; the base name's ".end" file is
// removed once it has been seen, and stops the run unless it is the very file
// that was there when the run started (by its identity, not by a time stamp,
// which a copied or moved file or a file server's clock may set to any
// earlier time).
bool stop_requested() {
  if (file_exists("varnos.end")) return true;
  const std::string stop_file = stop_file_name();
  const FileIdentity found = file_identity(stop_file);
  if (!found.exists) return false;
  delete_file(stop_file);
  if (found != file_names.stop_file_at_start) return true;
  file_names.stop_file_at_start = FileIdentity{};
  write_message(" OPTSAVE  --  Stop File " + stop_file + " is Older than this Run; Removed");
  return false;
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

  // A structure that would not read back (an atom thrown out beyond the
  // coordinate fields) is not saved: the save file keeps the last save that
  // does.
  const int unreadable = first_atom_beyond_fields();
  const bool cycle_files = save_options.save_cycle;
  bool written = false;
  if (unreadable != 0) {
    if (!cycle_files) write_pending("OPTSAVE");
  } else if (cycle_files) {
    write_cycle_file(ncycle);
    written = true;
  } else if (rewrite_due()) {
    rewrite(current_save_file(), save_holds(ncycle), "OPTSAVE");
    written = true;
  } else {
    keep_pending(ncycle);
  }

  if (!gui_link.gui_initialised || gui_link.gui_in_use) sktsendopt(ncycle, f);

  if (stop_requested()) {
    if (unreadable != 0) {
      std::string line = " OPTSAVE  --  " + save_state.save_label + fmt::I(ncycle, 6) +
                         " not Saved, Coordinates of Atom" + fmt::I(unreadable, 6) + " too Large";
      if (!cycle_files) line += "; " + save_file_holds();
      write_message(line);
    } else if (!written) {
      write_pending("OPTSAVE");
    }
    write_message(" OPTSAVE  --  Optimization Calculation Ending due to User Request");
    requested_stop();
  }
}

std::string start_save_file(const std::vector<std::string>& names, int& version, const std::string& structure,
                            const char* routine) {
  std::string taken;
  const Clock::time_point start = Clock::now();
  const int error = create_in_version(names, version, xyz_text(), taken);
  if (error != 0) save_failed(routine, taken, error);
  note_write(start);
  file_names.save_file_name = taken;
  save_state.save_name_resolved = taken;
  save_state.save_file = taken;
  save_state.holds = "the " + structure;
  save_state.pending = false;
  return taken;
}

void name_saves(const std::string& label) { save_state.save_label = label; }

bool write_structure(const char* routine) {
  if (first_atom_beyond_fields() != 0) {
    write_pending(routine);
    return false;
  }
  rewrite(current_save_file(), "the Final Structure", routine);
  return true;
}

std::string save_file_holds() { return current_save_file() + " Holds " + save_state.holds; }

}  // namespace varnos
