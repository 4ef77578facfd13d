#include "anneal/gaussanneal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "anneal/annealing_table.h"
#include "anneal/bulirsch_stoer.h"
#include "anneal/gda_equations.h"
#include "anneal/minimizer.h"
#include "anneal/optimizer_settings.h"
#include "anneal/optsave.h"
#include "forcefield/mechanic.h"
#include "frame/fatal.h"
#include "frame/files.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/random.h"
#include "frame/recoverable_stop.h"
#include "frame/run_control.h"
#include "frame/text.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/smoothing.h"
#include "system/term_switches.h"
#include "vdw/vdw_annealing_forms.h"

namespace varnos {

AnnealingRun annealing_run;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  annealing_run = AnnealingRun{};
});

}  // namespace

namespace {

constexpr char kRoutine[] = "GAUSSANNEAL";

// The values of an answer, from the command line or typed at a prompt, read
// whole as a keyword's values are: a value that is no number of its kind is
// refused with the question's name and the value as written, and the run stops.
LineValues answer_values(std::string_view question, std::string_view text) {
  return LineValues(kRoutine, question, ValueLine{ValueLine::File::answer}, text, OnRefusal::stop_now);
}

// The annealing integrates the Gaussian widths of GDA smoothing.  Under any
// other method the widths would stay at zero, the annealing would change
// nothing, and STOPHAT would leave the final minimisation on a smoothed
// surface; so a keyword file naming another method ends the run before the
// force-field set-up asks for the parameter file and the width.
void refuse_smoothing_other_than_gda() {
  const int line = smoothing_keyword_line();
  if (line == 0) return;
  // A value that is no method word is the keyword reader's to refuse: the
  // set-up stops at its end.
  LineValues values("SMOOTHKEYS", line, OnRefusal::stop_after_setup);
  std::string method;
  values.word(method);
  values.end();
  if (values.refused() || method == "GDA") return;
  LineValues refusal(kRoutine, line, OnRefusal::stop_now);
  if (method.empty())
    refusal.refuse_missing("Only GDA is Allowed");
  else
    refusal.refuse(values.written(), "is not Available for Gaussian Density Annealing", "Only GDA is Allowed");
}

std::string trial_number_text(int t) {
  int number = t;
  int size = 3;
  return inttotext(number, 7, size);
}

}  // namespace

void set_annealing_phase(bool annealing) {
  potential_smoothing.use_smoothing = annealing;
  term_switches.restrainterm = annealing;
  vdw_settings.vdwtype = annealing ? VdwForm::gaussian : minimisation_vdw_form();
}

namespace {

// The most trials: a trial file carries its trial number in at most seven
// digits.
constexpr int kMostTrials = 9999999;

// Reads a trial count from an answer.  A count below 1 is no count (the
// caller asks again or takes 1); one above the most trials is refused.
void read_trial_count(LineValues& values, int& count) {
  long long value = count;
  const ValueRange counts(-HUGE_VAL, false, kMostTrials, false, "Trial Counts");
  if (values.integer(value, counts)) count = static_cast<int>(std::max<long long>(value, INT_MIN));
  values.end();
}

}  // namespace

void ask_trial_count(AnnealingRun& run) {
  constexpr std::string_view question = "Number of Annealing Trials";
  run.trial_count = 0;
  std::string text;
  bool exist = false;
  nextarg(text, exist);
  if (exist) {
    int value = 0;
    LineValues values = answer_values(question, text);
    read_trial_count(values, value);
    if (value >= 1) {
      run.trial_count = value;
      return;
    }
  }
  write_line("");
  write_prompt(" Enter Number of Annealing Trials [1] :  ");
  LineValues values = answer_values(question, read_answer(kRoutine, question));
  read_trial_count(values, run.trial_count);
  if (run.trial_count < 1) run.trial_count = 1;
}

void ask_random_start(AnnealingRun& run) {
  if (run.trial_count > 1) {
    run.random_start = true;
    return;
  }
  run.random_start = false;
  constexpr std::string_view question = "Randomized Initial Coordinates";
  std::string text;
  bool exist = false;
  nextarg(text, exist);
  if (!exist) {
    write_line("");
    write_prompt(" Use Randomized Initial Coordinates [N] :  ");
    text = read_answer(kRoutine, "Randomized Initial Coordinates Answer");
  }
  // A yes or no word, by its first letter; no answer is the default N.  A
  // word that begins with neither is refused rather than taken as no: it is
  // more likely an answer given to the wrong question.
  LineValues values = answer_values(question, text);
  std::string answer;
  values.word(answer);
  values.end();
  if (!answer.empty() && answer[0] != 'Y' && answer[0] != 'N')
    values.refuse(values.written(), "is neither Yes nor No", "Only Words Beginning with Y or N are Allowed");
  run.random_start = !answer.empty() && answer[0] == 'Y';
}

