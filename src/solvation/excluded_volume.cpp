// Excluded volume by slices.  Each sphere is cut into planes 0.0601 A apart;
// on every plane the circles of the neighbours bury arcs of the atom's
// circle, and the exposed arcs of all planes integrate the outward normal
// over the exposed part of the sphere, which is the volume's gradient.
#include "solvation/excluded_volume.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/recoverable_stop.h"
#include "solvation/molsurface/connolly.h"

namespace varnos {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kSpacing = 0.0601;
constexpr double kHalfSpacing = 0.03005;
constexpr double kSlicesPerAngstrom = 16.638935108153078;
constexpr double kCircleFloor = 1.0e-6;
constexpr int kMaxArc = 1000;
constexpr int kMaxCube = 15;

[[noreturn]] void stop(const char* text) {
  write_message(text);
  fatalstop();
}

inline double clamp1(double x) { return std::min(1.0, std::max(-1.0, x)); }

struct Neighbour {
  double xr, yr, dsq, d;
  int atom;
};

struct Arc {
  double start, end;
  int atom_start = 0, atom_end = 0;  // atoms whose circles bound the arc (second derivatives)
};

// The first slice plane of a sphere of centre height zi and radius ri; the
// planes follow every kSpacing while z <= zi + ri.
double first_slice(double zi, double ri) {
  return zi - ri + (2.0 * ri - kSpacing * std::trunc(2.0 * ri * kSlicesPerAngstrom)) / 2.0;
}

// Polar angle of the top of the band a slice at z stands for.
double top_angle(double z, double zi, double ri) {
  return z >= zi + ri - kSpacing ? 0.0 : std::acos((z + kHalfSpacing - zi) / ri);
}

enum class Cut { none, covers, partial };

// How the circle that neighbour k (radius rk_full, centre height zk) cuts on
// the plane z meets atom i's circle of radius rho: not at all (or inside it),
// covering it, or burying the arc of half-width alpha about the direction of k.
Cut slice_cut(const Neighbour& k, double rk_full, double zk, double z, double rho, double rho2, double& alpha) {
  const double dz = z - zk;
  const double rk2 = rk_full * rk_full - dz * dz;
  if (!(rk2 > 0.0)) return Cut::none;
  const double rk = std::sqrt(rk2);
  if (!(k.d < rho + rk)) return Cut::none;
  if (k.d <= std::fabs(rho - rk)) return rho - rk < 0.0 ? Cut::covers : Cut::none;
  alpha = std::acos(clamp1((rho2 - rk2 + k.dsq) / (2.0 * rho * k.d)));
  return Cut::partial;
}

// Selection sort of the arcs by start, smallest first.
void sort_by_start(std::vector<Arc>& arcs, double initial_minimum) {
  const std::size_t m = arcs.size();
  for (std::size_t j = 0; j < m; ++j) {
    double lowest = initial_minimum;
    std::size_t pick = j;
    for (std::size_t k = j; k < m; ++k) {
      if (arcs[k].start < lowest) {
        lowest = arcs[k].start;
        pick = k;
      }
    }
    std::swap(arcs[j], arcs[pick]);
  }
}

}  // namespace

void volume(const SpherePositions& atoms, double& volume_out, const Array1<double>& radius, double extra) {
  double area = 0.0;
  connolly(atoms, volume_out, area, radius, 0.0, extra);
}

