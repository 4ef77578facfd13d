/*
 * Turns one keyword line at a time into force-field settings held in global tables. ffkeyline
 * looks up the line's first word in a table of rules built once by keyword_rules, and each rule
 * gives the form of the value and, for most forms, a pointer to the field it sets. Term keywords
 * write term_switches instead of the settings tables. A later line overwrites what an earlier one
 * set, and reset_ff_settings puts the defaults back, so the reset has to come before the lines of
 * a run are read.
 */
#include "system/ff_settings.h"

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/text.h"
#include "system/term_switches.h"

namespace varnos {

// Objects of one source file are constructed in order of definition, so these tables exist before
// kRunReset below is built. The keyword rules keep pointers into them.
ValenceUnits valence_units;
AngleUnits angle_units;
VdwSettings vdw_settings;
ChargeSettings charge_settings;
MpoleScales mpole_scales;
PolarScales polar_scales;
PolarSolverSettings polar_solver_settings;
ReactionField reaction_field;

namespace {

// The start-up state of these tables, restored for every run.
const RunReset kRunReset([] {
  reset_ff_settings();
});

}  // namespace

// Assigns default values into the existing objects, so the field addresses held by the rules of
// keyword_rules stay valid from run to run. A settings table added to this file needs a line here,
// or its values would carry over into the next run. The term switches are not touched.
void reset_ff_settings() {
  valence_units = ValenceUnits{};
  angle_units = AngleUnits{};
  vdw_settings = VdwSettings{};
  charge_settings = ChargeSettings{};
  mpole_scales = MpoleScales{};
  polar_scales = PolarScales{};
  polar_solver_settings = PolarSolverSettings{};
  reaction_field = ReactionField{};
  forcefield_name = ForcefieldName{};
}

namespace {

// Index k is the value of the matching VdwForm enumerator, and both lookups below depend on that:
// a form added or moved in the enum must be added or moved here in the same place.
constexpr std::string_view kVdwFormNames[kVdwFormCount] = {"LENNARD-JONES", "BUCKINGHAM", "MM3-HBOND",
                                                           "BUFFERED-14-7", "GAUSSIAN"};

}  // namespace

// The comparison is exact, so the name must be upper case without blanks. "MM3-HBOND" matches at k
// = 2 and gives VdwForm::mm3_hbond.
std::optional<VdwForm> vdw_form_named(std::string_view name) {
  for (int k = 0; k < kVdwFormCount; ++k)
    if (name == kVdwFormNames[k]) return static_cast<VdwForm>(k);
  return std::nullopt;
}

// The enumerator is used directly as an index without a range check, so the argument must be one
// of the five named forms.
std::string_view vdw_form_name(VdwForm form) { return kVdwFormNames[static_cast<int>(form)]; }

bool set_vdw_form(std::string_view name) {
  const std::optional<VdwForm> form = vdw_form_named(name);
  if (form) vdw_settings.vdwtype = *form;
  return form.has_value();
}

namespace {

// Selects the case of ffkeyline that reads the value, and with it the KeywordRule pointer that is
// used. Scale shares its case with Real and differs only in how values above 1 are stored.
enum class Form { Switch, Word, Choice, Real, Integer, Scale, Flag, ReactionField, VdwForm };

// One keyword and where its value goes. Only the pointer belonging to the form is set, and
// ffkeyline dereferences it without a test, so a rule must be built with the pointer its form
// needs. The rule owns none of the fields it points to.
struct KeywordRule {
  const char* keyword;
  Form form;
  int slot = 0;                    // Switch: term switch slot 1..24
  std::string* word = nullptr;     // Word, Choice
  int width = 0;                   // Word: field width
  double* real = nullptr;          // Real, Scale
  int* integer = nullptr;          // Integer
  bool* flag = nullptr;            // Flag
  bool positive = false;           // Real, Integer: only values above 0 are taken
  std::vector<std::string_view> words{};  // Choice: the words it knows
  const char* what = nullptr;                     // Choice: what the word names
};

// This and the helpers below fill KeywordRule by position, so its members cannot be reordered
// without changing every helper.
KeywordRule sw(const char* k, int slot) { return {k, Form::Switch, slot}; }
// A name of any kind (the force field's).
KeywordRule word(const char* k, std::string& field, int width) { return {k, Form::Word, 0, &field, width}; }
// A word from a fixed set; the readers of the setting know no other, so any
// other is refused rather than read as a default or as nothing.
KeywordRule word(const char* k, std::string& field, const char* what, std::vector<std::string_view> words) {
  // Stops at the word pointer and leaves width at 0, since a word from the fixed set is stored
  // whole.
  KeywordRule rule{k, Form::Choice, 0, &field};
  rule.words = std::move(words);
  rule.what = what;
  return rule;
}
KeywordRule real(const char* k, double& field) { return {k, Form::Real, 0, nullptr, 0, &field}; }
KeywordRule scale(const char* k, double& field) { return {k, Form::Scale, 0, nullptr, 0, &field}; }
KeywordRule integer(const char* k, int& field) { return {k, Form::Integer, 0, nullptr, 0, nullptr, &field}; }
KeywordRule flag(const char* k, bool& field) { return {k, Form::Flag, 0, nullptr, 0, nullptr, nullptr, &field}; }
// Wraps a real or integer rule and returns the changed copy. ffkeyline then asks for values above
// 0.0 for a real and from 1 for an integer, so POLAR-ITER 0 is refused.
KeywordRule positive(KeywordRule rule) {
  rule.positive = true;
  return rule;
}

// The keywords in the order in which they are tested.
const std::vector<KeywordRule>& keyword_rules() {
  // Built on the first call and kept for the life of the program. The references below name global
  // objects, so the field addresses taken through them outlast this function.
  static const std::vector<KeywordRule> rules = [] {
    ValenceUnits& v = valence_units;
    AngleUnits& a = angle_units;
    VdwSettings& w = vdw_settings;
    ChargeSettings& c = charge_settings;
    MpoleScales& m = mpole_scales;
    PolarScales& p = polar_scales;
    PolarSolverSettings& s = polar_solver_settings;
    // VDWTYPE and REACTIONFIELD carry no pointer because their cases in ffkeyline write to
    // vdw_settings and reaction_field themselves.
    return std::vector<KeywordRule>{
        sw("BONDTERM", 1), sw("ANGLETERM", 2), sw("STRBNDTERM", 3), sw("UREYTERM", 4), sw("ANGANGTERM", 5),
        sw("OPBENDTERM", 6), sw("OPDISTTERM", 7), sw("IMPROPTERM", 8), sw("IMPTORSTERM", 9),
        sw("TORSIONTERM", 10), sw("PITORSTERM", 11), sw("STRTORTERM", 12), sw("TORTORTERM", 13),
        sw("VDWTERM", 14), sw("CHARGETERM", 15), sw("CHGDPLTERM", 16), sw("DIPOLETERM", 17),
        sw("MPOLETERM", 18), sw("POLARIZETERM", 19), sw("RXNFIELDTERM", 20), sw("SOLVATETERM", 21),
        sw("METALTERM", 22), sw("RESTRAINTERM", 23), sw("EXTRATERM", 24),
        word("FORCEFIELD", forcefield_name.forcefield, 20),
        word("BONDTYPE", v.bondtype, "Bond Stretching Type", {"HARMONIC", "MORSE"}),
        real("BONDUNIT", v.bondunit), real("BOND-CUBIC", v.bond_cubic), real("BOND-QUARTIC", v.bond_quartic),
        real("ANGLEUNIT", a.angleunit), real("ANGLE-CUBIC", a.angle_cubic), real("ANGLE-QUARTIC", a.angle_quartic),
        real("ANGLE-PENTIC", a.angle_pentic), real("ANGLE-SEXTIC", a.angle_sextic),
        real("STRBNDUNIT", a.strbndunit), real("UREYUNIT", v.ureyunit), real("UREY-CUBIC", v.urey_cubic),
        real("UREY-QUARTIC", v.urey_quartic),
        word("OPBENDTYPE", a.opbendtype, "Out-of-Plane Bending Type", {"W-D-C", "ALLINGER"}),
        real("OPBENDUNIT", a.opbendunit), real("OPBEND-CUBIC", a.opbend_cubic),
        real("OPBEND-QUARTIC", a.opbend_quartic), real("OPBEND-PENTIC", a.opbend_pentic),
        real("OPBEND-SEXTIC", a.opbend_sextic), real("OPDISTUNIT", a.opdistunit),
        real("OPDIST-CUBIC", a.opdist_cubic), real("OPDIST-QUARTIC", a.opdist_quartic),
        real("OPDIST-PENTIC", a.opdist_pentic), real("OPDIST-SEXTIC", a.opdist_sextic),
        real("ANGANGUNIT", a.angangunit), real("IMPROPUNIT", v.impropunit), real("IMPTORUNIT", v.imptorunit),
        real("TORSIONUNIT", v.torsionunit), real("PITORSUNIT", v.pitorsunit), real("STRTORUNIT", v.strtorunit),
        real("TORTORUNIT", v.tortorunit), word("VDWINDEX", w.vdwindex, "Van der Waals Index", {"CLASS", "TYPE"}),
        {"VDWTYPE", Form::VdwForm}, word("RADIUSTYPE", w.radiustype, "Radius Type", {"R-MIN", "SIGMA"}),
        word("RADIUSSIZE", w.radiussize, "Radius Size", {"RADIUS", "DIAMETER"}),
        word("RADIUSRULE", w.radiusrule, "Radius Rule", {"ARITHMETIC", "GEOMETRIC", "CUBIC-MEAN", "MMFF94"}),
        word("EPSILONRULE", w.epsilonrule, "Well Depth Rule", {"GEOMETRIC", "ARITHMETIC", "HARMONIC", "HHG", "MMFF94"}),
        word("GAUSSTYPE", w.gausstype, "Gaussian Expansion", {"LJ-4", "LJ-2", "MM3-2", "MM2-2", "IN-PLACE", "NONE"}),
        real("A-EXPTERM", w.a_expterm), real("B-EXPTERM", w.b_expterm),
        real("C-EXPTERM", w.c_expterm), real("GAMMA-HALGREN", w.gamma_halgren),
        real("DELTA-HALGREN", w.delta_halgren), scale("VDW-12-SCALE", w.vdw_12_scale),
        scale("VDW-13-SCALE", w.vdw_13_scale), scale("VDW-14-SCALE", w.vdw_14_scale),
        scale("VDW-15-SCALE", w.vdw_15_scale), flag("VDW-CORRECTION", w.vdw_correction),
        real("ELECTRIC", c.electric), real("DIELECTRIC", c.dielectric), real("CHG-BUFFER", c.chg_buffer),
        scale("CHG-12-SCALE", c.chg_12_scale), scale("CHG-13-SCALE", c.chg_13_scale),
        scale("CHG-14-SCALE", c.chg_14_scale), scale("CHG-15-SCALE", c.chg_15_scale),
        flag("NEIGHBOR-GROUPS", c.neighbor_groups), flag("NEUTRAL-GROUPS", c.neutral_groups),
        scale("MPOLE-12-SCALE", m.mpole_12_scale), scale("MPOLE-13-SCALE", m.mpole_13_scale),
        scale("MPOLE-14-SCALE", m.mpole_14_scale), scale("MPOLE-15-SCALE", m.mpole_15_scale),
        word("POLARIZATION", s.polarization_type, "Polarization Type", {"MUTUAL", "DIRECT"}),
        positive(integer("POLAR-ITER", s.polar_iter)),
        positive(real("POLAR-EPS", s.polar_eps)), real("USOLVE-DIAG", s.usolve_diag),
        scale("POLAR-12-SCALE", p.polar_12_scale), scale("POLAR-13-SCALE", p.polar_13_scale),
        scale("POLAR-14-SCALE", p.polar_14_scale), scale("POLAR-15-SCALE", p.polar_15_scale),
        scale("POLAR-14-INTRA", p.polar_14_intra), scale("DIRECT-11-SCALE", p.direct_11_scale),
        scale("DIRECT-12-SCALE", p.direct_12_scale), scale("DIRECT-13-SCALE", p.direct_13_scale),
        scale("DIRECT-14-SCALE", p.direct_14_scale), scale("MUTUAL-11-SCALE", p.mutual_11_scale),
        scale("MUTUAL-12-SCALE", p.mutual_12_scale), scale("MUTUAL-13-SCALE", p.mutual_13_scale),
        scale("MUTUAL-14-SCALE", p.mutual_14_scale), {"REACTIONFIELD", Form::ReactionField},
    };
  }();
  return rules;
}

}  // namespace

void noterms() {
  // Covers the same slots 1 to 24 that the term rules use; a term added with a higher slot needs
  // this bound raised too.
  for (int k = 1; k <= 24; ++k) term_switches.slot(k) = false;
}

std::vector<std::string_view> ff_setting_names() {
  std::vector<std::string_view> names;
  // The views refer to string literals, so they stay valid after the returned vector is gone.
  for (const KeywordRule& r : keyword_rules()) names.push_back(r.keyword);
  return names;
}

void ffkeyline(std::string_view line, ValueLine where) {
  // Numbers are read from the line as written, so that a refused value is
  // named as the user wrote it.  A refused setting is named and marks the
  // input refused, as a refused record does: the set-up stops once the
  // parameter file and the keyword file's settings are read (a refusal in
  // the parameter file), or at its end.
  const bool parameter_file = where.file == ValueLine::File::parameter;
  LineValues values(parameter_file ? "READPRM" : "FFKEYLINE", where, line, OnRefusal::stop_after_setup);
  const KeywordRule* rule = nullptr;
  for (const KeywordRule& r : keyword_rules()) {
    if (values.name() == r.keyword) {
      rule = &r;
      break;
    }
  }
  // Leaves before values.end(), so the rest of a line that belongs to some other reader is not
  // checked here.
  if (rule == nullptr) return;

  switch (rule->form) {
    case Form::Switch: {
      // NONE clears the switch, ONLY clears every other first, no word sets
      // it.  Any other word ("OFF", "0") would set it too, the opposite of
      // what it says, so it is refused and the switch kept.
      std::string w;
      values.word(w, {"NONE", "ONLY"}, "Term Switch Word", Presence::optional);
      values.end();
      if (values.refused()) break;
      // The clearing has to come before the assignment, which then turns this one slot back on:
      // "VDWTERM ONLY" clears all 24 and sets slot 14. A second ONLY line clears the first one's
      // term again, so the last such line wins. With no word, w stays empty and the slot is set.
      if (w == "ONLY") noterms();
      term_switches.slot(rule->slot) = w != "NONE";
      break;
    }
    case Form::Word: {
      std::string name;
      values.word(name, Presence::required);
      values.end();
      // Cuts the name to the field width, 20 characters for FORCEFIELD; a shorter name is kept
      // whole.
      if (!values.refused()) *rule->word = name.substr(0, static_cast<std::size_t>(rule->width));
      break;
    }
    case Form::VdwForm: {
      // A name that names no form would leave the run without van der Waals
      // energy.
      std::string name;
      // The accepted words come from the same table that set_vdw_form searches, so a name that
      // passes here is found there and its result need not be tested.
      values.word(name, std::vector<std::string_view>(std::begin(kVdwFormNames), std::end(kVdwFormNames)),
                  "Van der Waals Potential Type");
      values.end();
      if (!values.refused()) set_vdw_form(name);
      break;
    }
    case Form::Choice: {
      std::string w;
      values.word(w, rule->words, rule->what);
      values.end();
      // Tested after values.end(), so that a surplus value on the line also keeps the old setting.
      if (!values.refused()) *rule->word = w;
      break;
    }
    case Form::Real:
    case Form::Scale: {
      // Starts from the present setting and works on a copy, so the field changes only once the
      // whole line has been accepted.
      double x = *rule->real;
      const bool read = values.real(x, rule->positive ? values_above(0.0) : ValueRange{}, Presence::required);
      values.end();
      // A scale above 1 is taken as a divisor and stored as its reciprocal: 2.0 becomes 0.5 and
      // 1.2 becomes about 0.8333, while 1.0 and 0.5 are stored as written. A plain real is never
      // inverted, so DIELECTRIC 2.0 stays 2.0.
      if (read && !values.refused()) *rule->real = rule->form == Form::Scale && x > 1.0 ? 1.0 / x : x;
      break;
    }
    case Form::Integer: {
      int n = *rule->integer;
      values.integer(n, rule->positive ? values_from(1) : ValueRange{}, Presence::required);
      values.end();
      if (!values.refused()) *rule->integer = n;
      break;
    }
    // The keyword alone turns the flag on. No keyword in the rules turns it off again;
    // reset_ff_settings does.
    case Form::Flag:
      *rule->flag = true;
      values.end();
      break;
    case Form::ReactionField: {
      ReactionField& r = reaction_field;
      // Radius, dielectric and number of terms are read in that order, and each is tried only
      // after the one before it was read. A line giving just a radius of 60.0 leaves the other two
      // as they were, 80.0 and 1 by default.
      if (values.real(r.reactionfield_radius) && values.real(r.reactionfield_dielectric))
        values.integer(r.reactionfield_terms);
      values.end();
      break;
    }
  }
}

}  // namespace varnos
