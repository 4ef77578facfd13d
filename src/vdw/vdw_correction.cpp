// Long-range van der Waals correction of a periodic system: the energy (and
// virial) of every pair of atom classes beyond the taper start, for a uniform
// distribution of atoms, integrated by the midpoint rule out to 100 Angstrom.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "system/atoms.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/nonbonded_sites.h"
#include "system/periodic_box.h"
#include "vdw/vdw_form_table.h"
#include "vdw/vdw_pair_functions.h"
#include "vdw/vdw_routines.h"

namespace varnos {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kOuterLimit = 100.0;

using TailForm = VdwTail;

TailForm tail_form() { return current_vdw_routines().tail; }

// Plain pair energy and its derivative of the form in force (the exp-6 curve
// without its short-range replacement); zero for a pair radius of zero.
void tail_pair(TailForm form, double r, double rv, double eps, double& e, double& de) {
  e = de = 0.0;
  if (rv == 0.0) return;
  const VdwSettings& s = vdw_settings;
  switch (form) {
    case TailForm::lennard_jones: {
      const double p = rv / r, p2 = p * p, p6 = p2 * p2 * p2;
      e = eps * (p6 * p6 - 2.0 * p6);
      de = -(12.0 / r) * eps * (p6 * p6 - p6);
      return;
    }
    case TailForm::buffered: {
      const double g = s.gamma_halgren, d = s.delta_halgren;
      const double u = (1.0 + d) / (r + d * rv);
      const double rv7 = vdw::BufferedPair::pow7(rv), r7 = vdw::BufferedPair::pow7(r);
      const double u7 = vdw::BufferedPair::pow7(u);
      e = eps * u7 * rv7 * ((1.0 + g) * rv7 / (r7 + g * rv7) - 2.0);
      const double sinv = 1.0 / (r7 + g * rv7);
      de = -7.0 * (e * u / (1.0 + d) + eps * (1.0 + g) * rv7 * rv7 * (r7 / r) * sinv * sinv * u7);
      return;
    }
    case TailForm::exp6: {
      const double a = s.a_expterm, b = s.b_expterm, c = s.c_expterm;
      const double x = std::exp(-b * r / rv);
      const double p = rv / r, p2 = p * p, p6 = p2 * p2 * p2;
      e = eps * (a * x - c * p6);
      de = eps * (6.0 * c * p6 / r - a * (b / rv) * x);
      return;
    }
    case TailForm::none:
      return;
  }
}

// The correction energy and, with want_virial, the virial value.
void correction(bool want_virial, double& energy, double& virial) {
  energy = virial = 0.0;
  const PeriodicBox& box = periodic_box;
  if (!box.use_periodic) return;
  cuttaper("VDW");
  const CutoffState& cs = cutoff_state;
  const double start = cs.current_taper_start, cutoff = cs.current_cutoff;

  // Midpoints of equal steps from the taper start to the outer limit; the
  // count is formed in floating point so that no start can overflow it.
  const double span = kOuterLimit - start;
  const double steps_real = 2.0 * span;
  if (!(steps_real >= 1.0)) return;
  const std::int64_t nstep =
      steps_real < 4.0e18 ? static_cast<std::int64_t>(steps_real) : static_cast<std::int64_t>(4.0e18);
  const double width = span / static_cast<double>(nstep);

  const TailForm form = tail_form();
  if (form == TailForm::none) return;

  // Census of the classes of all atoms, in order of first appearance; counts
  // are held in 64 bits and their products formed in floating point.
  const VdwSites& v = vdw_sites;
  const VdwPairTables& tables = vdw_pair_tables;
  const FreeEnergy& fe = free_energy;
  const int n = atom_table.atom_count;
  const int classes = static_cast<int>(tables.vdw_pair_radius.size2());
  std::vector<int> slot_of_class(static_cast<std::size_t>(classes) + 1, 0);
  std::vector<int> listed;
  std::vector<std::int64_t> count, mutated_count;
  for (int i = 1; i <= n; ++i) {
    const int c = i <= v.vdw_class.upper() ? v.vdw_class(i) : 0;
    if (c < 1 || c > classes) continue;
    int& slot = slot_of_class[c];
    if (slot == 0) {
      listed.push_back(c);
      count.push_back(0);
      mutated_count.push_back(0);
      slot = static_cast<int>(listed.size());
    }
    ++count[slot - 1];
    if (fe.mutated.allocated() && i >= fe.mutated.lower() && i <= fe.mutated.upper() && (fe.mutated(i) & 1))
      ++mutated_count[slot - 1];
  }

  const vdw::Taper taper(cs);
  const double lambda = fe.vdw_lambda;
  const std::size_t m = listed.size();
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = a; b < m; ++b) {
      const double ni = static_cast<double>(count[a]), nk = static_cast<double>(count[b]);
      const double mi = static_cast<double>(mutated_count[a]), mk = static_cast<double>(mutated_count[b]);
      double weight = 4.0 * kPi * (ni * nk - (mi * nk + mk * (ni - mi)) * (1.0 - lambda));
      if (a == b) weight *= 0.5;
      const double rv = tables.vdw_pair_radius(listed[b], listed[a]);
      const double eps = tables.vdw_pair_epsilon(listed[b], listed[a]);
      double sum = 0.0, vsum = 0.0;
      for (std::int64_t j = 1; j <= nstep; ++j) {
        const double r = start + (static_cast<double>(j) - 0.5) * width;
        double e, de;
        tail_pair(form, r, rv, eps, e, de);
        if (r < cutoff) {
          const double t = taper.value(r);
          if (want_virial) de = de * (1.0 - t) - e * taper.slope(r);
          e *= 1.0 - t;
        }
        sum += r * r * width * e;
        if (want_virial) vsum += r * r * r * width * de;
      }
      energy += weight * sum;
      virial += weight * vsum;
    }
  }
  energy /= box.box_volume;
  virial /= 3.0 * box.box_volume;
}

}  // namespace

void evcorr(double& energy) {
  double unused;
  correction(false, energy, unused);
}

void evcorr1(double& energy, double& virial) { correction(true, energy, virial); }

}  // namespace varnos
