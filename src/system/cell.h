// Set-up of the periodic cell, polymer recognition and the replica cells.
// The image routines themselves are inline, in system/images.h.
#pragma once

namespace varnos {

// Takes the cell from the keyword file (or keeps the coordinate file's),
// completes missing edges and angles and classifies its shape.
void unitcell();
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
