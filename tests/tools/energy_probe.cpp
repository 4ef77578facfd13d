// energy_probe FILE.xyz [PARAMETER-FILE] [--gradient] [--hessian] [--fd]
//
// Test tool: sets up the force field of a structure exactly as the program
// does (start-up, coordinate file, keyword file, force-field set-up), without
// the annealing's potential smoothing, and prints its energy:
//   Total <value>
//   <Name> <value>          one line per switched-on energy component
//   <i> <gx> <gy> <gz>      per atom, with --gradient
//   Hessian <3n>, then 3n rows of the dense Hessian, with --hessian
//   FD-Hessian-max-deviation <value> with --hessian and --fd: the largest
//                           deviation of that Hessian from central differences
//                           of the gradient, relative as below
//   FD-max-deviation <value> with --fd: the largest deviation of the analytic
//                           gradient from central differences of the energy,
//                           relative to the larger of 1 and the largest component
// Values carry 10 decimals.  An energy or gradient value that is not finite or
// does not fit its 40 columns ends the probe as the program ends on a total
// that is not a number: the "Illegal Value" message and status 1.  The set-up's
// own output goes to standard error; the options are removed before the
// program sees its command line, so that positional answers still work.
#include <cmath>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "../support/finite_difference.h"
#include "../support/packed_hessian.h"
#include "anneal/subsystems.h"
#include "energy/energy.h"
#include "energy/hessian.h"
#include "energy/term_table.h"
#include "forcefield/mechanic.h"
#include "frame/arrays.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "system/atoms.h"
#include "system/coordinates.h"
#include "system/term_switches.h"

namespace {

using namespace varnos;

// A value with 10 decimals, without the field's leading blanks.
std::string value_text(double v) {
  std::string s = fmt::F(v, 40, 10);
  return s.substr(s.find_first_not_of(' '));
}

// Stops as the program stops on a total that is not a number, with the
// routine's "Illegal Value" message, when a value to be listed is not finite
// or does not fit its field.
void require_listable(double v, const char* routine) {
  if (std::isfinite(v) && value_text(v).find('*') == std::string::npos) return;
  write_message(std::string(" ") + routine + "  --  Illegal Value for the Total Potential Energy");
  fatalstop();
}

// The dense Hessian unpacked from the packed form; with fd also the largest
// deviation from central differences of the gradient, relative to the larger
// of 1 and the largest element.
void print_hessian(int n, bool fd) {
  const int m = 3 * n;
  SparseHessian h;
  hessian(h);
  const Array2<double> dense = varnos::testing::unpack(h);
  std::cout << "Hessian " << m << '\n';
  for (int r = 1; r <= m; ++r) {
    for (int c = 1; c <= m; ++c) std::cout << (c > 1 ? " " : "") << value_text(dense(r, c));
    std::cout << '\n';
  }
  if (!fd) return;
  const Array2<double> numeric = varnos::testing::numerical_hessian([](Array2<double>& g) {
    double e;
    gradient(e, g);
  });
  std::string s = fmt::ES(varnos::testing::deviation(dense, numeric), 20, 6);
  std::cout << "FD-Hessian-max-deviation " << s.substr(s.find_first_not_of(' ')) << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  prepare_openmp_environment(argv);
  bool want_gradient = false, want_hessian = false, want_fd = false;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--gradient")
      want_gradient = true;
    else if (a == "--hessian")
      want_hessian = true;
    else if (a == "--fd")
      want_fd = true;
    else
      args.push_back(argv[i]);
  }
  args.push_back(nullptr);

  try {
    set_output_stream(&std::cerr);
    register_subsystems();
    startup(static_cast<int>(args.size()) - 1, args.data());
    getxyz();
    mechanic();
    const int n = atom_table.atom_count;

    const double total = energy();
    require_listable(total, "ENERGY");
    for (int k = 1; k <= ENERGY_SLOTS; ++k)
      if (term_switches.slot(k)) require_listable(energy_components.slot(k), "ENERGY");
    flush_output();
    std::cout << "Total " << value_text(total) << '\n';
    for (int k = 1; k <= ENERGY_SLOTS; ++k) {
      if (term_switches.slot(k))
        std::cout << term_row(k).name << ' ' << value_text(energy_components.slot(k)) << '\n';
    }

    Array2<double> derivs(3, n, 0.0);
    if (want_gradient || want_fd) {
      double e;
      gradient(e, derivs);
      require_listable(e, "GRADIENT");
      for (int i = 1; i <= n; ++i)
        for (int a = 1; a <= 3; ++a) require_listable(derivs(a, i), "GRADIENT");
    }
    if (want_gradient) {
      for (int i = 1; i <= n; ++i)
        std::cout << i << ' ' << value_text(derivs(1, i)) << ' ' << value_text(derivs(2, i)) << ' '
                  << value_text(derivs(3, i)) << '\n';
    }
    if (want_hessian) print_hessian(n, want_fd);
    if (want_fd) {
      const Array2<double> numeric = varnos::testing::numerical_gradient([] { return energy(); });
      const double deviation = varnos::testing::gradient_deviation(derivs, numeric);
      std::string s = fmt::ES(deviation, 20, 6);
      std::cout << "FD-max-deviation " << s.substr(s.find_first_not_of(' ')) << '\n';
    }
    flush_output();
    std::cout.flush();
    return 0;
  } catch (const FatalStop& stop) {
    flush_output();
    std::cout.flush();
    return stop.status;
  }
}
