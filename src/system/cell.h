// Set-up of the periodic cell, polymer recognition and the replica cells.
// The image routines themselves are inline, in system/images.h.
#pragma once

#include <string>

#include "frame/line_values.h"

namespace varnos {

// The edges and angles of a periodic cell, wherever it is given (the keywords
// A-AXIS ... GAMMA, the box line of the coordinate file): edges above 0
// through 1000000 Angstroms, angles above 0 below 180 degrees.
ValueRange cell_edges();
ValueRange cell_angles();
// True when three angles, each within cell_angles(), open a cell of non-zero
// volume: each below the sum of the other two, and the three together below
// 360 degrees.
bool angles_define_cell(double alpha, double beta, double gamma);
// The sentence that states that rule in a refusal.
std::string cell_angles_statement();

// Takes the cell from the keyword file (or keeps the coordinate file's),
// completes missing edges and angles and classifies its shape.  A refused
// value of the cell keywords, or angles that together open no cell, are
// named and the set-up goes on with the coordinate file's cell (or none) and
// stops at its end; an octahedron of a cell that is no cube stops at once.
void unitcell();
// True when the last unitcell() refused a value of the cell keywords (and so
// kept the coordinate file's cell, or none).
bool cell_refused();
// Half edges, angle terms, reciprocal vectors and volume of the current cell.
void cellsetup();
// Recognises an infinite polymer (a bond across the cell boundary).
void polymer();
// Sets up the replica cells needed for a cut-off (no effect without periodic boundaries).
void replica(double cutoff);

// Half widths of the cell along its three axes (the radius of the largest
// sphere that the minimum image serves along each axis).
void cell_half_widths(double& ha, double& hb, double& hc);

}  // namespace varnos
