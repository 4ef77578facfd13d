// The annealing program: reads the system, builds the force field in its
// Gaussian-density-annealing form, asks for the trials and the range of the
// annealing parameter, and runs the trials.  Each trial integrates the
// Gaussian centres and widths over beta on the smoothed force field, then
// minimises the centres on the plain force field and writes its own trial file.
#pragma once

#include <string>

#include "frame/arrays.h"

namespace varnos {

struct AnnealingRun {
  Array1<double> m2_start;   // initial mean squared width of every atom
  Array1<double> ode_state;  // centres x1, y1, z1, ..., then the widths
  int trial_count = 1;
  bool random_start = false;
  double random_box_edge = 0.0;  // edge of the cube of random starts, Angstrom
  double beta_start = -1.0, beta_stop = -1.0;
  int steps_ok = 0, steps_bad = 0;
  std::string trial_file_name;
  int trial_file_version = 0;  // version suffix shared by the run's trial files, 0 before the first
};
extern AnnealingRun annealing_run;

// Exit status of a run that ends normally with no trial at a minimum.
constexpr int NO_MINIMUM_STATUS = 2;

// The whole program, from start-up to the normal end; returns the exit
// status: 0 when at least one trial found a minimum, NO_MINIMUM_STATUS when
// every trial ended far from a stationary point or at an energy too large
// to print.
int gaussanneal(int argc, char** argv);

// The run's set-up after start-up, up to its first trial: the coordinate
// file (with the keyword file), the force field in its annealing form, the
// minimiser's keywords (setup_annealing_force_field), then the run's
// questions; every keyword, record and answer is read and checked here.
void setup_annealing_force_field();
void setup_annealing_run(AnnealingRun& run);

// Switches the force field between the annealing phase (smoothing and the
// restraints on, the Gaussian van der Waals form) and the minimisation phase
// (the force field's own van der Waals form, Lennard-Jones for "GAUSSIAN").
void set_annealing_phase(bool annealing);

// The run's questions, answered from the command line or at the prompts.
void ask_trial_count(AnnealingRun& run);
void ask_random_start(AnnealingRun& run);
void ask_beta_range(AnnealingRun& run);
// One annealing trial, numbered t; returns whether it found a minimum (its
// "Global Energy Minimum for Trial" line is printed), rather than ending far
// from any stationary point or at an energy too large for that line.
bool annealing_trial(AnnealingRun& run, int t);

}  // namespace varnos