void ask_beta_range(AnnealingRun& run) {
  run.beta_start = -1.0;
  run.beta_stop = -1.0;
  std::string text;
  bool exist = false;
  nextarg(text, exist);
  if (exist) {
    LineValues first = answer_values("Initial Beta", text);
    first.real(run.beta_start);
    first.end();
    nextarg(text, exist);
    if (exist) {
      LineValues second = answer_values("Final Beta", text);
      second.real(run.beta_stop);
      second.end();
    }
  }
  if (run.beta_start <= 0.0 || run.beta_stop <= 0.0) {
    write_line("");
    write_prompt(" Enter Initial and Final Beta [0.01, 10**10] :  ");
    constexpr std::string_view question = "Initial and Final Beta";
    LineValues values = answer_values(question, read_answer(kRoutine, question));
    if (values.real(run.beta_start)) values.real(run.beta_stop);
    values.end();
  }
  if (run.beta_start <= 0.0) run.beta_start = 0.01;
  if (run.beta_stop <= 0.0) run.beta_stop = 1.0e10;
  // The annealing integrates towards larger beta (narrower Gaussians); a
  // range that does not rise would integrate backwards onto one spot.
  if (!(run.beta_start < run.beta_stop)) {
    write_message(" GAUSSANNEAL  --  Initial Beta of " + fmt::ES(run.beta_start, 10, 4) +
                  " is not Below the Final Beta of " + fmt::ES(run.beta_stop, 10, 4));
    fatalstop();
  }
}

