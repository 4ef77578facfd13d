// Hydrophobic potential of mean force.  Each carbon's accessible area is
// approximated by a product of overlap factors of the atoms within reach; a
// tanh switch on that area weights the carbon, and pairs of carbons not
// bonded 1-2, 1-3 or 1-4 (a 1-4 pair across a disulfide bond does count)
// interact through three Gaussians up to 11 A.
#include <cmath>
#include <vector>

#include "energy/energy.h"
#include "forcefield/solvation_tables.h"
#include "solvation/solvation_models.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

namespace {

constexpr double kReach = 4.5;                  // carbon radius 1.7 plus two probe radii 1.4
constexpr double kCarbonRadius = 1.7;
constexpr double kOverlap = 9.738937226128357;  // pi (1.7 + 1.4)
constexpr double kFullArea = 120.7628;          // 4 pi 3.1^2
constexpr double kPairCutoff2 = 121.0;          // (11 A)^2

struct Gaussian {
  double centre, inverse_width, amplitude;
};
constexpr Gaussian kGaussians[3] = {
    {3.8167879266271396, 1.6858993102248638, -0.7308004860404441},
    {5.466916228601642, 1.390640562162998, 0.20016450515787607},
    {7.116769486138535, 1.5741657341338335, -0.09054999534184735},
};

// The area factors of one carbon that depend on a distance: the neighbour
// and dS/dr divided by r.  Columns of a sparse (atom, carbon) table.
struct AreaFactors {
  std::vector<int> start{0};
  std::vector<int> atom;
  std::vector<double> factor;
};

double distance(int i, int j) {
  const double dx = atom_table.x(i) - atom_table.x(j);
  const double dy = atom_table.y(i) - atom_table.y(j);
  const double dz = atom_table.z(i) - atom_table.z(j);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Marks the 1-2, 1-3 and 1-4 partners of atom a with a, but a 1-4 partner
// reached across a bond between two sulfur atoms with 0.
void mark_exclusions(int a, Array1<int>& mark) {
  const Connectivity& c = connectivity;
  const Array1<int>& z = atom_properties.atomic_number;
  int sulfur = 0;
  for (int k = 1; k <= c.count_12(a); ++k) {
    const int p = c.list_12(k, a);
    mark(p) = a;
    if (z(p) == 16) sulfur = p;
  }
  for (int k = 1; k <= c.count_13(a); ++k) mark(c.list_13(k, a)) = a;
  for (int k = 1; k <= c.count_14(a); ++k) {
    const int h = c.list_14(k, a);
    bool across_disulfide = false;
    if (sulfur != 0) {
      for (int m = 1; m <= c.count_12(h); ++m) {
        const int o = c.list_12(m, h);
        if (z(o) != 16) continue;
        for (int q = 1; q <= c.count_12(o); ++q)
          if (c.list_12(q, o) == sulfur) across_disulfide = true;
      }
    }
    mark(h) = across_disulfide ? 0 : a;
  }
}

template <bool Grad>
double hydrophobic(Array2<double>* grad) {
  const int n = atom_table.atom_count;
  const SolvationAtoms& sa = solvation_atoms;
  const int nc = sa.hpmf_count;
  const Array1<double>& x = atom_table.x;
  const Array1<double>& y = atom_table.y;
  const Array1<double>& z = atom_table.z;
  Array1<double> sw(n, 0.0), dsw;
  Array1<int> column;
  AreaFactors factors;
  if constexpr (Grad) {
    dsw.assign(n, 0.0);
    column.assign(n, 0);
  }

  // Approximate accessible area of every carbon and its switch.
  std::vector<int> near;
  for (int k = 1; k <= nc; ++k) {
    const int a = sa.hpmf_atom(k);
    const double w = sa.hpmf_weight(a);
    double b = 1.0;
    near.clear();
    for (int j = 1; j <= n; ++j) {
      if (j == a) continue;
      const double u = kReach + sa.hpmf_radius(j);
      const double v = sa.hpmf_radius(j) - kCarbonRadius;
      const double r = distance(a, j);
      if (r * r > u * u) continue;
      // An atom at the carbon's own position overlaps it as at the limit
      // r -> 0 of the factor without its v/r part, and moves it in no
      // direction: no derivative.
      if (r == 0.0) {
        b *= 1.0 - kOverlap * w * u;
        continue;
      }
      b *= 1.0 - kOverlap * w * (u - r) * (1.0 + v / r);
      if constexpr (Grad) near.push_back(j);
    }
    const double area = kFullArea * b;
    const double th = std::tanh(100.0 * (area - 6.0));
    sw(a) = 0.5 * (1.0 + th);
    if constexpr (Grad) {
      dsw(a) = 50.0 * (1.0 - th * th);
      column(a) = k;
      for (int j : near) {
        const double u = kReach + sa.hpmf_radius(j);
        const double v = sa.hpmf_radius(j) - kCarbonRadius;
        const double r = distance(a, j);
        const double dsdr =
            area * kOverlap * (1.0 + u * v / (r * r)) / (1.0 / w - kOverlap * (u - r) * (1.0 + v / r));
        factors.atom.push_back(j);
        factors.factor.push_back(dsdr / r);
      }
      factors.start.push_back(static_cast<int>(factors.atom.size()));
    }
  }

  // Chain through the area of carbon c: each neighbour's factor, times J.
  auto area_chain = [&](int c, double J) {
    Array2<double>& d = *grad;
    const int k = column(c);
    for (int m = factors.start[k - 1]; m < factors.start[k]; ++m) {
      const double f = factors.factor[m];
      if (f == 0.0) continue;
      const int j = factors.atom[m];
      const double gx = (x(c) - x(j)) * f * J, gy = (y(c) - y(j)) * f * J, gz = (z(c) - z(j)) * f * J;
      d(1, c) += gx, d(2, c) += gy, d(3, c) += gz;
      d(1, j) -= gx, d(2, j) -= gy, d(3, j) -= gz;
    }
  };

  double ehp = 0.0;
  Array1<int> mark(n, 0);
  for (int i = 1; i < nc; ++i) {
    const int a = sa.hpmf_atom(i);
    mark_exclusions(a, mark);
    for (int j = i + 1; j <= nc; ++j) {
      const int f = sa.hpmf_atom(j);
      if (mark(f) == a) continue;
      const double dx = x(a) - x(f), dy = y(a) - y(f), dz = z(a) - z(f);
      const double r2 = dx * dx + dy * dy + dz * dz;
      if (r2 > kPairCutoff2) continue;
      const double r = std::sqrt(r2);
      double g = 0.0, dg = 0.0;
      for (const Gaussian& q : kGaussians) {
        const double t = (r - q.centre) * q.inverse_width;
        const double e = std::exp(-t * t);
        g += q.amplitude * e;
        if constexpr (Grad) dg += -2.0 * q.inverse_width * q.inverse_width * (r - q.centre) * q.amplitude * e;
      }
      ehp += sw(a) * sw(f) * g;
      if constexpr (Grad) {
        Array2<double>& d = *grad;
        // Two carbons at one position pull each other in no direction (the
        // mean of the gradients on either side), as an atom on a carbon's
        // area does.
        const double de = r > 0.0 ? sw(a) * sw(f) * dg / r : 0.0;
        d(1, a) += dx * de, d(2, a) += dy * de, d(3, a) += dz * de;
        d(1, f) -= dx * de, d(2, f) -= dy * de, d(3, f) -= dz * de;
        const double ja = dsw(a) * sw(f) * g;
        if (ja != 0.0) area_chain(a, ja);
        const double jf = sw(a) * dsw(f) * g;
        if (jf != 0.0) area_chain(f, jf);
      }
    }
  }
  return ehp;
}

}  // namespace

void ehydropmf(double& ehp) { ehp = hydrophobic<false>(nullptr); }

void ehydropmf1(double& ehp) { ehp = hydrophobic<true>(&energy_gradient.gradient_solv); }

}  // namespace varnos
