// Van der Waals Hessian rows of the five forms and their smoothed forms: the
// dispatchers, the variant routines and the one-pass diagonal.
#include "vdw/vdw_hessian.h"

#include <string>
#include <vector>

#include "energy/terms.h"
#include "frame/fatal.h"
#include "frame/io.h"
#include "vdw/vdw_form_table.h"
#include "vdw/vdw_hessian_loops.h"
#include "vdw/vdw_routines.h"
#include "vdw/vdw_terms.h"

namespace varnos {

namespace vdw {

HessianWork& hessian_work() {
  // One instance serves every caller in the process, so its arrays carry over from one row to the
  // next.
  static HessianWork work;
  return work;
}

void prepare_hessian_work(int n) {
  HessianWork& w = hessian_work();
  // Arrays of the right size are kept as they are, not refilled. Code that changes entries for an
  // atom must therefore put them back to 1.0 and 0 before the next row.
  if (w.vdw_exclusion_scale.size() == n && w.vdw_14_mark.size() == n) return;
  w.vdw_exclusion_scale.assign(n, 1.0);
  w.vdw_14_mark.assign(n, 0);
}

void clear_partners(int i, double* scale, int* mark) { pairs::clear_partners(i, scale, mark); }

}  // namespace vdw

namespace {

// Being noreturn, it lets ebuck2 and ebuck_diagonal go straight on to their next test without an
// else.
[[noreturn]] void stophat_buckingham() {
  write_message(" EBUCK2  --  Stophat Smoothing not Available for Buckingham vdw Potential");
  fatalstop();
}

}  // namespace

void elj2a(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  // A true result means the vector pass has already added the rows, so running the general loop as
  // well would count every pair twice. On false nothing was added and the loop does all the work.
  if (vdw::lennard_jones_rows_packed(i, xred, yred, zred)) return;
  vdw::vdw_hessian_rows(vdw::LennardJonesRows{}, i, xred, yred, zred);
}
void elj2d(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  vdw::vdw_hessian_rows(vdw::StophatRows{}, i, xred, yred, zred);
}
void ebuck2a(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  vdw::vdw_hessian_rows(vdw::BuckinghamRows{}, i, xred, yred, zred);
}
void egauss2a(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  vdw::vdw_hessian_rows(vdw::GaussianRows{}, i, xred, yred, zred);
}
void egauss2d(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  vdw::vdw_hessian_rows(vdw::SmoothedGaussianRows{}, i, xred, yred, zred);
}
void emm3hb2(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  vdw::vdw_hessian_rows(vdw::Mm3HbondRows{}, i, xred, yred, zred);
}
// The row type is the same whatever the smoothing flags say; emm3hb2 likewise makes no choice of
// variant.
void ehal2(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  vdw::vdw_hessian_rows(vdw::BufferedRows{}, i, xred, yred, zred);
}

// Also the second half of elj2 and ebuck2 under smoothing: they arrive here with use_smoothing
// set, so they take the smoothed rows.
void egauss2(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  if (potential_smoothing.use_smoothing)
    egauss2d(i, xred, yred, zred);
  else
    egauss2a(i, xred, yred, zred);
}

void elj2(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  const PotentialSmoothing& s = potential_smoothing;
  // STOPHAT is tested first, so it wins when both flags are set. elj_diagonal keeps the same
  // order, as the diagonal has to agree with these rows.
  if (s.use_stophat) {
    elj2d(i, xred, yred, zred);
  } else if (s.use_smoothing) {
    // The fit has to be loaded before egauss2 runs, since the Gaussian rows then stand in for the
    // Lennard-Jones curve.
    load_lennard_jones_fit();
    egauss2(i, xred, yred, zred);
  } else {
    elj2a(i, xred, yred, zred);
  }
}

void ebuck2(int i, const Array1<double>& xred, const Array1<double>& yred, const Array1<double>& zred) {
  const PotentialSmoothing& s = potential_smoothing;
  // This test comes before the smoothing branch, so STOPHAT ends the run even when use_smoothing
  // is set too.
  if (s.use_stophat) stophat_buckingham();
  if (s.use_smoothing) {
    load_buckingham_fit();
    egauss2(i, xred, yred, zred);
  } else {
    ebuck2a(i, xred, yred, zred);
  }
}

void vdw_hessian_diagonal(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,
                          const Array1<double>& zred) {
  const int n = atom_table.atom_count;
  // The atoms whose rows exist: active atoms that carry a site.
  static std::vector<unsigned char> receives;
  // The static vector keeps its storage between calls, so every mark is reset here. Atoms count
  // from 1, hence n + 1 entries with entry 0 unused. Calls share the vector and must not overlap.
  receives.assign(n + 1, 0);
  const Array1<bool>& active = active_atoms.atom_active;
  bool any = false;
  for (int i = 1; i <= n; ++i) any = any || active(i);
  // Leaves before the form's pass is chosen, so with no active atom no fit is loaded and
  // Buckingham under STOPHAT does not stop.
  if (!any) return;
  const VdwSites& v = vdw_sites;
  for (int s = 1; s <= v.vdw_count; ++s) {
    const int k = v.vdw_atom(s);
    // Both conditions are needed. With sites on atoms 1 and 3 and atoms 3 and 4 active, only
    // receives[3] becomes 1: atom 1 is inactive and atom 4 carries no site.
    receives[k] = active(k) ? 1 : 0;
  }
  const unsigned char* r = receives.data();

  // The marks are passed as a bare pointer into the static vector, valid until the next call
  // refills it.
  current_vdw_routines().diagonal(diag, xred, yred, zred, r);
}

// The diagonal passes of the five forms: each picks its variant by the
// smoothing method, like the form's row routine.
void egauss_diagonal(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,
                     const Array1<double>& zred, const unsigned char* r) {
  // elj_diagonal and ebuck_diagonal come here after loading their fit, always with use_smoothing
  // set, and so get the smoothed pass.
  if (potential_smoothing.use_smoothing)
    vdw::vdw_hessian_diagonal_pass(vdw::SmoothedGaussianRows{}, diag, xred, yred, zred, r);
  else
    vdw::vdw_hessian_diagonal_pass(vdw::GaussianRows{}, diag, xred, yred, zred, r);
}

void elj_diagonal(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,
                  const Array1<double>& zred, const unsigned char* r) {
  const PotentialSmoothing& ps = potential_smoothing;
  if (ps.use_stophat) {
    vdw::vdw_hessian_diagonal_pass(vdw::StophatRows{}, diag, xred, yred, zred, r);
  } else if (ps.use_smoothing) {
    // Loaded here again rather than relying on an earlier elj2 call, because the diagonal can be
    // asked for without any rows.
    load_lennard_jones_fit();
    egauss_diagonal(diag, xred, yred, zred, r);
  } else {
    vdw::vdw_hessian_diagonal_pass(vdw::LennardJonesRows{}, diag, xred, yred, zred, r);
  }
}

void ebuck_diagonal(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,
                    const Array1<double>& zred, const unsigned char* r) {
  const PotentialSmoothing& ps = potential_smoothing;
  // Same stop as in ebuck2, so rows and diagonal refuse the same settings.
  if (ps.use_stophat) stophat_buckingham();
  if (ps.use_smoothing) {
    load_buckingham_fit();
    egauss_diagonal(diag, xred, yred, zred, r);
  } else {
    vdw::vdw_hessian_diagonal_pass(vdw::BuckinghamRows{}, diag, xred, yred, zred, r);
  }
}

void emm3hb_diagonal(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,
                     const Array1<double>& zred, const unsigned char* r) {
  vdw::vdw_hessian_diagonal_pass(vdw::Mm3HbondRows{}, diag, xred, yred, zred, r);
}

// No smoothing test, matching ehal2; a variant added to the rows of a form must be added to its
// diagonal too.
void ehal_diagonal(Array1<double>& diag, const Array1<double>& xred, const Array1<double>& yred,
                   const Array1<double>& zred, const unsigned char* r) {
  vdw::vdw_hessian_diagonal_pass(vdw::BufferedRows{}, diag, xred, yred, zred, r);
}

}  // namespace varnos