namespace {

// An annealing whose log10(beta) rose by less than kStalledShare of its whole
// range over its last kStalledSteps accepted steps has stalled: at that pace
// the range would take a hundred times the integrator's limit of 1000 steps.
// A normal annealing covers its range in a few hundred steps at most; one
// stalled on a term whose derivatives jump (a hard cut-off, say) would spend
// its step limit, hours on a costly force field, at one beta.
constexpr int kStalledSteps = 100;
constexpr double kStalledShare = 1.0e-3;

// After a stall: where the annealing force field cuts its multipoles off
// without a taper (the real-space part of an Ewald sum always, a plain
// multipole cut-off whose taper starts at the cut-off), the forces and the
// Hessian diagonal jump wherever a pair crosses the cut-off, and pairs held
// near it stall the integration.  That is the model's, not the
// integrator's: the line names the cut-off.
void report_hard_cutoff() {
  const TermSwitches& terms = term_switches;
  const CutoffSettings& cut = cutoff_settings;
  if (!terms.mpoleterm && !terms.polarizeterm) return;
  std::string name;
  if (cut.use_ewald)
    name = "Ewald Real-Space Cut-off";
  else if (cut.mpole_taper >= cut.mpole_cutoff)
    name = "Multipole Cut-off";
  else
    return;
  std::string distance = fmt::F(cut.mpole_cutoff, 12, 4);
  distance.erase(0, distance.find_first_not_of(' '));
  write_message(" GAUSSANNEAL  --  The " + name + " of " + distance +
                " Angstroms has no Taper; the Forces Jump where Atom Pairs Cross it");
}

// One line for each cause of the trial's rejected attempts: the count and the
// first message.  The annealing's first step is tried at a preset size that
// doubles beta (0.01 to 0.02 by default); from a strained start (bonds
// stretched over a random start) its substeps throw the atoms out by
// thousands of Angstroms and more, until a quartic bond term overflows, and
// the integrator tries again 10**5 times shorter.  Rejections in that first
// step are expected and say nothing of the model: where the trial's annealing
// then went on to its end and no later attempt was rejected, they are
// reported in verbose output only.
void report_rejected_attempts(int t, const RejectedAttempts& rejected, bool ended_early) {
  if (!ended_early && rejected.all_in_first_step() && !output_control.verbose) return;
  for (const RejectedAttempts::Cause& cause : rejected.causes) {
    std::string message = cause.first_message;
    while (!message.empty() && message.front() == ' ') message.erase(0, 1);
    write_message(" GAUSSANNEAL  --  Rejected Attempts of Trial" + fmt::I(t, 4) + " :" + fmt::I(cause.count, 6) +
                  ", the First due to " + message);
  }
}

// The step-0 row, then the integration of the trial's annealing state from
// the initial to the final beta.  When the integration or the geometry cannot
// go on (the step size underflows, the integration stalls, the structure
// outgrows a surface grid, the smoothed force field cannot be evaluated at the
// state reached), the trial's annealing ends at the last accepted step with a
// warning, and the trial goes on from there.  The attempts that the
// integrator rejected are reported at the end (see report_rejected_attempts).
void anneal_centres_and_widths(AnnealingRun& run, int t) {
  const int n = atom_table.atom_count;
  double beta_reached = run.beta_start;
  std::vector<double> log_betas;
  bool stalled = false;
  // The difference of the logs: the ratio of a range wider than 1e308 would overflow.
  const double stalled_rise = kStalledShare * (std::log10(run.beta_stop) - std::log10(run.beta_start));
  const StepReport report = [&](int step, double beta, const Array1<double>& y, const std::string& status) {
    beta_reached = beta;
    gdastatus(step, beta, y, status);
    log_betas.push_back(std::log10(beta));
    if (log_betas.size() <= static_cast<std::size_t>(kStalledSteps)) return;
    const double rise = log_betas.back() - log_betas[log_betas.size() - 1 - kStalledSteps];
    if (rise < stalled_rise) {
      stalled = true;
      recoverable_stop(" GAUSSANNEAL  --  Annealing Stalled, Log(Beta) Rose by" + fmt::ES(rise, 11, 4) + " in the Last" +
                       fmt::I(kStalledSteps, 4) + " Steps");
    }
  };
  RejectedAttempts rejected;
  bool ended_early = false;
  try {
    RecoverableScope scope;
    gdastatus(0, run.beta_start, run.ode_state, "");
    diffeq(4 * n, run.ode_state, run.beta_start, run.beta_stop, 1.0e-8, 0.01, 0.0, run.steps_ok, run.steps_bad,
           gda1, report, gda_scale_floor(n), &rejected);
  } catch (const RecoverableStop& stop) {
    ended_early = true;
    write_message(stop.message);
    if (stalled) report_hard_cutoff();
    write_message(" GAUSSANNEAL  --  Warning, Annealing of Trial" + fmt::I(t, 4) + " Ended at Beta" +
                  fmt::ES(beta_reached, 11, 4) + ", Log(Beta)" + fmt::F(std::log10(beta_reached), 8, 4));
  }
  report_rejected_attempts(t, rejected, ended_early);
}

// The trial's outcome line: its minimum, or, where the minimisation ended far
// from any stationary point, at an energy that does not fit the minimum's
// field, or with an atom whose line in the trial file would not read back, a
// warning with the energy in exponent form and the RMS gradient or the atom.
// Returns whether the trial found a minimum.
bool report_trial_minimum(int t, double minimum, double gradient_rms) {
  const std::string field = fmt::F(minimum, 15, 4);
  const int unreadable = first_atom_beyond_fields();
  const std::string warning =
      " GAUSSANNEAL  --  Warning, Trial" + fmt::I(t, 4) + " Ended without a Minimum at Energy" + fmt::ES(minimum, 12, 4);
  if (unreadable != 0) {
    write_message(warning + ", Coordinates of Atom" + fmt::I(unreadable, 6) + " too Large for the Trial File");
    return false;
  }
  if (field.find('*') == std::string::npos && gradient_rms <= FAR_FROM_STATIONARY_RMS) {
    write_message(" Global Energy Minimum for Trial" + fmt::I(t, 4) + " :" + field);
    return true;
  }
  write_message(warning + ", RMS Gradient" + fmt::ES(gradient_rms, 11, 4));
  return false;
}

}  // namespace

