#include "system/neighbor_lists.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame/fatal.h"
#include "frame/io.h"
#include "frame/run_control.h"
#include "frame/sizes.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/images.h"
#include "system/lights.h"
#include "system/nonbonded_sites.h"
#include "system/pair_layer.h"
#include "system/periodic_box.h"
#include "system/spatial_cells.h"
#include "system/term_switches.h"

namespace varnos {

NeighborLists neighbor_lists;

namespace {

// Start-up condition of the tables at the start of every run.
const RunReset kRunReset([] {
  neighbor_lists = NeighborLists{};
  neighbor_lists.list_rebuild_needed.fill(true);
});

// What the end of a run closes and frees.
const RunEnd kRunEnd([] {
  release_neighbor_lists();
});

}  // namespace

namespace {

// What distinguishes the four lists.
struct ListKind {
  const char* driver;     // routine of the driver and of the update
  const char* build;      // routine of the one-site builds of the complete build
  const char* full;       // routine of the serial build by the method of lights
  const char* capacity_name;
  int capacity;
  int flag;  // slot of list_rebuild_needed
};

constexpr ListKind kVdwKind{"VLIST", "VBUILD", "VFULL", "MAXVLST", MAXVLST, 1};
constexpr ListKind kChargeKind{"CLIST", "CBUILD", "CFULL", "MAXELST", MAXELST, 2};
constexpr ListKind kMpoleKind{"MLIST", "MBUILD", "MFULL", "MAXELST", MAXELST, 3};
constexpr ListKind kUsolveKind{"ULIST", "UBUILD", "UFULL", "MAXULST", MAXULST, 4};

// The storage and thresholds of one list, with the current site positions.
struct ListRefs {
  const ListKind& kind;
  Array1<int>& count;
  Array2<int>& entries;
  Array2<double>& saved;
  double radius2, reach2, move2;
  int nsite;
  const double* px;  // current positions, site k at index k
  const double* py;
  const double* pz;
};

std::string too_many_text(const char* routine, const ListKind& kind) {
  return " " + std::string(routine) + "  --  Too many Neighbors; Increase " + kind.capacity_name;
}

// A failure met inside a parallel region, written after it as a message.
void record_too_many(const char* routine, const ListKind& kind) {
  record_parallel_failure("\n" + too_many_text(routine, kind) + "\n");
}

[[noreturn]] void stop_too_many(const char* routine, const ListKind& kind) {
  write_message(too_many_text(routine, kind));
  fatalstop();
}

inline double separation2(double x, double y, double z) {
  listimage(x, y, z);
  return x * x + y * y + z * z;
}

int thread_count() { return std::max(1, openmp_settings.thread_count); }

// A new mark of a list's contents (NeighborLists::list_stamp).
unsigned long long new_stamp() {
  static unsigned long long last = 0;
  return ++last;
}

// Threads for a loop over the given number of sites: one for each min_sites
// sites, at most the run's count, so that small systems do not pay for waking
// sleeping threads (about as long as listing some tens of sites, or as
// checking tens of thousands of sites for a move).
constexpr int kListedSitesPerThread = 50;
constexpr int kCheckedSitesPerThread = 20000;
int thread_count(int sites, int min_sites) { return std::clamp(sites / min_sites, 1, thread_count()); }

// Current positions of the sites of the list at hand, site k at index k.
std::vector<double> site_x, site_y, site_z;

// Work arrays kept between calls so that builds and updates do not allocate
// once they have reached the system's size.
struct Workspace {
  std::vector<char> moved;       // per site
  std::vector<int> moved_sites;  // ascending
  std::vector<int> needed;       // row length a site could not get, 0 when its row sufficed
  Array1<double> wx, wy, wz;     // coordinates for the method of lights
  std::vector<int> x_point, x_yrank, x_zrank;  // per sorted x position
  SpatialCells grid;
};
Workspace workspace;

struct ThreadScratch {
  std::vector<int> marker;                   // place of each site in the list at hand, 0 elsewhere
  std::vector<std::pair<int, int>> actions;  // (moved site, +1 add / -1 remove)
  CellScratch cells;
};
thread_local ThreadScratch thread_scratch;

// Row length for a fresh build: enough for the sites expected within the list
// radius at the system's mean density (over the cell, or the sites' bounding
// box without periodic boundaries), with a margin.
int estimated_row(const ListRefs& l) {
  const int limit = std::max(1, std::min(l.kind.capacity - 1, l.nsite - 1));
  double volume = periodic_box.box_volume;
  if (!periodic_box.use_periodic) {
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    const double* p[3] = {l.px, l.py, l.pz};
    for (int k = 0; k < 3; ++k) {
      if (l.nsite > 0) lo[k] = hi[k] = p[k][1];
      for (int i = 2; i <= l.nsite; ++i) lo[k] = std::min(lo[k], p[k][i]), hi[k] = std::max(hi[k], p[k][i]);
    }
    volume = (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]);
  }
  double expected = l.nsite;
  if (volume > 0.0) expected = std::min<double>(l.nsite, l.nsite / volume * 4.18879020478639 * std::pow(l.radius2, 1.5));
  const int row = static_cast<int>(std::min(static_cast<double>(limit), 1.25 * expected + 16.0));
  return std::max(row, std::min(limit, static_cast<int>(l.entries.size1())));
}

// Lengthens the rows of a list (their entries are kept).
void lengthen_rows(Array2<int>& entries, long row) {
  if (row > entries.size1()) entries.resize(row, entries.size2());
}

// The sites whose rows were too short; the rows are lengthened to hold the
// longest that they need, with a margin, up to the capacity.
std::vector<int> lengthen_for_short_rows(ListRefs& l, const std::vector<int>& sites) {
  const Workspace& ws = workspace;
  std::vector<int> again;
  long longest = 0;
  for (int i : sites) {
    if (ws.needed[i] > 0) {
      again.push_back(i);
      longest = std::max<long>(longest, ws.needed[i]);
    }
  }
  if (!again.empty()) lengthen_rows(l.entries, std::min<long>(l.kind.capacity - 1, longest + longest / 8 + 8));
  return again;
}

void ensure_sites(ListRefs& l) {
  if (l.count.size() < l.nsite) {
    l.count.resize(l.nsite);
    l.entries.resize(std::max<long>(1, l.entries.size1()), l.nsite);
    l.saved.resize(3, l.nsite);
  }
}

// One-site build of site i at (xi, yi, zi) against the positions held in the
// cells: every higher site within the list radius, in increasing order.
// Returns the number found; when it exceeds the row only the row is filled,
// and full is set when it exceeds the capacity.
int build_site(const ListRefs& l, int i, double xi, double yi, double zi, bool& full, int* row, int row_length) {
  const double radius2 = l.radius2;
  const int limit = l.kind.capacity - 1;
  int found = 0;
  workspace.grid.for_each_near(xi, yi, zi, std::sqrt(radius2), thread_scratch.cells,
                               [&](int k, double qx, double qy, double qz) {
                                 if (k <= i || found > limit) return;
                                 if (separation2(xi - qx, yi - qy, zi - qz) <= radius2) {
                                   if (found < row_length) row[found] = k;
                                   ++found;
                                 }
                               });
  full = found > limit;
  if (!full && found <= row_length) std::sort(row, row + found);
  return found;
}

// Rebuilds the own lists of the given sites at their current positions against
// the positions in the cells; each thread writes only its own sites' lists,
// counts and saved positions.  Sites whose rows are too short are built again
// once the rows have been lengthened.
void own_lists(ListRefs& l, const std::vector<int>& sites, const char* routine) {
  Workspace& ws = workspace;
  const int row_length = static_cast<int>(l.entries.size1());
  const int total = static_cast<int>(sites.size());
#pragma omp parallel for schedule(guided, 1) num_threads(thread_count(total, kListedSitesPerThread))
  for (int idx = 0; idx < total; ++idx) {
    const int i = sites[idx];
    const double xi = l.px[i], yi = l.py[i], zi = l.pz[i];
    l.saved(1, i) = xi;
    l.saved(2, i) = yi;
    l.saved(3, i) = zi;
    bool full = false;
    const int found = build_site(l, i, xi, yi, zi, full, l.entries.column(i), row_length);
    ws.needed[i] = 0;
    if (full) {
      record_too_many(routine, l.kind);
    } else if (found > row_length) {
      ws.needed[i] = found;
    } else {
      l.count(i) = found;
    }
  }
  raise_pending_failure();

  const std::vector<int> again = lengthen_for_short_rows(l, sites);
  if (!again.empty()) own_lists(l, again, routine);
}

// Complete build: every site's one-site build against the current positions.
void complete_build(ListRefs& l) {
  Workspace& ws = workspace;
  const int n = l.nsite;
  ws.grid.build(
      n, [&](int j, int& site, double& x, double& y, double& z) { site = j, x = l.px[j], y = l.py[j], z = l.pz[j]; },
      0, [](int, double&, double&, double&) {}, std::sqrt(l.radius2), false);
  lengthen_rows(l.entries, estimated_row(l));
  ws.needed.assign(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> sites(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) sites[i - 1] = i;
  own_lists(l, sites, l.kind.build);
}

// Serial complete build by the method of lights: the candidates of each site
// are the points of its windows, and each pair found goes to the list of its
// lower site, in the order found.
void full_build(ListRefs& l) {
  Workspace& ws = workspace;
  const int n = l.nsite;
  if (ws.wx.size() < n) {
    ws.wx.allocate(1, n);
    ws.wy.allocate(1, n);
    ws.wz.allocate(1, n);
  }
  for (int i = 1; i <= n; ++i) {
    ws.wx(i) = l.px[i];
    ws.wy(i) = l.py[i];
    ws.wz(i) = l.pz[i];
    l.count(i) = 0;
    l.saved(1, i) = l.px[i];
    l.saved(2, i) = l.py[i];
    l.saved(3, i) = l.pz[i];
  }
  lengthen_rows(l.entries, estimated_row(l));
  lights(std::sqrt(l.radius2), n, ws.wx, ws.wy, ws.wz);

  const LightsState& ls = lights_state;
  const int points = ls.light_count;
  const int limit = l.kind.capacity - 1;
  // Along the x order: the point and its y and z ranks, so that the window
  // scans read memory in order.
  std::vector<int>& point = ws.x_point;
  std::vector<int>& yrank = ws.x_yrank;
  std::vector<int>& zrank = ws.x_zrank;
  point.resize(static_cast<std::size_t>(points) + 1);
  yrank.resize(static_cast<std::size_t>(points) + 1);
  zrank.resize(static_cast<std::size_t>(points) + 1);
  for (int p = 1; p <= points; ++p) {
    const int k = ls.light_order(p, 1);
    point[p] = k;
    yrank[p] = ls.light_rank(k, 2);
    zrank[p] = ls.light_rank(k, 3);
  }
  auto scan = [&](int i, int from, int to) {
    const int y1 = ls.light_window(2, i), y2 = ls.light_window(5, i);
    const int z1 = ls.light_window(3, i), z2 = ls.light_window(6, i);
    const bool ywrap = y2 < y1, zwrap = z2 < z1;
    const double xi = l.px[i], yi = l.py[i], zi = l.pz[i];
    for (int p = from; p <= to; ++p) {
      const int yr = yrank[p], zr = zrank[p];
      if (ywrap ? (yr < y1 && yr > y2) : (yr < y1 || yr > y2)) continue;
      if (zwrap ? (zr < z1 && zr > z2) : (zr < z1 || zr > z2)) continue;
      const int k = point[p];
      if (k > n) continue;
      if (separation2(xi - l.px[k], yi - l.py[k], zi - l.pz[k]) > l.radius2) continue;
      const int lo = std::min(i, k), hi = std::max(i, k);
      int& c = l.count(lo);
      if (c + 1 > limit) stop_too_many(l.kind.full, l.kind);
      if (c + 1 > l.entries.size1())
        lengthen_rows(l.entries, std::min<long>(limit, l.entries.size1() + l.entries.size1() / 2 + 16));
      l.entries(++c, lo) = hi;
    }
  };
  for (int i = 1; i <= n; ++i) {
    const int first = ls.light_window(1, i), last = ls.light_window(4, i);
    if (last < first) {
      scan(i, 1, last);
      scan(i, first + 1, points);
    } else {
      scan(i, first + 1, last);
    }
  }
  // Each list in increasing order, as the complete build leaves it: the list
  // loops sum a site's pairs in the order of its list, so that the serial
  // build of one thread and the complete build of several give the same sums.
  for (int i = 1; i <= n; ++i) {
    int* row = l.entries.column(i);
    std::sort(row, row + l.count(i));
  }
}

// Applies to each given site's own list the additions and removals of the
// moved higher sites within reach of its saved position, in increasing order
// of those sites; each thread writes only its own sites' lists.  A list that
// would outgrow its row is left alone and done again once the rows are longer.
void lower_lists(ListRefs& l, const std::vector<int>& sites) {
  Workspace& ws = workspace;
  const int n = l.nsite;
  const double radius2 = l.radius2, reach2 = l.reach2;
  const int row_length = static_cast<int>(l.entries.size1());
  const int limit = l.kind.capacity - 1;
  const int total = static_cast<int>(sites.size());
#pragma omp parallel for schedule(guided, 1) num_threads(thread_count(total, kListedSitesPerThread))
  for (int idx = 0; idx < total; ++idx) {
    const int k = sites[idx];
    ThreadScratch& ts = thread_scratch;
    ws.needed[k] = 0;
    const double xk = l.saved(1, k), yk = l.saved(2, k), zk = l.saved(3, k);
    if (!ws.grid.any_near(xk, yk, zk)) continue;
    ts.actions.clear();
    ws.grid.for_each_near(xk, yk, zk, std::sqrt(reach2), ts.cells, [&](int i, double xi, double yi, double zi) {
      if (i <= k) return;
      const double r2 = separation2(xi - xk, yi - yk, zi - zk);
      if (r2 <= radius2)
        ts.actions.emplace_back(i, 1);
      else if (r2 <= reach2)
        ts.actions.emplace_back(i, -1);
    });
    if (ts.actions.empty()) continue;
    std::sort(ts.actions.begin(), ts.actions.end());

    if (ts.marker.size() < static_cast<std::size_t>(n) + 1) ts.marker.assign(static_cast<std::size_t>(n) + 1, 0);
    int* row = l.entries.column(k);
    int count = l.count(k);
    for (int s = 1; s <= count; ++s) ts.marker[row[s - 1]] = s;
    // The longest the list becomes while the changes are applied in order.
    int peak = count, c = count;
    for (const auto& [i, act] : ts.actions) {
      if (act > 0 && ts.marker[i] == 0) peak = std::max(peak, ++c);
      if (act < 0 && ts.marker[i] != 0) --c;
    }
    if (peak > limit || peak > row_length) {
      for (int s = 1; s <= count; ++s) ts.marker[row[s - 1]] = 0;
      if (peak > limit)
        record_too_many(l.kind.driver, l.kind);
      else
        ws.needed[k] = peak;
      continue;
    }
    for (const auto& [i, act] : ts.actions) {
      if (act > 0) {
        if (ts.marker[i] == 0) {
          row[count++] = i;
          ts.marker[i] = count;
        }
      } else if (ts.marker[i] != 0) {
        const int place = ts.marker[i];
        const int last = row[count - 1];
        row[place - 1] = last;
        ts.marker[last] = place;
        ts.marker[i] = 0;
        --count;
      }
    }
    for (int s = 1; s <= count; ++s) ts.marker[row[s - 1]] = 0;
    l.count(k) = count;
  }
  raise_pending_failure();

  const std::vector<int> again = lengthen_for_short_rows(l, sites);
  if (!again.empty()) lower_lists(l, again);
}

// Update of a built list.  A site that moved by the re-listing distance since
// it was last listed builds its own list again and adds itself to, or removes
// itself from, the lists of the lower sites.  This runs in two passes so that
// no thread reads what another writes: first the moved sites rebuild their own
// lists against the saved positions; then every site applies to its own list
// the additions and removals of the moved higher sites, in increasing order of
// those sites.  The lists come out as when the sites are taken one at a time
// in increasing order, entry order included, whatever the number of threads.
void update(ListRefs& l) {
  Workspace& ws = workspace;
  const int n = l.nsite;
  ws.moved.assign(static_cast<std::size_t>(n) + 1, 0);
#pragma omp parallel for schedule(guided, 1) num_threads(thread_count(n, kCheckedSitesPerThread))
  for (int i = 1; i <= n; ++i) {
    const double r2 = separation2(l.px[i] - l.saved(1, i), l.py[i] - l.saved(2, i), l.pz[i] - l.saved(3, i));
    ws.moved[i] = r2 >= l.move2;
  }
  ws.moved_sites.clear();
  for (int i = 1; i <= n; ++i)
    if (ws.moved[i]) ws.moved_sites.push_back(i);
  const int m = static_cast<int>(ws.moved_sites.size());
  if (m == 0) return;
  neighbor_lists.list_stamp(l.kind.flag) = new_stamp();
  ws.needed.assign(static_cast<std::size_t>(n) + 1, 0);

  // Pass 1: the cells hold copies of the saved positions, so the moved sites
  // may overwrite their own saved positions while others read the copies.
  ws.grid.build(
      n,
      [&](int j, int& site, double& x, double& y, double& z) {
        site = j, x = l.saved(1, j), y = l.saved(2, j), z = l.saved(3, j);
      },
      n, [&](int j, double& x, double& y, double& z) { x = l.px[j], y = l.py[j], z = l.pz[j]; },
      std::sqrt(l.radius2), false);
  own_lists(l, ws.moved_sites, l.kind.driver);

  // Pass 2: the cells hold the moved sites at their current (now saved)
  // positions; every site meets those within reach of its saved position.
  ws.grid.build(
      m,
      [&](int j, int& site, double& x, double& y, double& z) {
        site = ws.moved_sites[j - 1], x = l.px[site], y = l.py[site], z = l.pz[site];
      },
      n, [&](int j, double& x, double& y, double& z) { x = l.saved(1, j), y = l.saved(2, j), z = l.saved(3, j); },
      std::sqrt(l.reach2), true);
  std::vector<int> sites(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) sites[i - 1] = i;
  lower_lists(l, sites);
}

void run_driver(ListRefs& l) {
  NeighborLists& nl = neighbor_lists;
  ensure_sites(l);
  replica(std::sqrt(l.radius2));
  if (periodic_box.use_replicas) {
    write_message(" " + std::string(l.kind.driver) + "  --  Pairwise Neighbor List cannot be used with Replicas");
    fatalstop();
  }
  if (nl.list_rebuild_needed(l.kind.flag)) {
    nl.list_rebuild_needed(l.kind.flag) = false;
    nl.list_stamp(l.kind.flag) = new_stamp();
    if (openmp_settings.thread_count <= 1 && !periodic_box.box_octahedron)
      full_build(l);
    else
      complete_build(l);
  } else {
    update(l);
  }
}

// Positions of the sites of a list (site k at index k) from their atoms.
template <class AtomOf>
void gather_positions(int nsite, AtomOf atom_of) {
  const std::size_t size = static_cast<std::size_t>(nsite) + 1;
  if (site_x.size() < size) {
    site_x.resize(size);
    site_y.resize(size);
    site_z.resize(size);
  }
  for (int k = 1; k <= nsite; ++k) {
    const int a = atom_of(k);
    site_x[k] = atom_table.x(a);
    site_y[k] = atom_table.y(a);
    site_z[k] = atom_table.z(a);
  }
}

ListRefs refs_for(const ListKind& kind, Array1<int>& count, Array2<int>& entries, Array2<double>& saved,
                  double radius2, double reach2, double move2, int nsite) {
  return ListRefs{kind,  count, entries,       saved,         radius2,      reach2,
                  move2, nsite, site_x.data(), site_y.data(), site_z.data()};
}

}  // namespace

void vlist() {
  const VdwSites& v = vdw_sites;
  const int n = v.vdw_count;
  gather_positions(n, [&](int k) { return v.vdw_atom(k); });
  // Reduced positions: on the line from the reduction atom to the site's own
  // atom, at the fraction given by the reduction factor.
  for (int k = 1; k <= n; ++k) pairs::reduced_site(v.vdw_atom(k), site_x[k], site_y[k], site_z[k]);
  NeighborLists& nl = neighbor_lists;
  ListRefs l = refs_for(kVdwKind, nl.vdw_list_count, nl.vdw_list, nl.vdw_list_saved_xyz, nl.vdw_list_radius_squared,
                        nl.vdw_list_reach_squared, nl.list_move_squared, n);
  run_driver(l);
}

void clist() {
  const ChargeSites& c = charge_sites;
  gather_positions(c.charge_count, [&](int k) { return c.charge_neutral_atom(k); });
  NeighborLists& nl = neighbor_lists;
  ListRefs l = refs_for(kChargeKind, nl.charge_list_count, nl.charge_list, nl.charge_list_saved_xyz,
                        nl.charge_list_radius_squared, nl.charge_list_reach_squared, nl.list_move_squared,
                        c.charge_count);
  run_driver(l);
}

void mlist() {
  const MpoleSites& mp = mpole_sites;
  gather_positions(mp.mpole_count, [&](int k) { return mp.mpole_atom(k); });
  NeighborLists& nl = neighbor_lists;
  ListRefs l = refs_for(kMpoleKind, nl.mpole_list_count, nl.mpole_list, nl.mpole_list_saved_xyz,
                        nl.mpole_list_radius_squared, nl.mpole_list_reach_squared, nl.list_move_squared,
                        mp.mpole_count);
  run_driver(l);
}

void ulist() {
  const MpoleSites& mp = mpole_sites;
  gather_positions(mp.mpole_count, [&](int k) { return mp.mpole_atom(k); });
  NeighborLists& nl = neighbor_lists;
  ListRefs l = refs_for(kUsolveKind, nl.usolve_list_count, nl.usolve_list, nl.usolve_list_saved_xyz,
                        nl.usolve_list_radius_squared, nl.usolve_list_reach_squared, nl.usolve_move_squared,
                        mp.mpole_count);
  run_driver(l);
}

void listupdate() {
  const CutoffSettings& s = cutoff_settings;
  const TermSwitches& t = term_switches;
  if (t.vdwterm && s.use_vdw_list) vlist();
  if (t.chargeterm && s.use_charge_list) clist();
  if ((t.mpoleterm || t.polarizeterm) && s.use_mpole_list) mlist();
  if (t.polarizeterm && s.use_usolve_list) ulist();
}

void release_neighbor_lists() {
  NeighborLists& nl = neighbor_lists;
  for (Array1<int>* a : {&nl.vdw_list_count, &nl.charge_list_count, &nl.mpole_list_count, &nl.usolve_list_count})
    a->release();
  for (Array2<int>* a : {&nl.vdw_list, &nl.charge_list, &nl.mpole_list, &nl.usolve_list}) a->release();
  for (Array2<double>* a :
       {&nl.vdw_list_saved_xyz, &nl.charge_list_saved_xyz, &nl.mpole_list_saved_xyz, &nl.usolve_list_saved_xyz})
    a->release();
  nl.list_stamp.fill(0);
}

}  // namespace varnos
