// Helpers shared by the stages of the molecular surface: the input atoms and
// the capacity-checked append of a table row.
#pragma once

#include <string_view>
#include <vector>

#include "solvation/molsurface/connolly.h"

namespace varnos::molsurface {

inline Vec3 xyz(int i) { return connolly_input.connolly_xyz[i]; }
inline double rad(int i) { return connolly_input.connolly_radius[i]; }

// Appends a row to a table (row 0 unused) of the given capacity, or stops the
// run with the message when the table is full.
template <class T>
T& add_row(std::vector<T>& table, long capacity, std::string_view message) {
  if (static_cast<long>(table.size()) - 1 >= capacity) connerror(message);
  table.emplace_back();
  return table.back();
}

// The angle between two vectors, arccos of the clamped cosine; the division by
// the lengths is left out when their product is 0.
double vector_angle(Vec3 a, Vec3 b);

}  // namespace varnos::molsurface
