// Runs the generalized-Kirkwood field walks and the Kirkwood energy and
// gradient with every table of the program ending exactly at a page
// boundary, before a page that cannot be read: this program replaces
// operator new[], through which the program's tables are allocated, by one
// that maps each table on pages of its own with a guard page after it.  A
// routine that reads past the end of a table (the multipole sites, the
// dipoles, the Born radii, ...) ends this program with a fault.  Prints
// "every walk ran" and exits 0 otherwise.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "energy/energy.h"
#include "solvation/gk_fields.h"
#include "solvation/gk_molecules.h"
#include "solvation/kirkwood_energy.h"

namespace {

// The mapped tables: where each mapping starts and its length, by table.
struct Mapping {
  void* table;
  char* start;
  std::size_t length;
};
constexpr int kMappings = 8192;
Mapping mappings[kMappings];
int mapping_count = 0;
std::mutex mapping_lock;

void* map_table(std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // The table ends at the guard page when its size is a multiple of the
  // alignment new[] owes (16 bytes), as every table of the system here is.
  const std::size_t size = (bytes + 15) / 16 * 16;
  const std::size_t length = (size + page - 1) / page * page + page;
  void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  char* guard = static_cast<char*>(start) + length - page;
  if (mprotect(guard, page, PROT_NONE) != 0) std::abort();
  void* table = guard - size;
  const std::lock_guard<std::mutex> hold(mapping_lock);
  if (mapping_count == kMappings) std::abort();
  mappings[mapping_count++] = {table, static_cast<char*>(start), length};
  return table;
}

void unmap_table(void* table) {
  if (table == nullptr) return;
  const std::lock_guard<std::mutex> hold(mapping_lock);
  for (int m = 0; m < mapping_count; ++m) {
    if (mappings[m].table != table) continue;
    munmap(mappings[m].start, mappings[m].length);
    mappings[m] = mappings[--mapping_count];
    return;
  }
  std::abort();
}

}  // namespace

void* operator new[](std::size_t bytes) { return map_table(bytes); }
void operator delete[](void* table) noexcept { unmap_table(table); }
void operator delete[](void* table, std::size_t) noexcept { unmap_table(table); }

int main() {
  using namespace varnos;
  // 150 sites: the multipole tables (13 values a site) and the dipole and
  // field tables (3 a site) are multiples of 16 bytes.
  testing::place_gk_molecules();
  const int n = mpole_sites.mpole_count;
  for (const int threads : {1, 4}) {
    openmp_settings.thread_count = threads;
    using Field = void (*)(Array2<double>&, Array2<double>&, Array2<double>&, Array2<double>&);
    for (const Field field : {Field{dirfieldgk}, Field{mutfieldgk}, Field{dirfield_vacuum}, Field{mutfield_vacuum}}) {
      Array2<double> f[4];
      for (Array2<double>& a : f) a.assign(3, n, 0.0);
      field(f[0], f[1], f[2], f[3]);
    }
    egk();
    energy_gradient.gradient_solv.assign(3, n, 0.0);
    born_radii.born_deriv.assign(n, 0.0);
    born_radii.born_deriv_polar.assign(n, 0.0);
    egk1();
  }
  std::printf("every walk ran\n");
  return 0;
}
