// Response of the mutual induced dipoles to a small displacement of the
// structure, for Hessian rows taken from differences of the gradient.
//
// The solver finds both dipole sets from A mu = E_direct with
// A mu = mu / a - E_mutual(mu) (induce.h); A is the same matrix for both
// sets.  Moving one coordinate by h changes the fields
// F = E_direct + E_mutual(mu) of fixed dipoles by h b, and the dipoles by
// h A^-1 b to first order.  Dipoles mu + h A^-1 b leave the residual
// F - mu / a of the displaced structure as small as the solved one (to terms
// in h^2, far below POLAR-EPS for the steps of the difference rows), so they
// are the displaced structure's dipoles to the solver's tolerance, found
// without an iteration of their own; for the steps -h/2 and +h/2 of a
// central difference the terms in h^2 cancel.
//
// With at most a few hundred sites A is small: it is built once per
// structure, column by column from the mutual fields of unit dipoles (the
// fields the iteration applies), and factored.  The change of F between two
// structures that differ in a few sites is summed from those sites alone:
// the real-space pairs in which they take part, their self terms, and on
// the particle-mesh grid the difference of their sources, transformed once,
// with the potential of the solved structure for a site that moved.  Under
// replica cells or the "VACUUM" boundary F is evaluated whole instead.
#pragma once

#include <vector>

#include "ewald/pme_points.h"

namespace varnos {

class DipoleResponse {
 public:
  // Whether the response stands in for the solver under the current
  // settings: vacuum dipoles (no continuum solvation) under "MUTUAL" with
  // the polarisation term on.
  static bool applies();

  // Takes the dipoles that induce() solved for the current coordinates and
  // global multipoles, builds A there and factors it.  False when A is
  // singular (the response cannot stand in for the solver then).
  bool prepare();

  // Adds sign times the part of F at the current coordinates and global
  // multipoles (with the dipoles of prepare()) that depends on the listed
  // sites (ascending), for a difference of two structures that differ in
  // those sites alone.  Leaves the dipoles of prepare() in induced_dipoles.
  void add_structure(const std::vector<int>& sites, double sign);
  // The difference summed by add_structure() since the last call, into d
  // (3 per site, the d set, then the p set).
  void take_difference(std::vector<double>& d);

  // Solves A x = b for both sets in place (b laid out as d).
  void solve(std::vector<double>& b) const;

  // Puts the dipoles of prepare() plus step times du (both sets, laid out as
  // d) into induced_dipoles.
  void set_dipoles(const std::vector<double>& du, double step) const;

 private:
  void prepare_grid_sums();
  void build_matrix();
  void whole_fields(double sign);
  void add_pairs(const std::vector<int>& sites, double sign);
  void add_grid_sources(const std::vector<int>& sites, double sign);
  void add_grid_fields();
  void subtract_cartesian_field(const double re[4], const double im[4], double scale, int site);

  int sites_ = 0;
  bool incremental_ = false;
  bool ewald_ = false, grid_ = false;
  bool grid_sources_ = false;              // sources added to delta_ since the last difference
  std::vector<double> dipoles_;            // 6 per site: the d set, then the p set
  std::vector<double> lu_;                 // the LU factors of A, column-major, 3 sites square
  std::vector<int> pivot_;
  std::vector<double> sum_;                // the difference being summed, laid out as d
  std::vector<double> x0_, y0_, z0_;       // the site positions of prepare(), by site
  std::vector<PmePoint> stencil0_;         // the site stencils of prepare()
  std::vector<double> phi0_;               // the grid potential of every source of prepare()
  double field_block_[3][3] = {};          // Cartesian field r from the u_c derivative: -block[c][r]
};

}  // namespace varnos
