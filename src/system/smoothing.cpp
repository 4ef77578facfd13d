#include "system/smoothing.h"

#include <optional>
#include <string>

#include "frame/io.h"
#include "frame/list_read.h"
#include "frame/run_control.h"
#include "frame/text.h"
#include "system/atoms.h"
#include "system/ff_settings.h"

namespace varnos {

PotentialSmoothing potential_smoothing;

namespace {

// Start-up condition of the tables at the start of every run.
[[maybe_unused]] const bool kResetRegistered = register_run_reset([] {
  potential_smoothing = PotentialSmoothing{};
});

// The method word of a SMOOTHING keyword's value, upper case.
std::string method_word(const std::string& value) {
  int next = 1;
  return upper(nextalpha(value, next, 7));
}

}  // namespace

std::optional<std::string> smoothing_keyword_method() {
  std::optional<std::string> method;
  for (int i = 1; i <= key_file.key_line_count; ++i) {
    std::string keyword, value;
    keyword_and_value(key_file.key_lines(i), keyword, value);
    if (keyword == "SMOOTHING") method = method_word(value);
  }
  return method;
}

void smoothkeys() {
  PotentialSmoothing& s = potential_smoothing;
  s.deform = 0.0;
  s.diffuse_torsion = 0.0225;
  s.diffuse_vdw = 1.0;
  s.diffuse_charge = 1.0;
  bool ask = true;

  for (int i = 1; i <= key_file.key_line_count; ++i) {
    std::string keyword, value;
    keyword_and_value(key_file.key_lines(i), keyword, value);
    if (keyword == "SMOOTHING") {
      s.use_dem = s.use_gda = s.use_tophat = s.use_stophat = false;
      s.use_smoothing = true;
      const std::string method = method_word(value);
      if (method == "DEM") s.use_dem = true;
      if (method == "GDA") s.use_gda = true;
      if (method == "TOPHAT") s.use_tophat = true;
      if (method == "STOPHAT") s.use_stophat = true;
    } else if (keyword == "DEFORM") {
      ListReader reader(value);
      if (reader.read(s.deform)) ask = false;
      if (reader.non_finite()) report_non_finite("SMOOTHKEYS", "Keyword " + keyword);
    } else if (keyword == "DIFFUSE-TORSION" || keyword == "DIFFUSE-VDW" || keyword == "DIFFUSE-CHARGE") {
      double& field = keyword == "DIFFUSE-TORSION" ? s.diffuse_torsion
                      : keyword == "DIFFUSE-VDW"   ? s.diffuse_vdw
                                                   : s.diffuse_charge;
      ListReader reader(value);
      reader.read(field);
      if (reader.non_finite()) report_non_finite("SMOOTHKEYS", "Keyword " + keyword);
    }
  }

  if (s.use_smoothing && ask) {
    std::string argument;
    bool given = false;
    nextarg(argument, given);
    bool taken = false;
    if (given) {
      double value = 0.0;
      ListReader reader(argument);
      reader.read(value);
      if (reader.ok()) {
        s.deform = value;
        taken = true;
      }
      if (reader.non_finite()) report_non_finite("SMOOTHKEYS", "the Command-Line Argument");
    }
    if (!taken) {
      std::string prompt, what;
      if (s.use_gda) {
        s.deform = 200.0;
        prompt = " Enter the Initial Mean Squared Gaussian Width [200.0] :  ";
        what = "Initial Mean Squared Gaussian Width";
      } else if (s.use_tophat || s.use_stophat) {
        s.deform = 0.0;
        prompt = " Enter Length Scale for Potential Surface Averaging [0.0] :  ";
        what = "Length Scale for Potential Surface Averaging";
      } else {
        s.deform = 0.0;
        prompt = " Enter the Potential Surface Smoothing Parameter [0.0] :  ";
        what = "Potential Surface Smoothing Parameter";
      }
      write_line("");
      write_prompt(prompt);
      const std::string answer = read_answer("SMOOTHKEYS", what);
      ListReader reader(std::string_view(answer).substr(0, std::min<std::size_t>(answer.size(), 120)));
      reader.read(s.deform);
      if (reader.non_finite()) report_non_finite("SMOOTHKEYS", "the Answer");
    }
  }

  if (s.use_gda) {
    const int n = atom_table.atom_count;
    s.m2.resize(n);
    for (int i = 1; i <= n; ++i) s.m2(i) = s.deform;
  }
}

}  // namespace varnos
