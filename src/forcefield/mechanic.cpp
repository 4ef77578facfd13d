#include "forcefield/mechanic.h"

#include "forcefield/assignment_frame.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/parameter_file.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/keyword_names.h"
#include "frame/line_values.h"
#include "frame/registered_routine.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/groups.h"
#include "system/molecules.h"
#include "system/nonbonded_sites.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// The registered routine of each set-up step (constant-initialised), in the
// order of SetupStep.
constinit RegisteredRoutine<void (*)()> setup_step_routines[kSetupStepCount] = {
    {"MECHANIC", "the Set-up Step of the Hessian Keywords"},
    {"MECHANIC", "the Set-up Step of the Pi-System"},
    {"MECHANIC", "the Set-up Step of the Induced Dipole Pair Cache"},
    {"MECHANIC", "the Set-up Step of Ewald Summation"},
    {"MECHANIC", "the Set-up Step of the Pi-Orbital Parameters"},
};

void run_setup_step(SetupStep step) { setup_step_routines[static_cast<int>(step)](); }

}  // namespace

void register_setup_step(SetupStep step, void (*routine)()) {
  setup_step_routines[static_cast<int>(step)].register_routine(routine);
}

void ffkeys() {
  for (int k = 1; k <= 19; ++k) term_switches.slot(k) = true;
  TermSwitches& t = term_switches;
  t.rxnfieldterm = false;
  t.solvateterm = true;
  t.metalterm = false;
  t.restrainterm = true;
  t.extraterm = true;
  getprm();
  for (const KeyRecord& r : key_records(ff_setting_names()))
    ffkeyline(key_line_as_written(r.line), ValueLine{ValueLine::File::keyword, r.line});
  // A parameter file with refused values has had each named, with those of
  // the force-field settings of the keyword file; no later step works on
  // tables that lack its refused records.
  if (file_refused(ValueLine::File::parameter)) {
    write_message(" MECHANIC  --  Some Keyword or Parameter Values were Refused");
    fatalstop();
  }
}

void mechanic() {
  // Topology lists.
  attach();
  activeatoms();
  bonds();
  angles();
  torsions();
  bitors();
  rings();

  // Term switches, parameter file and force-field keywords.
  ffkeys();

  // Periodic cell, cut-offs and potential smoothing.
  unitcell();
  cellsetup();
  polymer();
  cutoffkeys();
  run_setup_step(SetupStep::hessian_keys);
  smoothkeys();

  // Atom types, molecules, groups and the pi-system.
  katom();
  molecules_setup();
  cluster();
  run_setup_step(SetupStep::pisetup);

  // Parameters of every term.  Each routine reads and checks its keyword-file
  // records whatever the switches, so that a value of a term or model that
  // is switched off is refused like any other, and then assigns parameters
  // only when its terms are on; each reads the switches as the routines
  // before it left them.
  const TermSwitches& t = term_switches;
  if (mmff94_rules()) mmff_check_atoms();
  read_mmff_pibond_records();
  kbond();
  kangle();
  kstrbnd();
  kurey();
  kangang();
  kopbend();
  kopdist();
  kimprop();
  kimptor();
  ktors();
  kpitors();
  kstrtor();
  ktortor();
  kvdw();
  kcharge();
  kdipole();
  kmpole();
  kpolar();
  run_setup_step(SetupStep::udirect_pair_cache);
  run_setup_step(SetupStep::kewald);  // the sums under EWALD; else only their keywords, checked
  ksolv();
  if (t.metalterm) kmetal();
  run_setup_step(SetupStep::korbit);
  kgeom();
  if (t.extraterm) kextra();
  kmutate();
  // The first words of the lines that no reader took: a keyword joined to
  // other text, one that only the parameter file reads, or one misspelt.
  // A keyword-file line made only of numbers belongs to a MULTIPOLE or
  // TORTORS record; one that no record took follows a misspelt record, or
  // one whose grid is smaller than its lines.
  check_line_names(keyword_file_lines("MECHANIC"));
  keyword_file_lines("MECHANIC").refuse_untaken_number_lines();

  // The closing line names the cause: parameters that the structure needs
  // and no file defines, or values that the set-up refused (reported above,
  // each with its keyword or record and line).
  if (output_control.abort_flag)
    write_message(" MECHANIC  --  Some Required Potential Energy Parameters are Undefined");
  if (input_refused()) write_message(" MECHANIC  --  Some Keyword or Parameter Values were Refused");
  if (output_control.abort_flag || input_refused()) fatalstop();
}

}  // namespace varnos
