#include "electrostatics/torques.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "energy/energy.h"
#include "forcefield/mpole_frames.h"
#include "frame/random.h"
#include "system/atoms.h"
#include "system/multipole_sites.h"

namespace varnos {

namespace {

enum class Kind { none, z_only, z_then_x, bisector, z_bisect, three_fold };

Kind frame_kind(const std::string& s) {
  if (s == "Z-Only") return Kind::z_only;
  if (s == "Z-then-X") return Kind::z_then_x;
  if (s == "Bisector") return Kind::bisector;
  if (s == "Z-Bisect") return Kind::z_bisect;
  if (s == "3-Fold") return Kind::three_fold;
  return Kind::none;
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// v made a unit vector in place; returns its former length.  A vector of zero
// or non-finite length becomes zero and the length returned is 0.
double make_unit(double v[3]) {
  const double len = std::sqrt(dot(v, v));
  if (!(len > 0.0) || !std::isfinite(len)) {
    v[0] = v[1] = v[2] = 0.0;
    return 0.0;
  }
  const double inv = 1.0 / len;
  v[0] *= inv;
  v[1] *= inv;
  v[2] *= inv;
  return len;
}

void unit_cross(const double a[3], const double b[3], double c[3]) {
  cross(a, b, c);
  make_unit(c);
}

// a / b, or 0 when b is zero (a degenerate axis adds nothing).
double ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

double sine(double c) { return std::sqrt(std::max(0.0, 1.0 - c * c)); }

// P(n) w = w - (n . w) n, the part of w orthogonal to the unit vector n.
void project_out(const double n[3], const double w[3], double out[3]) {
  const double d = dot(n, w);
  for (int c = 0; c < 3; ++c) out[c] = w[c] - d * n[c];
}

// The geometry of one site, formed once per call and used for each torque.
struct SiteGeometry {
  Kind kind = Kind::none;
  int ia = 0, iz = 0, ix = 0, iy = 0;
  double u[3], v[3], w[3], lu = 0.0, lv = 0.0, lw = 0.0;
  double nuv[3], nuw[3], nvw[3], suv = 0.0;
  // "3-Fold" and "Z-Bisect": the frame axes and the length of the vector
  // whose direction is x (0 when degenerate); "3-Fold": the length of the
  // bond-direction sum; "Z-Bisect": the z component of the x and y bond
  // directions' sum.
  double fx[3], fy[3], fz[3], ls = 0.0, lp = 0.0, su = 0.0;
};

// Three draws of the program-wide generator, taken as one block.
void draw_vector(double v[3]) {
#pragma omp critical(varnos_random_stream)
  {
    v[0] = random();
    v[1] = random();
    v[2] = random();
  }
}

bool site_geometry(int site, SiteGeometry& g) {
  const MpoleSites& m = mpole_sites;
  g.kind = frame_kind(m.mpole_frame(site));
  if (g.kind == Kind::none) return false;
  g.ia = m.mpole_atom(site);
  g.iz = m.mpole_zaxis(site);
  g.ix = m.mpole_xaxis(site);
  g.iy = std::abs(m.mpole_yaxis(site));
  bond_vector(g.ia, g.iz, g.u);
  if (g.kind == Kind::z_only)
    draw_vector(g.v);
  else
    bond_vector(g.ia, g.ix, g.v);
  const bool with_y = g.kind == Kind::z_bisect || g.kind == Kind::three_fold;
  if (with_y)
    bond_vector(g.ia, g.iy, g.w);
  else
    cross(g.u, g.v, g.w);
  g.lu = make_unit(g.u);
  g.lv = make_unit(g.v);
  g.lw = make_unit(g.w);
  if (g.kind == Kind::three_fold) {
    // z = unit(u + v + w), x = unit(v - (v . z) z), y = z x x, as the frame is built.
    for (int c = 0; c < 3; ++c) g.fz[c] = g.u[c] + g.v[c] + g.w[c];
    g.ls = make_unit(g.fz);
    if (g.ls == 0.0) {
      g.fz[0] = g.fz[1] = 0.0;
      g.fz[2] = 1.0;
    }
    project_out(g.fz, g.v, g.fx);
    g.lp = make_unit(g.fx);
    if (g.lp == 0.0) fallback_x_axis(g.fz, g.fx);
    cross(g.fz, g.fx, g.fy);
    return true;
  }
  if (g.kind == Kind::z_bisect) {
    // z = u, x = unit(q) with q = s - (s . z) z and s = v + w, y = z x x, as
    // the frame is built.
    double sum[3];
    for (int c = 0; c < 3; ++c) {
      sum[c] = g.v[c] + g.w[c];
      g.fz[c] = g.u[c];
    }
    g.su = dot(sum, g.fz);
    project_out(g.fz, sum, g.fx);
    g.lp = make_unit(g.fx);
    if (g.lp == 0.0) fallback_x_axis(g.fz, g.fx);
    cross(g.fz, g.fx, g.fy);
    return true;
  }
  unit_cross(g.v, g.u, g.nuv);
  unit_cross(g.w, g.u, g.nuw);
  if (g.kind == Kind::bisector) unit_cross(g.w, g.v, g.nvw);
  g.suv = sine(dot(g.u, g.v));
  return true;
}

// "Z-Bisect": a rotation dtheta of the frame turns z by dtheta x z and x by
// dtheta x x, so dE = -t . dtheta = -(t x z) . dz - (t.z) y . dx.  With
// x = unit(q): y . dx = y . dq / |q| = (y . ds - (s.z) y . dz) / |q|, and
// ds = dv + dw.  Each bond direction e of length L turns by P(e) dr / L, and
// both coefficients of dz are orthogonal to z already.
void resolve_z_bisect(const SiteGeometry& g, const double t[3], double gz[3], double gx[3], double gy[3]) {
  const double k = ratio(dot(t, g.fz), g.lp);
  double tz[3], cs[3], pv[3], pw[3];
  cross(t, g.fz, tz);
  for (int c = 0; c < 3; ++c) cs[c] = -k * g.fy[c];
  project_out(g.v, cs, pv);
  project_out(g.w, cs, pw);
  for (int c = 0; c < 3; ++c) {
    gz[c] = ratio(-tz[c] + k * g.su * g.fy[c], g.lu);
    gx[c] = ratio(pv[c], g.lv);
    gy[c] = ratio(pw[c], g.lw);
  }
}

// "3-Fold": with dtheta the rotation of the frame, dtheta . x = -dz . y,
// dtheta . y = dz . x and dtheta . z = dx . y, so the gradient is
// -(Jz^T (-(t.x) y + (t.y) x) + Jx^T ((t.z) y)) with Jz, Jx the Jacobians of
// the z and x axes.  Through x = unit(v - (v.z) z) the second term becomes
// Jv^T q - Jz^T ((v.z) q), q = (t.z) y / |v - (v.z) z|, and through
// z = unit(u + v + w) every Jz^T c is P(e) P(z) c / (L |u + v + w|) for each
// bond direction e of length L; Jv^T q = P(v) q / L_v.
void resolve_three_fold(const SiteGeometry& g, const double t[3], double gz[3], double gx[3], double gy[3]) {
  const double tx = dot(t, g.fx), ty = dot(t, g.fy), tz = dot(t, g.fz);
  double q[3] = {0.0, 0.0, 0.0};
  if (g.lp != 0.0)
    for (int c = 0; c < 3; ++c) q[c] = tz * g.fy[c] / g.lp;
  double cz[3] = {0.0, 0.0, 0.0};
  if (g.ls != 0.0) {
    const double vz = dot(g.v, g.fz);
    double raw[3];
    for (int c = 0; c < 3; ++c) raw[c] = -tx * g.fy[c] + ty * g.fx[c] - vz * q[c];
    project_out(g.fz, raw, cz);
  }
  double pu[3], pv[3], pw[3], pq[3];
  project_out(g.u, cz, pu);
  project_out(g.v, cz, pv);
  project_out(g.w, cz, pw);
  project_out(g.v, q, pq);
  for (int c = 0; c < 3; ++c) {
    gz[c] = -ratio(pu[c], g.lu * g.ls);
    gx[c] = -ratio(pv[c], g.lv * g.ls) - ratio(pq[c], g.lv);
    gy[c] = -ratio(pw[c], g.lw * g.ls);
  }
}

// Contributions of one torque on the z-, x- and y-axis atoms.
void resolve(const SiteGeometry& g, const double t[3], double gz[3], double gx[3], double gy[3]) {
  for (int c = 0; c < 3; ++c) gz[c] = gx[c] = gy[c] = 0.0;
  if (g.kind == Kind::three_fold) {
    resolve_three_fold(g, t, gz, gx, gy);
    return;
  }
  if (g.kind == Kind::z_bisect) {
    resolve_z_bisect(g, t, gz, gx, gy);
    return;
  }
  const double au = -dot(g.u, t), av = -dot(g.v, t), aw = -dot(g.w, t);
  switch (g.kind) {
    case Kind::z_only:
    case Kind::z_then_x:
      for (int c = 0; c < 3; ++c) {
        gz[c] = ratio(g.nuv[c] * av, g.lu * g.suv) + ratio(g.nuw[c] * aw, g.lu);
        if (g.kind == Kind::z_then_x) gx[c] = -ratio(g.nuv[c] * au, g.lv * g.suv);
      }
      break;
    case Kind::bisector:
      for (int c = 0; c < 3; ++c) {
        gz[c] = ratio(g.nuv[c] * av, g.lu * g.suv) + 0.5 * ratio(g.nuw[c] * aw, g.lu);
        gx[c] = -ratio(g.nuv[c] * au, g.lv * g.suv) + 0.5 * ratio(g.nvw[c] * aw, g.lv);
      }
      break;
    default:
      break;
  }
}

void add_row(double* grad, int atom, const double v[3]) {
  if (atom < 1) return;
  double* p = grad + 3L * (atom - 1);
  p[0] += v[0];
  p[1] += v[1];
  p[2] += v[2];
}

// Resolves t into grad and adds the frame-atom contributions to frame.
void apply(const SiteGeometry& g, const double t[3], double* grad, FrameAtomGradients& frame) {
  if (t[0] == 0.0 && t[1] == 0.0 && t[2] == 0.0) return;
  double gz[3], gx[3], gy[3];
  resolve(g, t, gz, gx, gy);
  const double site[3] = {-(gz[0] + gx[0] + gy[0]), -(gz[1] + gx[1] + gy[1]), -(gz[2] + gx[2] + gy[2])};
  add_row(grad, g.iz, gz);
  if (g.kind != Kind::z_only) add_row(grad, g.ix, gx);
  if (g.kind == Kind::z_bisect || g.kind == Kind::three_fold) add_row(grad, g.iy, gy);
  add_row(grad, g.ia, site);
  for (int c = 0; c < 3; ++c) {
    frame.x[c] += gx[c];
    frame.y[c] += gy[c];
    frame.z[c] += gz[c];
  }
}

double* rows(Array2<double>& g) { return g.column(1); }

}  // namespace

void torquepriv_parts(int site, const double t1[3], const double t2[3], FrameAtomGradients& frame1,
                      FrameAtomGradients& frame2, double* grad1, double* grad2) {
  frame1 = FrameAtomGradients{};
  frame2 = FrameAtomGradients{};
  SiteGeometry g;
  if (!site_geometry(site, g)) return;
  apply(g, t1, grad1, frame1);
  apply(g, t2, grad2, frame2);
}

void torquepriv(int site, const double t1[3], const double t2[3], FrameAtomGradients& frame, double* grad1,
                double* grad2) {
  FrameAtomGradients f1, f2;
  torquepriv_parts(site, t1, t2, f1, f2, grad1, grad2);
  for (int c = 0; c < 3; ++c) {
    frame.x[c] = f1.x[c] + f2.x[c];
    frame.y[c] = f1.y[c] + f2.y[c];
    frame.z[c] = f1.z[c] + f2.z[c];
  }
}

void torquesite(int site, const double t1[3], const double t2[3], FrameAtomGradients& frame) {
  torquepriv(site, t1, t2, frame, rows(energy_gradient.gradient_mpole), rows(energy_gradient.gradient_polar));
}

void torqueall(const Array2<double>& torques, Array2<double>& gradient) {
  double* grad = rows(gradient);
  FrameAtomGradients unused;
  for (int site = 1; site <= mpole_sites.mpole_count; ++site) {
    SiteGeometry g;
    if (!site_geometry(site, g)) continue;
    const double t[3] = {torques(1, site), torques(2, site), torques(3, site)};
    apply(g, t, grad, unused);
  }
}

}  // namespace varnos
