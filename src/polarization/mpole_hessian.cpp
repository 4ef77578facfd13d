// Multipole and polarisation Hessian rows and their diagonal with the
// induced-dipole response, for systems whose rows take central differences
// with the dipoles solved anew at every displaced structure.
//
// Row element (i axis, k j) is the change of the gradient of atom k along j
// between the structures with coordinate axis of atom i at c0 - h/2 and
// c0 + h/2, over h.  The dipoles of each displaced structure come from those
// solved at c0 and their response to the displacement
// (polarization/dipole_response.h) instead of an iteration of their own:
// they meet the solver's tolerance at the displaced structure, so the rows
// equal those of solved dipoles to that tolerance.  A move of atom i turns
// only the sites that it carries or helps to orient, and only the pairs in
// which such a site takes part add to the gradient of atom i, so the
// diagonal walks those pairs alone.
#include <cstdlib>
#include <vector>

#include "electrostatics/electrostatic_terms.h"
#include "electrostatics/empole.h"
#include "energy/energy.h"
#include "energy/energy_state.h"
#include "energy/hessian.h"
#include "energy/hessian_row_support.h"
#include "energy/terms.h"
#include "forcefield/mpole_frames.h"
#include "polarization/dipole_response.h"
#include "polarization/mpole_hessian.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"

namespace varnos {

namespace {

// The response of the structure of the current Hessian pass, when it serves.
struct PassResponse {
  DipoleResponse response;
  bool ready = false;
};
PassResponse pass;

// The sites that atom i carries or helps to orient, ascending.
std::vector<int> sites_of_atom(int i) {
  const MpoleSites& m = mpole_sites;
  std::vector<int> listed;
  for (int k = 1; k <= m.mpole_count; ++k)
    if (i == m.mpole_atom(k) || i == m.mpole_zaxis(k) || i == m.mpole_xaxis(k) || i == std::abs(m.mpole_yaxis(k)))
      listed.push_back(k);
  return listed;
}

// The handedness of the chiral frames and the global multipoles of the
// listed sites, the only ones a move of their atom turns.
void orient_sites(const std::vector<int>& listed) {
  mpolechiral();
  FrameMatrix a;
  for (const int s : listed) {
    rotframe(s, a);
    rotsite(s, a);
  }
}

// Moves coordinate axis of atom i to c0 + h/2 and then to c0 - h/2, each
// time with the sites oriented and the dipoles of that structure, and calls
// evaluate(true) at the upper and evaluate(false) at the lower one; the
// structure of the pass is restored after.
template <class Evaluate>
void displaced_structures(int i, int axis, const std::vector<int>& listed, Evaluate evaluate) {
  DipoleResponse& r = pass.response;
  Array1<double>* coords[3] = {&atom_table.x, &atom_table.y, &atom_table.z};
  double& c = (*coords[axis - 1])(i);
  const double saved = c;
  const double low = saved - ROW_HALF_STEP, high = low + ROW_STEP;
  c = low;
  orient_sites(listed);
  r.add_structure(listed, -1.0);
  c = high;
  orient_sites(listed);
  r.add_structure(listed, 1.0);
  // The dipole response: A^-1 times the change of the fields per unit step.
  std::vector<double> du;
  r.take_difference(du);
  const double width = high - low;
  for (double& v : du) v /= width;
  r.solve(du);
  r.set_dipoles(du, high - saved);
  evaluate(true);
  c = low;
  orient_sites(listed);
  r.set_dipoles(du, low - saved);
  evaluate(false);
  c = saved;
  orient_sites(listed);
  r.set_dipoles({}, 0.0);
}

}  // namespace

bool empole2_diagonal_applies() {
  const MpoleSites& m = mpole_sites;
  if (atom_table.atom_count > MPOLE_CENTRAL_ATOMS || m.mpole_count == 0 || !DipoleResponse::applies()) return false;
  // A "Z-Only" frame draws random numbers at every rotation.
  for (int k = 1; k <= m.mpole_count; ++k)
    if (m.mpole_frame(k) == "Z-Only") return false;
  return true;
}

void empole2_begin() { pass.ready = empole2_diagonal_applies() && pass.response.prepare(); }

void empole2_end() { pass.ready = false; }

bool empole2_response_rows(int i) {
  if (!pass.ready) return false;
  const int n = atom_table.atom_count;
  const std::vector<int> listed = sites_of_atom(i);
  std::vector<int> all(static_cast<std::size_t>(mpole_sites.mpole_count));
  for (int k = 1; k <= mpole_sites.mpole_count; ++k) all[static_cast<std::size_t>(k - 1)] = k;
  const EnergyGradient& eg = energy_gradient;
  Array2<double>* rows[3] = {&hessian_rows.hessian_x, &hessian_rows.hessian_y, &hessian_rows.hessian_z};
  std::vector<double> upper(3 * static_cast<std::size_t>(n));
  for (int axis = 1; axis <= 3; ++axis) {
    Array2<double>& h = *rows[axis - 1];
    displaced_structures(i, axis, listed, [&](bool high) {
      empole2a(all, false);
      for (int k = 1; k <= n; ++k)
        for (int j = 1; j <= 3; ++j) {
          const double g = eg.gradient_mpole(j, k) + eg.gradient_polar(j, k);
          double& u = upper[3 * static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(j - 1)];
          if (high)
            u = g;
          else
            h(j, k) += (u - g) * ROW_STEP_INVERSE;
        }
    });
  }
  return true;
}

void empole2_diagonal(Array1<double>& diag) {
  if (!pass.ready) {
    // Without the response: the rows, as the driver would take them.
    add_own_block_diagonal(diag, empole2);
    return;
  }
  const EnergyGradient& eg = energy_gradient;
  const Array1<bool>& act = active_atoms.atom_active;
  for (int i = 1; i <= atom_table.atom_count; ++i) {
    if (!act(i)) continue;
    const std::vector<int> listed = sites_of_atom(i);
    for (int axis = 1; axis <= 3; ++axis) {
      double upper = 0.0;
      displaced_structures(i, axis, listed, [&](bool high) {
        empole2a(listed, false, true);
        const double g = eg.gradient_mpole(axis, i) + eg.gradient_polar(axis, i);
        if (high)
          upper = g;
        else
          diag(3 * i - 3 + axis) += (upper - g) * ROW_STEP_INVERSE;
      });
    }
  }
}

}  // namespace varnos