void volume1(const SpherePositions& at, const Array1<double>& radius, double probe, Array2<double>& dex) {
  const int n = at.n;
  dex.assign(3, n, 0.0);
  if (n == 0) return;
  Array1<double> r(n, 0.0);
  Array1<bool> skip(n, true);
  double xmin = at.xi(1), xmax = xmin, ymin = at.yi(1), ymax = ymin, zmin = at.zi(1), zmax = zmin;
  double rmax = 0.0;
  for (int k = 1; k <= n; ++k) {
    if (radius(k) == 0.0) continue;
    r(k) = radius(k) + probe;
    skip(k) = false;
    xmin = std::min(xmin, at.xi(k));
    xmax = std::max(xmax, at.xi(k));
    ymin = std::min(ymin, at.yi(k));
    ymax = std::max(ymax, at.yi(k));
    zmin = std::min(zmin, at.zi(k));
    zmax = std::max(zmax, at.zi(k));
    rmax = std::max(rmax, r(k));
  }
  // No sphere of positive size: nothing to differentiate (and no cube width).
  if (!(rmax > 0.0)) return;

  // Cube grid of edge 2 rmax, atoms listed cube by cube.
  const double inv = 1.0 / (2.0 * rmax);
  const int nx = static_cast<int>((xmax - xmin) * inv) + 1;
  const int ny = static_cast<int>((ymax - ymin) * inv) + 1;
  const int nz = static_cast<int>((zmax - zmin) * inv) + 1;
  // Too wide a structure for the cube grid ends an annealing trial only.
  if (std::max({nx, ny, nz}) > kMaxCube) recoverable_stop(" VOLUME1  --  Increase the Value of MAXCUBE");
  Array1<int> cx(n, 0), cy(n, 0), cz(n, 0);
  Array3<int> count(nx, ny, nz), first(nx, ny, nz), last(nx, ny, nz);
  for (int k = 1; k <= n; ++k) {
    if (skip(k)) continue;
    cx(k) = static_cast<int>((at.xi(k) - xmin) * inv) + 1;
    cy(k) = static_cast<int>((at.yi(k) - ymin) * inv) + 1;
    cz(k) = static_cast<int>((at.zi(k) - zmin) * inv) + 1;
    ++count(cx(k), cy(k), cz(k));
  }
  int filled = 0;
  for (int a = 1; a <= nx; ++a)
    for (int b = 1; b <= ny; ++b)
      for (int c = 1; c <= nz; ++c) {
        if (count(a, b, c) == 0) continue;
        first(a, b, c) = filled + 1;
        last(a, b, c) = filled;  // advanced as the atoms are stored
        filled += count(a, b, c);
      }
  Array1<int> listed(std::max(filled, 1), 0);
  for (int k = 1; k <= n; ++k) {
    if (skip(k)) continue;
    int& l = last(cx(k), cy(k), cz(k));
    listed(++l) = k;
  }

  std::vector<Neighbour> nb;
  nb.reserve(64);
  std::vector<Arc> arcs;
  arcs.reserve(64);
  for (int i = 1; i <= n; ++i) {
    if (skip(i)) continue;
    const double xi = at.xi(i), yi = at.yi(i), zi = at.zi(i), ri = r(i);
    nb.clear();
    for (int a = std::max(1, cx(i) - 1); a <= std::min(nx, cx(i) + 1); ++a)
      for (int b = std::max(1, cy(i) - 1); b <= std::min(ny, cy(i) + 1); ++b)
        for (int c = std::max(1, cz(i) - 1); c <= std::min(nz, cz(i) + 1); ++c) {
          if (count(a, b, c) == 0) continue;
          for (int p = first(a, b, c); p <= last(a, b, c); ++p) {
            const int k = listed(p);
            if (k == i) continue;
            if (static_cast<int>(nb.size()) == kMaxArc) stop(" VOLUME1  --  Increase  the Value of MAXARC");
            const double dx = at.xi(k) - xi, dy = at.yi(k) - yi, dz = at.zi(k) - zi;
            const double d2 = dx * dx + dy * dy + dz * dz;
            const double t = r(k) + ri;
            if (d2 > t * t || d2 == 0.0) continue;
            const double s = dx * dx + dy * dy;
            nb.push_back({dx, dy, s, std::sqrt(s), k});
          }
        }
    if (nb.empty()) continue;

    double xsum = 0.0, ysum = 0.0, zsum = 0.0;
    const double ztop = zi + ri;
    const double zstart = first_slice(zi, ri);
    for (double z = zstart; z <= ztop; z += kSpacing) {
      const double zr = z - zi;
      double rho2 = ri * ri - zr * zr;
      if (rho2 < kCircleFloor) rho2 = kCircleFloor;
      const double rho = std::sqrt(rho2);
      const double phi1 = top_angle(z, zi, ri);
      const double phi2 = z == zstart ? kPi : std::acos((z - kHalfSpacing - zi) / ri);

      arcs.clear();
      for (const Neighbour& k : nb) {
        double alpha = 0.0;
        const Cut cut = slice_cut(k, r(k.atom), at.zi(k.atom), z, rho, rho2, alpha);
        if (cut == Cut::none) continue;
        if (cut == Cut::covers) {
          arcs.assign(1, Arc{0.0, kTwoPi});
          continue;
        }
        if (static_cast<int>(arcs.size()) == kMaxArc) stop(" VOLUME1  --  Increase the Value of MAXARC");
        double beta = std::atan2(k.yr, k.xr);
        if (k.yr < 0.0) beta += kTwoPi;
        double ts = beta - alpha, te = beta + alpha;
        if (ts < 0.0) ts += kTwoPi;
        if (te > kTwoPi) te -= kTwoPi;
        if (ts > te) {
          arcs.push_back({ts, kTwoPi});
          if (static_cast<int>(arcs.size()) == kMaxArc) stop(" VOLUME1  --  Increase the Value of MAXARC");
          arcs.push_back({0.0, te});
        } else {
          arcs.push_back({ts, te});
        }
      }
      const double c1 = std::cos(phi1), c2 = std::cos(phi2);
      if (arcs.empty()) {
        zsum += kTwoPi * (c1 * c1 - c2 * c2);
        continue;
      }
      sort_by_start(arcs, 1000000.0);
      // Merge overlapping and touching arcs.
      std::vector<Arc>& merged = arcs;  // merged in place: entries 0..m-1
      std::size_t m = 0;
      for (std::size_t k = 1; k < arcs.size(); ++k) {
        if (arcs[k].start > merged[m].end) {
          merged[++m] = arcs[k];
        } else if (arcs[k].end > merged[m].end) {
          merged[m].end = arcs[k].end;
        }
      }
      const double B = (phi2 - phi1) - (std::sin(2.0 * phi2) - std::sin(2.0 * phi1)) / 2.0;
      auto exposed = [&](double ts, double te) {
        xsum += (std::sin(te) - std::sin(ts)) * B;
        ysum += (std::cos(ts) - std::cos(te)) * B;
        const double len = te - ts + (ts > te ? kTwoPi : 0.0);
        zsum += (c1 * c1 - c2 * c2) * len;
      };
      if (m == 0) {
        exposed(0.0, merged[0].start);
        exposed(merged[0].end, kTwoPi);
      } else {
        for (std::size_t j = 0; j < m; ++j) exposed(merged[j].end, merged[j + 1].start);
        if (!(merged[0].start == 0.0 && merged[m].end == kTwoPi)) exposed(merged[m].end, merged[0].start);
      }
    }
    const double f = 0.5 * ri * ri;
    dex(1, i) = f * xsum;
    dex(2, i) = f * ysum;
    dex(3, i) = f * zsum;
  }
}

