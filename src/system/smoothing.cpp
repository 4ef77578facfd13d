#include "system/smoothing.h"

#include <string>
#include <vector>

#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "frame/text.h"
#include "system/atoms.h"
#include "system/ff_settings.h"

namespace varnos {

PotentialSmoothing potential_smoothing;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  potential_smoothing = PotentialSmoothing{};
});

}  // namespace

int smoothing_keyword_line() {
  const std::vector<KeyRecord> lines = key_records({"SMOOTHING"});
  return lines.empty() ? 0 : lines.back().line;
}

void smoothkeys() {
  PotentialSmoothing& s = potential_smoothing;
  s.deform = 0.0;
  s.diffuse_torsion = 0.0225;
  s.diffuse_vdw = 1.0;
  s.diffuse_charge = 1.0;
  bool ask = true;
  int deform_line = 0;

  for (const KeyRecord& r : key_records({"SMOOTHING", "DEFORM", "DIFFUSE-TORSION", "DIFFUSE-VDW", "DIFFUSE-CHARGE"})) {
    const int i = r.line;
    const std::string& keyword = r.keyword;
    if (keyword == "SMOOTHING") {
      // The method word may be absent (smoothing without a method); any
      // other word, or a value after the method, is refused and the method
      // kept, rather than read as no method.
      LineValues values("SMOOTHKEYS", i, OnRefusal::stop_after_setup);
      std::string method;
      values.word(method, {"DEM", "GDA", "TOPHAT", "STOPHAT"}, "Smoothing Method", Presence::optional);
      values.end();
      if (values.refused()) continue;
      s.use_dem = s.use_gda = s.use_tophat = s.use_stophat = false;
      s.use_smoothing = true;
      if (method == "DEM") s.use_dem = true;
      if (method == "GDA") s.use_gda = true;
      if (method == "TOPHAT") s.use_tophat = true;
      if (method == "STOPHAT") s.use_stophat = true;
    } else if (keyword == "DEFORM") {
      // A refused width is not asked for again: the set-up stops.
      LineValues values("SMOOTHKEYS", i, OnRefusal::stop_after_setup);
      if (values.real(s.deform)) deform_line = i;
      values.end();
      if (deform_line == i || values.refused()) ask = false;
    } else {
      double& field = keyword == "DIFFUSE-TORSION" ? s.diffuse_torsion
                      : keyword == "DIFFUSE-VDW"   ? s.diffuse_vdw
                                                   : s.diffuse_charge;
      LineValues values("SMOOTHKEYS", i, OnRefusal::stop_after_setup);
      values.real(field, {}, Presence::required);
      values.end();
    }
  }

  // A Gaussian width is a mean squared width: one that is not positive
  // smooths nothing and turns the annealing equations negative.
  const ValueRange widths = s.use_gda ? values_above(0.0) : ValueRange{};
  if (deform_line != 0 && !widths.contains(s.deform)) {
    refuse_keyword_value("SMOOTHKEYS", deform_line, "out of Range", widths.statement(), OnRefusal::stop_after_setup);
    s.deform = 0.0;
  }

  if (s.use_smoothing && ask) {
    std::string prompt, what;
    double preset = 0.0;
    if (s.use_gda) {
      preset = 200.0;
      prompt = " Enter the Initial Mean Squared Gaussian Width [200.0] :  ";
      what = "Initial Mean Squared Gaussian Width";
    } else if (s.use_tophat || s.use_stophat) {
      prompt = " Enter Length Scale for Potential Surface Averaging [0.0] :  ";
      what = "Length Scale for Potential Surface Averaging";
    } else {
      prompt = " Enter the Potential Surface Smoothing Parameter [0.0] :  ";
      what = "Potential Surface Smoothing Parameter";
    }
    // The value of an argument or an answer, read whole and refused as a
    // keyword value is.
    auto take = [&](std::string_view text) {
      LineValues values("SMOOTHKEYS", what, ValueLine{ValueLine::File::answer}, text, OnRefusal::stop_now);
      values.real(s.deform, widths);
      values.end();
    };
    std::string argument;
    bool given = false;
    nextarg(argument, given);
    // An argument is the answer: one that is no number is refused.
    if (given && firstchar(argument) > 0) {
      take(argument);
    } else {
      s.deform = preset;
      write_line("");
      write_prompt(prompt);
      take(read_answer("SMOOTHKEYS", what));
    }
  }

  if (s.use_gda) {
    const int n = atom_table.atom_count;
    s.m2.resize(n);
    for (int i = 1; i <= n; ++i) s.m2(i) = s.deform;
  }
}

}  // namespace varnos
