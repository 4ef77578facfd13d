#include "energy/hessian.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "energy/hessian_index.h"
#include "energy/structure_services.h"
#include "energy/term_table.h"
#include "energy/terms.h"
#include "forcefield/mechanic.h"
#include "forcefield/mpole_frames.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "frame/line_values.h"
#include "frame/run_control.h"
#include "system/active.h"
#include "system/atoms.h"
#include "system/cell.h"
#include "system/cutoffs.h"
#include "system/ff_settings.h"
#include "system/molecules.h"
#include "system/neighbor_lists.h"
#include "system/nonbonded_sites.h"
#include "system/pair_layer.h"
#include "system/periodic_box.h"
#include "system/term_switches.h"

namespace varnos {

ReducedSites hessian_reduced_sites;
bool concurrent_hessian_rows = true;

namespace {

// Work kept between calls (its state at the start of a call never matters:
// every call re-establishes it):
//   - touched: the atoms whose entries in the row sets the current atom's
//     routines may write, and previous: those of the atom before, whose
//     entries are the only non-zero ones when the next atom starts.  A row
//     routine adds only into the entries of the atoms of the terms that
//     contain the current atom, so for the valence and local restraint terms
//     this set comes from the per-atom term index; a term kind that can reach
//     any atom (the non-bonded terms, group restraints, the basin) makes it
//     every atom.  Clearing only these entries leaves the row sets exactly as
//     clearing all n atoms would, and blocks outside the set are exactly zero;
//   - mark(k) = the atom whose touched set last took k;
//   - the active atoms ascending, and the atoms whose blocks are kept.
// Rows built on several threads at once have a row set and this state per
// thread (RowWorker); the rows of one atom are the same bits on any thread.
struct RowState {
  Array1<int> mark;
  std::vector<int> touched, previous;
  bool touched_all = false, previous_all = false;
  std::vector<int> kept;
  void start(int n) {
    mark.assign(n, 0);
    previous.clear();
    previous_all = false;
  }
};

struct HessianWork {
  int row_slots[ENERGY_SLOTS] = {};  // the slots whose rows this call builds, in the Hessian order
  int row_slot_count = 0;
  RowState state;  // of the rows built one atom after the other, in hessian_rows
  std::vector<int> active;
};
HessianWork work;

// One thread's share of the rows built at once: its row set and state, and
// the stored entries (columns and values) of the atoms it took, in the order
// it took them.
struct RowWorker {
  HessianRows rows;
  RowState state;
  std::vector<int> cols;
  std::vector<double> values;
};

// Preparation of the structure: folding, lists, Born radii, the pi-system
// turn and, with polarisation, the induced dipoles once for all atoms and
// the start of the multipole rows' pass over this structure (ended by a
// PassEnd).
void prepare_structure() {
  if (periodic_box.use_periodic && !fold_control.fold_suppressed) foldmols();
  if (cutoff_settings.use_lists) listupdate();
  if (term_switches.born_radii_term) update_born_radii();
  if (term_switches.pisystem_term) update_pi_system();
  if (term_switches.polarizeterm) {
    mpolechiral();
    mpolerotate();
    solve_induced_dipoles();
    begin_multipole_response();
  }
}

// The end of a pass that prepare_structure() started, also when a stop
// leaves it early.
struct PassEnd {
  ~PassEnd() {
    if (end_multipole_response.registered()) end_multipole_response();
  }
};

void zero_atom(HessianRows& h, int k) {
  for (int c = 1; c <= 3; ++c) {
    h.hessian_x(c, k) = 0.0;
    h.hessian_y(c, k) = 0.0;
    h.hessian_z(c, k) = 0.0;
  }
}

// A row set sized for n atoms and zero.
void clear_row_set(HessianRows& h, int n) {
  for (Array2<double>* r : {&h.hessian_x, &h.hessian_y, &h.hessian_z}) {
    if (!r->allocated() || r->size1() != 3 || r->size2() != n || r->lower2() != 1)
      r->assign(3, n, 0.0);
    else
      r->fill(0.0);
  }
}

// Row sets sized for n atoms and zero; the work arrays for n atoms.
void prepare_rows(int n) {
  clear_row_set(hessian_rows, n);
  HessianWork& w = work;
  w.state.start(n);
  w.active.clear();
  const Array1<bool>& act = active_atoms.atom_active;
  for (int i = 1; i <= n; ++i)
    if (act(i)) w.active.push_back(i);
}

// Reduced site coordinates x(p) + f (x(k) - x(p)) of every atom k, p its
// reduction atom; an atom without one stands at its own position.
void reduce_sites(int n) {
  ReducedSites& w = hessian_reduced_sites;
  for (Array1<double>* r : {&w.xred, &w.yred, &w.zred})
    if (r->size() != n || r->lower() != 1) r->allocate(1, n);
  for (int k = 1; k <= n; ++k) pairs::reduced_site(k, w.xred(k), w.yred(k), w.zred(k));
}

// The slots whose rows are built atom by atom: their routines run and they
// have rows, and with per_atom_only not a one-pass diagonal of their own.
void choose_row_slots(bool per_atom_only) {
  HessianWork& w = work;
  w.row_slot_count = 0;
  for (const int k : hessian_order) {
    const TermRow& row = term_row(k);
    if (!routines_run(k) || row.rows == nullptr) continue;
    if (per_atom_only && one_pass_diagonal(row)) continue;
    w.row_slots[w.row_slot_count++] = k;
  }
}

// Whether the rows of some chosen slot can reach any atom.
bool rows_reach_every_atom() {
  const HessianWork& w = work;
  for (int p = 0; p < w.row_slot_count; ++p) {
    switch (term_row(w.row_slots[p]).reach) {
      case RowReach::every_atom:
        return true;
      case RowReach::restraints:
        if (restraints.resgroup_count > 0 || restraints.use_basin) return true;
        break;
      case RowReach::term_atoms:
        break;
    }
  }
  return false;
}

// The atoms whose row entries the terms of atom i may touch.
void collect_touched(int i, bool every_atom, RowState& st) {
  const HessianWork& w = work;
  st.touched.clear();
  st.touched_all = every_atom;
  if (every_atom) return;
  const int n = atom_table.atom_count;
  auto take = [&](int k) {
    if (k >= 1 && k <= n && st.mark(k) != i) {
      st.mark(k) = i;
      st.touched.push_back(k);
    }
  };
  take(i);
  auto kind = [&](bool on, HessianTermKind kd) {
    if (!on) return;
    for (const int t : hessian_terms_of(kd, i))
      for (const int k : hessian_term_atoms(kd, t)) take(k);
  };
  for (int p = 0; p < w.row_slot_count; ++p)
    for (const HessianTermKind kd : term_row(w.row_slots[p]).kinds) kind(true, kd);
}

// The rows of atom i in the row set h: the entries the atom before may have
// written are cleared, then every chosen slot adds its rows, in the Hessian
// order (concurrent: through the slots' concurrent rows, into h; otherwise
// through their rows, into hessian_rows, which h then is).
void build_rows(int i, bool every_atom, RowState& st, HessianRows& h, bool concurrent) {
  const HessianWork& w = work;
  if (st.previous_all) {
    h.hessian_x.fill(0.0);
    h.hessian_y.fill(0.0);
    h.hessian_z.fill(0.0);
  } else {
    for (const int k : st.previous) zero_atom(h, k);
  }
  collect_touched(i, every_atom, st);

  if (concurrent) {
    for (int p = 0; p < w.row_slot_count; ++p) term_row(w.row_slots[p]).concurrent_rows(i, h);
  } else {
    replica(0.0);
    for (int p = 0; p < w.row_slot_count; ++p) term_row(w.row_slots[p]).rows(i);
  }

  st.previous.swap(st.touched);
  st.previous_all = st.touched_all;
}

// Everything before the first atom's rows.  Returns whether the rows of an
// atom may reach every atom.
bool begin_rows(int n) {
  prepare_structure();
  prepare_rows(n);
  if (term_switches.vdwterm) reduce_sites(n);
  refresh_hessian_term_index();
  return rows_reach_every_atom();
}

// Room for need packed elements (positions 1..need); exact sizes the arrays
// to need, otherwise they grow by half their size at least.  Stored values
// are kept.
void reserve_packed(SparseHessian& h, std::int64_t need, bool exact) {
  auto size_of = [](const auto& a) -> std::int64_t {
    return a.allocated() && a.lower() == 1 ? static_cast<std::int64_t>(a.size()) : 0;
  };
  const std::int64_t have = std::min(size_of(h.hessian_values), size_of(h.hessian_col_index));
  if (need <= have) return;
  const std::int64_t size = exact ? need : std::max(need, have + have / 2 + 1024);
  try {
    if (size_of(h.hessian_values) < size) h.hessian_values.resize(1, size);
    if (size_of(h.hessian_col_index) < size) h.hessian_col_index.resize(1, size);
  } catch (const std::bad_alloc&) {
    write_message(" HESSIAN  --  Not Enough Memory to Store the Sparse Hessian");
    fatalstop();
  }
}

template <class T>
void size_rows(Array1<T>& a, int m) {
  if (!a.allocated() || a.lower() != 1 || a.size() != m) a.allocate(1, m);
}

double largest_element(const HessianRows& h, int k) {
  double big = 0.0;
  for (int c = 1; c <= 3; ++c) {
    big = std::max(big, std::fabs(h.hessian_x(c, k)));
    big = std::max(big, std::fabs(h.hessian_y(c, k)));
    big = std::max(big, std::fabs(h.hessian_z(c, k)));
  }
  return big;
}

// The stored elements of the rows of the first p active atoms when every
// block between two active atoms is kept.
std::int64_t stored_before(std::size_t p) {
  const std::int64_t count = static_cast<std::int64_t>(work.active.size());
  std::int64_t total = 0;
  for (std::int64_t q = 0; q < static_cast<std::int64_t>(p); ++q) total += 3 + 9 * (count - 1 - q);
  return total;
}

void add_own_diagonal(SparseHessian& h, const HessianRows& rows, int i) {
  h.hessian_diag(3 * i - 2) += rows.hessian_x(1, i);
  h.hessian_diag(3 * i - 1) += rows.hessian_y(2, i);
  h.hessian_diag(3 * i) += rows.hessian_z(3, i);
}

// The blocks of the rows of active atom p (just built in rows, with state
// st) that are stored, ascending: all later active atoms, or those whose
// block reaches the cut-off.  A block outside the touched set is zero and so
// stays below a positive cut-off.
std::span<const int> kept_blocks(std::size_t p, const HessianRows& rows, RowState& st, double cutoff,
                                 bool keep_all) {
  const std::vector<int>& active = work.active;
  if (keep_all) return std::span<const int>(active).subspan(p + 1);
  const int i = active[p];
  st.kept.clear();
  if (st.previous_all) {
    for (std::size_t q = p + 1; q < active.size(); ++q)
      if (largest_element(rows, active[q]) >= cutoff) st.kept.push_back(active[q]);
  } else {
    // The atoms just touched by atom i's rows.
    const Array1<bool>& act = active_atoms.atom_active;
    for (const int k : st.previous)
      if (k > i && act(k) && largest_element(rows, k) >= cutoff) st.kept.push_back(k);
    std::sort(st.kept.begin(), st.kept.end());
  }
  return st.kept;
}

// Stores the rows of atom i, from rows: the elements within the atom, then
// the kept blocks, row by row, from position from + 1 on (cols and values
// 0-based), with the rows' first and last positions.
void store_atom_rows(SparseHessian& h, int i, const HessianRows& rows, std::span<const int> kept, std::int64_t from,
                     int* cols, double* values) {
  std::int64_t stored = from;
  auto append = [&](int col, double v) {
    cols[stored] = col;
    values[stored] = v;
    ++stored;
  };
  const Array2<double>* set[3] = {&rows.hessian_x, &rows.hessian_y, &rows.hessian_z};
  for (int a = 1; a <= 3; ++a) {
    const Array2<double>& r = *set[a - 1];
    const int row = 3 * i - 3 + a;
    h.hessian_row_start(row) = stored + 1;
    for (int c = a + 1; c <= 3; ++c) append(3 * i - 3 + c, r(c, i));
    for (const int k : kept)
      for (int c = 1; c <= 3; ++c) append(3 * k - 3 + c, r(c, k));
    h.hessian_row_stop(row) = stored;
  }
}

// The threads on which the rows of the chosen slots can be built for the
// given number of atoms at once (the fewest that a slot allows), or 0 when
// some slot cannot build them concurrently in this call.
int concurrent_row_threads(int rows) {
  const HessianWork& w = work;
  if (!concurrent_hessian_rows || w.row_slot_count == 0) return 0;
  int threads = openmp_settings.thread_count;
  for (int p = 0; p < w.row_slot_count; ++p) {
    const TermRow& row = term_row(w.row_slots[p]);
    if (row.prepare_concurrent_rows == nullptr || row.concurrent_rows == nullptr) return 0;
    threads = std::min(threads, row.prepare_concurrent_rows(rows));
    if (threads < 1) return 0;
  }
  return threads;
}

// The rows of the active atoms built on the given threads, each thread with
// its own row set, and stored in the order of the atoms, as the rows built
// one after the other store them (the same bits on any number of threads).
// Without a cut-off every atom's place is known before its rows; otherwise
// each thread keeps the entries of its atoms until every atom's number of
// kept blocks is known.  Returns the number of elements stored.
std::int64_t concurrent_hessian(SparseHessian& h, int threads, bool every_atom, double cutoff, bool keep_all) {
  static std::vector<RowWorker> team;
  static std::vector<int> worker_of, kept_of;
  static std::vector<std::int64_t> entries_at, place_of;
  const int n = atom_table.atom_count;
  const std::vector<int>& active = work.active;
  const int count = static_cast<int>(active.size());
  if (static_cast<int>(team.size()) < threads) team.resize(threads);
  worker_of.assign(count, 0);
  kept_of.assign(count, 0);
  entries_at.assign(count, 0);
  place_of.assign(count + 1, 0);
  if (keep_all)
    for (int p = 0; p < count; ++p) place_of[p + 1] = place_of[p] + 3 + 9 * static_cast<std::int64_t>(count - 1 - p);
  replica(0.0);
#pragma omp parallel num_threads(threads)
  {
    const int id = omp_get_thread_num();
    RowWorker& me = team[id];
    clear_row_set(me.rows, n);
    me.state.start(n);
    me.cols.clear();
    me.values.clear();
#pragma omp for schedule(dynamic, 4)
    for (int p = 0; p < count; ++p) {
      const int i = active[p];
      build_rows(i, every_atom, me.state, me.rows, true);
      add_own_diagonal(h, me.rows, i);
      const std::span<const int> kept = kept_blocks(p, me.rows, me.state, cutoff, keep_all);
      if (keep_all) {
        store_atom_rows(h, i, me.rows, kept, place_of[p], h.hessian_col_index.data(), h.hessian_values.data());
        continue;
      }
      const std::size_t at = me.values.size(), size = 3 + 9 * kept.size();
      worker_of[p] = id;
      kept_of[p] = static_cast<int>(kept.size());
      entries_at[p] = static_cast<std::int64_t>(at);
      me.cols.resize(at + size);
      me.values.resize(at + size);
      store_atom_rows(h, i, me.rows, kept, 0, me.cols.data() + at, me.values.data() + at);
    }
  }
  if (keep_all) return place_of[count];
  for (int p = 0; p < count; ++p) place_of[p + 1] = place_of[p] + 3 + 9 * static_cast<std::int64_t>(kept_of[p]);
  reserve_packed(h, place_of[count], false);
  int* cols = h.hessian_col_index.data();
  double* values = h.hessian_values.data();
#pragma omp parallel for num_threads(threads) schedule(dynamic, 16)
  for (int p = 0; p < count; ++p) {
    const RowWorker& from = team[worker_of[p]];
    const std::int64_t size = place_of[p + 1] - place_of[p], at = entries_at[p], to = place_of[p];
    std::copy_n(from.cols.data() + at, size, cols + to);
    std::copy_n(from.values.data() + at, size, values + to);
    // The rows' first and last positions, as store_atom_rows set them from 0.
    const int i = active[p];
    for (int a = 1; a <= 3; ++a) {
      h.hessian_row_start(3 * i - 3 + a) += to;
      h.hessian_row_stop(3 * i - 3 + a) += to;
    }
  }
  return place_of[count];
}

}  // namespace

void hessian_keys() {
  hessian_rows.hessian_cutoff = 0.0;
  for (const KeyRecord& r : key_records({"HESS-CUTOFF"})) {
    LineValues values("CUTOFFKEYS", r.line, OnRefusal::stop_after_setup);
    values.real(hessian_rows.hessian_cutoff, {}, Presence::required);
    values.end();
  }
}

void reserve_sparse_hessian(SparseHessian& h, std::int64_t elements) { reserve_packed(h, elements, true); }

void hessian(SparseHessian& h) {
  const int n = atom_table.atom_count;
  const int m3 = 3 * n;
  size_rows(h.hessian_row_start, m3);
  size_rows(h.hessian_row_stop, m3);
  size_rows(h.hessian_diag, m3);
  h.hessian_row_start.fill(1);
  h.hessian_row_stop.fill(0);
  h.hessian_diag.fill(0.0);

  choose_row_slots(false);
  const PassEnd pass_end;
  const bool every_atom = begin_rows(n);
  HessianWork& w = work;
  const HessianRows& rows = hessian_rows;
  const double cutoff = rows.hessian_cutoff;

  // With a cut-off of zero or below every block between two active atoms is
  // kept, zero or not, so the number of stored elements is known now.
  const bool keep_all = !(cutoff > 0.0);
  if (keep_all) reserve_packed(h, stored_before(w.active.size()), true);

  const int threads = concurrent_row_threads(static_cast<int>(w.active.size()));
  if (threads > 0) {
    h.stored = concurrent_hessian(h, threads, every_atom, cutoff, keep_all);
  } else {
    std::int64_t stored = 0;
    for (std::size_t p = 0; p < w.active.size(); ++p) {
      const int i = w.active[p];
      build_rows(i, every_atom, w.state, hessian_rows, false);
      add_own_diagonal(h, rows, i);
      const std::span<const int> kept = kept_blocks(p, rows, w.state, cutoff, keep_all);
      if (!keep_all) reserve_packed(h, stored + 3 + 9 * static_cast<std::int64_t>(kept.size()), false);
      double* values = h.hessian_values.data();
      int* cols = h.hessian_col_index.data();
      store_atom_rows(h, i, rows, kept, stored, cols, values);
      stored += 3 + 9 * static_cast<std::int64_t>(kept.size());
    }
    h.stored = stored;
  }

  if (output_control.verbose) {
    const double triangle = 1.5 * static_cast<double>(n) * (3.0 * n - 1.0);
    const double percent = triangle > 0.0 ? 100.0 * static_cast<double>(h.stored) / triangle : 0.0;
    write_line(" HESSIAN  --" + fmt::I(h.stored, 11) + " Elements" + fmt::F(percent, 9, 2) +
               " % Off-Diag Hessian Storage");
  }
}

void hessian_diagonal(Array1<double>& diag) {
  const int n = atom_table.atom_count;
  size_rows(diag, 3 * n);
  diag.fill(0.0);
  add_hessian_diagonal(diag, nullptr);
}

void gradient_and_diagonal(double& e, Array2<double>& derivs, Array1<double>& diag) {
  const int n = atom_table.atom_count;
  size_rows(diag, 3 * n);
  diag.fill(0.0);
  bool fused[ENERGY_SLOTS + 1] = {};
  bool any = false;
  for (int k = 1; k <= ENERGY_SLOTS; ++k) {
    fused[k] = routines_run(k) && term_row(k).gradient_diagonal != nullptr;
    any = any || fused[k];
  }
  if (!any) {
    gradient(e, derivs);
    add_hessian_diagonal(diag, nullptr);
    return;
  }
  gradient_with_diagonal(e, derivs, &diag);
  add_hessian_diagonal(diag, fused);
}

void add_own_block_diagonal(Array1<double>& diag, void (*rows)(int i)) {
  const int n = atom_table.atom_count;
  HessianRows& h = hessian_rows;
  for (Array2<double>* r : {&h.hessian_x, &h.hessian_y, &h.hessian_z}) {
    if (!r->allocated() || r->size1() != 3 || r->size2() != n || r->lower2() != 1) r->assign(3, n, 0.0);
  }
  refresh_hessian_term_index();
  // Atom i's own entries receive only its own block, so clearing them before
  // its rows is enough; the entries of other atoms are cleared before theirs.
  const Array1<bool>& act = active_atoms.atom_active;
  for (int i = 1; i <= n; ++i) {
    if (!act(i)) continue;
    zero_atom(h, i);
    rows(i);
    diag(3 * i - 2) += h.hessian_x(1, i);
    diag(3 * i - 1) += h.hessian_y(2, i);
    diag(3 * i) += h.hessian_z(3, i);
  }
  h.hessian_x.fill(0.0);
  h.hessian_y.fill(0.0);
  h.hessian_z.fill(0.0);
}

void add_hessian_diagonal(Array1<double>& diag, const bool* skip) {
  const int n = atom_table.atom_count;
  // Slots with a one-pass diagonal add theirs after the rows of the others,
  // each in one pass over its pairs instead of the rows of every atom (each
  // of which visits every site).  Without any per-atom rows the atoms are not
  // visited at all.
  choose_row_slots(true);
  HessianWork& w = work;
  const PassEnd pass_end;
  if (w.row_slot_count > 0) {
    const bool every_atom = begin_rows(n);
    const HessianRows& rows = hessian_rows;
    for (const int i : w.active) {
      build_rows(i, every_atom, w.state, hessian_rows, false);
      diag(3 * i - 2) += rows.hessian_x(1, i);
      diag(3 * i - 1) += rows.hessian_y(2, i);
      diag(3 * i) += rows.hessian_z(3, i);
    }
  } else {
    prepare_structure();
    if (term_switches.vdwterm) reduce_sites(n);
    replica(0.0);
  }
  for (const int k : hessian_order) {
    const TermRow& row = term_row(k);
    if (!one_pass_diagonal(row) || !routines_run(k) || (skip != nullptr && skip[k])) continue;
    row.diagonal(diag);
  }
}

}  // namespace varnos