bool annealing_trial(AnnealingRun& run, int t) {
  AtomTable& at = atom_table;
  const int n = at.atom_count;

  if (run.random_start) {
    for (int i = 1; i <= n; ++i) {
      at.x(i) = run.random_box_edge * random();
      at.y(i) = run.random_box_edge * random();
      at.z(i) = run.random_box_edge * random();
    }
  }

  // The trial file, written with the trial's starting structure (its random
  // start, or the structure read), so that from its first write on it holds
  // a structure of this trial; the saves rewrite it from here on.  The first
  // trial's file fixes the version of the run's trial files, free for all of
  // them.
  const std::string stem =
      file_names.base_name.substr(0, static_cast<std::size_t>(file_names.base_name_length)) + ".";
  std::vector<std::string> names{stem + trial_number_text(t)};
  if (run.trial_file_version == 0)
    for (int k = t + 1; k <= run.trial_count; ++k) names.push_back(stem + trial_number_text(k));
  const std::string name = start_save_file(names, run.trial_file_version,
                                           run.random_start ? "Random Start" : "Starting Structure", kRoutine);
  run.trial_file_name = name;
  Array1<double>& y = run.ode_state;
  for (int i = 1; i <= n; ++i) {
    y(3 * i - 2) = at.x(i);
    y(3 * i - 1) = at.y(i);
    y(3 * i) = at.z(i);
    y(3 * n + i) = run.m2_start(i);
  }

  // Annealing: integrate centres and widths over beta on the smoothed force field.
  set_annealing_phase(true);
  name_saves("Annealing Step");
  print_annealing_header();
  anneal_centres_and_widths(run, t);

  // Minimisation of the centres on the plain force field; its iterations and
  // saves are numbered on from the annealing steps.
  set_annealing_phase(false);
  name_saves("Minimization Iteration");
  optimizer_control.nextiter = run.steps_ok + run.steps_bad + 1;
  Array1<double> xx(3 * n);
  for (int k = 1; k <= 3 * n; ++k) xx(k) = y(k);
  std::string mode = "DTNCG", method = "AUTO";
  double minimum = 0.0, gradient_rms = std::numeric_limits<double>::quiet_NaN();
  tncg(mode, method, 3 * n, xx, minimum, 0.0001, gdavalue, gdahess, optsave, &gradient_rms);
  for (int k = 1; k <= 3 * n; ++k) y(k) = xx(k);

  // The final structure, centred at the origin, replaces the trial file's
  // content when it reads back; otherwise the file keeps the last save that
  // does, and the trial's last line says which.
  double xm = 0.0, ym = 0.0, zm = 0.0;
  for (int i = 1; i <= n; ++i) {
    at.x(i) = y(3 * i - 2);
    at.y(i) = y(3 * i - 1);
    at.z(i) = y(3 * i);
    xm += at.x(i);
    ym += at.y(i);
    zm += at.z(i);
  }
  xm /= n;
  ym /= n;
  zm /= n;
  for (int i = 1; i <= n; ++i) {
    at.x(i) -= xm;
    at.y(i) -= ym;
    at.z(i) -= zm;
  }
  const bool found = report_trial_minimum(t, minimum, gradient_rms);
  const std::string trial = " Final Coordinates of Trial" + fmt::I(t, 4);
  if (write_structure(kRoutine))
    write_line(trial + " Written to " + name);
  else
    write_line(trial + " not Written; " + save_file_holds());
  return found;
}

void setup_annealing_force_field() {
  getxyz();
  // The minimiser's keywords are checked before the force-field set-up, whose
  // closing check then stops the run for their refused values too, and before
  // a smoothing method that stops the run at once, which names them first.
  check_minimizer_keywords();
  refuse_smoothing_other_than_gda();
  potential_smoothing.use_smoothing = true;
  potential_smoothing.use_gda = true;
  mechanic();
  setup_annealing_vdw_forms();
}

void setup_annealing_run(AnnealingRun& run) {
  setup_annealing_force_field();
  run = AnnealingRun{};
  ask_trial_count(run);
  ask_random_start(run);
  ask_beta_range(run);
}

int gaussanneal(int argc, char** argv) {
  startup(argc, argv);
  AnnealingRun& run = annealing_run;
  setup_annealing_run(run);

  const int n = atom_table.atom_count;
  run.random_box_edge = run.random_start ? 10.0 * std::pow(static_cast<double>(n), 1.0 / 3.0) : 0.0;
  // Every atom starts each trial with the width the smoothing set-up gave the
  // first atom.
  Array1<double>& m2 = potential_smoothing.m2;
  if (m2.size() < n) m2.resize(n);
  run.m2_start.assign(n, m2(1));
  run.ode_state.assign(4 * n, 0.0);

  bool any_minimum = false;
  for (int t = 1; t <= run.trial_count; ++t) any_minimum = annealing_trial(run, t) || any_minimum;

  run.m2_start.release();
  run.ode_state.release();
  endrun();
  return any_minimum ? 0 : NO_MINIMUM_STATUS;
}

}  // namespace varnos