void volume2(const SpherePositions& at, int atom, const Array1<double>& radius, double probe, Array2<double>& hx,
             Array2<double>& hy, Array2<double>& hz) {
  const int n = at.n;
  hx.assign(3, n, 0.0);
  hy.assign(3, n, 0.0);
  hz.assign(3, n, 0.0);
  const int i = atom;
  if (radius(i) == 0.0) return;
  Array1<double> r(n, 0.0);
  for (int k = 1; k <= n; ++k) r(k) = radius(k) != 0.0 ? radius(k) + probe : 0.0;
  const double xi = at.xi(i), yi = at.yi(i), zi = at.zi(i), ri = r(i);

  std::vector<Neighbour> nb;
  for (int k = 1; k <= n; ++k) {
    if (k == i || r(k) == 0.0) continue;
    const double dx = at.xi(k) - xi, dy = at.yi(k) - yi, dz = at.zi(k) - zi;
    const double d2 = dx * dx + dy * dy + dz * dz;
    const double t = r(k) + ri;
    if (!(t * t > d2)) continue;
    const double s = dx * dx + dy * dy;
    nb.push_back({dx, dy, s, std::sqrt(s), k});
    if (static_cast<int>(nb.size()) == kMaxArc) stop(" VOLUME2  --  Increase the Value of MAXARC");
  }
  if (nb.empty()) return;

  std::vector<Arc> arcs;
  const double ztop = zi + ri;
  const double zstart = first_slice(zi, ri);
  double phi_below = kPi;
  for (double z = zstart; z <= ztop; z += kSpacing) {
    const double zr = z - zi;
    double rho2 = ri * ri - zr * zr;
    // The circle radius of the derivative terms has no floor; a radicand
    // below 0 at the poles (rounding) counts as 0.
    const double rho_exact = std::sqrt(std::max(0.0, rho2));
    if (rho2 < kCircleFloor) rho2 = kCircleFloor;
    const double rho = std::sqrt(rho2);
    const double phi1 = top_angle(z, zi, ri);
    const double phi2 = phi_below;
    phi_below = phi1;

    arcs.clear();
    for (const Neighbour& k : nb) {
      double alpha = 0.0;
      const Cut cut = slice_cut(k, r(k.atom), at.zi(k.atom), z, rho, rho2, alpha);
      if (cut == Cut::none) continue;
      if (cut == Cut::covers) {
        arcs.assign(1, Arc{0.0, kTwoPi, k.atom, k.atom});
        break;
      }
      double beta;
      if (k.xr == 0.0) {
        beta = k.yr > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
      } else {
        beta = std::atan2(k.yr, k.xr);
        if (beta <= 0.0) beta += kTwoPi;
      }
      double ts = beta - alpha, te = beta + alpha;
      if (ts < 0.0) ts += kTwoPi;
      if (te > kTwoPi) te -= kTwoPi;
      // The capacity is tested before the pieces are stored.
      const int pieces = ts > te ? 2 : 1;
      if (static_cast<int>(arcs.size()) + pieces > kMaxArc) stop(" VOLUME2  --  Increase the Value of MAXARC");
      if (ts > te) {
        arcs.push_back({ts, kTwoPi, k.atom, k.atom});
        arcs.push_back({0.0, te, k.atom, k.atom});
      } else {
        arcs.push_back({ts, te, k.atom, k.atom});
      }
      if (static_cast<int>(arcs.size()) >= kMaxArc) break;
    }
    if (arcs.empty()) continue;  // a whole exposed circle has no neighbour terms
    sort_by_start(arcs, 10000000.0);
    std::vector<Arc>& merged = arcs;
    std::size_t m = 0;
    for (std::size_t k = 1; k < arcs.size(); ++k) {
      if (arcs[k].start > merged[m].end) {
        merged[++m] = arcs[k];
      } else if (arcs[k].end > merged[m].end) {
        merged[m].end = arcs[k].end;
        merged[m].atom_end = arcs[k].atom_end;
      }
    }
    std::vector<Arc> open;
    if (m == 0) {
      if (!(merged[0].start == 0.0 && merged[0].end == kTwoPi))
        open.push_back({merged[0].end, merged[0].start + kTwoPi, merged[0].atom_end, merged[0].atom_start});
    } else {
      for (std::size_t j = 0; j < m; ++j)
        open.push_back({merged[j].end, merged[j + 1].start, merged[j].atom_end, merged[j + 1].atom_start});
      if (!(merged[0].start == 0.0 && merged[m].end == kTwoPi))
        open.push_back({merged[m].end, merged[0].start, merged[m].atom_end, merged[0].atom_start});
    }

    const double f = 0.5 * ri * ri;
    const double Axy = f * ((phi2 - phi1) - (std::sin(2.0 * phi2) - std::sin(2.0 * phi1)) / 2.0);
    const double s1 = std::sin(phi1), s2 = std::sin(phi2);
    const double Az = f * (s2 * s2 - s1 * s1);
    // Derivatives of the angle beta_k + sign alpha_k over (x, y, z) of atom k;
    // those over atom i are the x, y negatives and the given z value.
    struct AngleDerivs {
      double dk[3], di[3];
      bool ok;
    };
    auto angle_derivs = [&](int k, double sign) {
      AngleDerivs a{};
      const double dx = at.xi(k) - xi, dy = at.yi(k) - yi;
      const double d2 = dx * dx + dy * dy, d = std::sqrt(d2);
      const double zk = z - at.zi(k);
      const double rk = std::sqrt(std::max(0.0, r(k) * r(k) - zk * zk));
      const double c = (rho_exact * rho_exact - rk * rk + d2) / (2.0 * rho_exact * d);
      a.ok = std::isfinite(c) && std::fabs(c) < 1.0;  // touching circles add nothing
      if (!a.ok) return a;
      const double root = std::sqrt(1.0 - c * c);
      const double dcdx = (dx / d) * (1.0 / rho_exact - c / d), dcdy = (dy / d) * (1.0 / rho_exact - c / d);
      const double dcdz = -zk / (rho_exact * d);
      a.dk[0] = -dy / d2 - sign * dcdx / root;
      a.dk[1] = dx / d2 - sign * dcdy / root;
      a.dk[2] = -sign * dcdz / root;
      a.di[0] = -a.dk[0];
      a.di[1] = -a.dk[1];
      a.di[2] = -a.dk[2];
      return a;
    };
    for (const Arc& e : open) {
      const AngleDerivs ds = angle_derivs(e.atom_start, 1.0);   // t_s = beta_a + alpha_a
      const AngleDerivs de = angle_derivs(e.atom_end, -1.0);    // t_e = beta_b - alpha_b
      if (!ds.ok || !de.ok) continue;
      const double cs = std::cos(e.start), ss = std::sin(e.start), ce = std::cos(e.end), se = std::sin(e.end);
      for (int c = 0; c < 3; ++c) {
        // start atom and atom i through t_s
        hx(c + 1, e.atom_start) -= Axy * cs * ds.dk[c];
        hy(c + 1, e.atom_start) -= Axy * ss * ds.dk[c];
        hz(c + 1, e.atom_start) -= Az * ds.dk[c];
        hx(c + 1, i) -= Axy * cs * ds.di[c];
        hy(c + 1, i) -= Axy * ss * ds.di[c];
        hz(c + 1, i) -= Az * ds.di[c];
        // end atom and atom i through t_e
        hx(c + 1, e.atom_end) += Axy * ce * de.dk[c];
        hy(c + 1, e.atom_end) += Axy * se * de.dk[c];
        hz(c + 1, e.atom_end) += Az * de.dk[c];
        hx(c + 1, i) += Axy * ce * de.di[c];
        hy(c + 1, i) += Axy * se * de.di[c];
        hz(c + 1, i) += Az * de.di[c];
      }
    }
  }
}

void volume(double& volume_out, const Array1<double>& radius, double extra) {
  volume(atom_table_positions(), volume_out, radius, extra);
}

void volume1(const Array1<double>& radius, double probe, Array2<double>& dex) {
  volume1(atom_table_positions(), radius, probe, dex);
}

void volume2(int atom, const Array1<double>& radius, double probe, Array2<double>& hx, Array2<double>& hy,
             Array2<double>& hz) {
  volume2(atom_table_positions(), atom, radius, probe, hx, hy, hz);
}

}  // namespace varnos
