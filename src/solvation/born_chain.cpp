// Chain rule of the Born radii: each atom's dE/dR times the derivative of its
// radius over its distances to every other atom, as pair forces.  The
// derivative of the induced-dipole part (born_deriv_polar) goes through the
// same radius derivative as born_deriv for every method, whenever multipoles
// or polarisation are on, and always under the Kirkwood models, whose
// solvated dipoles are solved even with both of those terms off.
//
// Every pair of atoms is visited once (born_pairs.h), its force along the
// separation summing what the radius of each of its atoms gives; the virial
// takes each pair's separation times its gradient, like every pair term, so
// that it is the strain derivative of the energy.
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "energy/energy.h"
#include "forcefield/solvation_tables.h"
#include "frame/vector_clones.h"
#include "solvation/born_pairs.h"
#include "solvation/solvation_terms.h"
#include "system/atoms.h"
#include "system/ff_settings.h"
#include "system/nonbonded_sites.h"
#include "system/pair_block_sums.h"
#include "system/term_switches.h"

namespace varnos {

namespace {

using born::BornAtoms;
using born::Method;
constexpr int kBlock = pairs::kPairBlock;

// The gradient factor G of every pair of a block of outer atom i, the
// gradient of atom i being G (x_i - x_k) and that of partner k its negative:
// over both directions of the pair, the chain weight w of the receiving atom
// times the distance derivative of its radius.  Compiled also for AVX2 and
// AVX-512 and chosen at load time (the same bits at any vector width, as the
// radius terms).
[[VARNOS_WIDE_CLONES]] void chain_factors(Method m, const BornAtoms& a, const double* w, int i,
                                          const pairs::PairBlock& b, double* g) {
  double to_i[kBlock], to_k[kBlock];
  born::directional_terms<true>(m, a, i, b, to_i, to_k);
  const double wi = w[i];
#pragma omp simd
  for (int j = 0; j < b.count; ++j) g[j] = -(wi * to_i[j] + w[b.k[j]] * to_k[j]);
}

// The pair functor of the chain rule: the pair forces of a block into the
// gradient and the virial of the thread.
struct ChainPair {
  Method m;
  const BornAtoms* a;
  const double* w;
  const int* label;  // any per-atom array: the term has no energy to split

  struct Outer {
    int i;
  };
  Outer outer(int i) const { return {i}; }
  bool active(const Outer&) const { return true; }

  void block(const Outer& o, const pairs::PairBlock& b, pairs::PairSums& s) const {
    static constexpr double kNoEnergy[kBlock] = {};
    double g[kBlock];
    chain_factors(m, *a, w, o.i, b, g);
    pairs::add_block_sums<true, false>(o.i, label[o.i], label, b, kNoEnergy, g, nullptr, nullptr, s);
  }
};

}  // namespace

void bornchain() {
  const int n = atom_table.atom_count;
  const Method m = born::pairwise_method(solvation_settings.born_radius_type);
  if (m == Method::other || n < 2) return;
  const SolvationAtoms& s = solvation_atoms;
  const BornRadii& b = born_radii;
  const bool polar = term_switches.mpoleterm || term_switches.polarizeterm ||
                     solvation_settings.solvation_type.starts_with("GK");
  BornAtoms a;
  born::gather_atoms(m, n, solvation_settings.dielectric_offset, a);
  // The chain weight of each atom: dE/dR times the factor that turns the
  // distance derivative of the method's sum into that of the radius.
  std::vector<double> w(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const double R = b.born_radius(i);
    const double dEdR = polar ? b.born_deriv(i) + b.born_deriv_polar(i) : b.born_deriv(i);
    switch (m) {
      case Method::still:
      case Method::hct:
      case Method::ace:
        w[i] = dEdR * R * R;
        break;
      case Method::obc:
        w[i] = dEdR * R * R * b.born_chain_factor(i);
        break;
      case Method::grycuk:
        if (s.solvation_radius(i) > 0.0) {
          // dR/dS of R = (3 S / (4 pi))^(-1/3).
          const double S = 4.1887902047863905 / (R * R * R);
          w[i] = dEdR * -0.5373306513388231 / std::pow(S, 4.0 / 3.0);
        }
        break;
      case Method::other:
        break;
    }
  }
  const pairs::SiteSet sites = born::atom_sites(m == Method::still);
  const ChainPair pair{m, &a, w.data(), sites.atom};
  pairs::PairSums sums;
  sums.grad = energy_gradient.gradient_solv.data();
  pairs::direct_block_driver(sites, pair, born::pair_threads(n), born::pair_work(n), sums);
  sums.add_virial_to(energy_gradient.virial);
}

}  // namespace varnos
