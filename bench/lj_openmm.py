#!/usr/bin/python3
"""Lennard-Jones pairs with a neighbour list side by side with OpenMM (7.7 or later, CPU platform).

A cubic box of liquid argon (0.0213 atoms per cubic Angstrom, a jittered
cubic lattice of --edge atoms per edge: 16 gives 4,096 atoms, 32 gives
32,768) is evaluated with the same cut-off and taper start by OpenMM's
NonbondedForce (CutoffPeriodic, its switching function from the taper start,
no dispersion correction, no charges) and by one or more lj_compare binaries
(the neighbour list brought up to date, then the Lennard-Jones energy and
gradient).  The atoms are numbered along the lattice, or at random with
--shuffle (a file of a real system is seldom in spatial order).

First the energies: ours against OpenMM's Reference platform (double
precision) to --tolerance relative, and the largest gradient difference.
Then the times of one energy-and-gradient evaluation: process CPU time on one
thread, OpenMM CPU platform and every binary in alternating rounds, the
median of the rounds.  Runs only where OpenMM is installed; not a test.

  bench/lj_openmm.py build/bench/lj_compare [other/lj_compare ...] \
      [--edge 16] [--shuffle] [--rounds 3]
"""
import argparse
import os
import sys
import tempfile

import numpy as np

from openmm_side_by_side import KJ_PER_KCAL, compare_with_openmm, make_context, mm

SIGMA, EPSILON = 3.405, 0.2381


def argon_box(edge_atoms, shuffle, seed):
    """Positions (Angstrom) and the cubic edge of a jittered lattice of argon."""
    rng = np.random.default_rng(seed)
    spacing = (1.0 / 0.0213) ** (1.0 / 3.0)
    edge = spacing * edge_atoms
    grid = np.array([(a, b, c) for a in range(edge_atoms) for b in range(edge_atoms) for c in range(edge_atoms)],
                    dtype=float)
    xyz = grid * spacing + rng.uniform(-0.4, 0.4, grid.shape) - edge / 2.0
    if shuffle:
        xyz = xyz[rng.permutation(len(xyz))]
    return xyz, edge


def write_system(path, xyz, edge, cutoff, taper):
    with open(path, "w") as f:
        f.write(f"{len(xyz)} {edge!r} {cutoff!r} {taper!r}\n")
        for p in xyz:
            f.write(f"{p[0]!r} {p[1]!r} {p[2]!r}\n")


def openmm_context(xyz, edge, cutoff, taper, platform, threads=1):
    system = mm.System()
    e = 0.1 * edge
    system.setDefaultPeriodicBoxVectors(mm.Vec3(e, 0, 0), mm.Vec3(0, e, 0), mm.Vec3(0, 0, e))
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.CutoffPeriodic)
    nb.setCutoffDistance(0.1 * cutoff)
    nb.setUseSwitchingFunction(True)
    nb.setSwitchingDistance(0.1 * taper)
    nb.setUseDispersionCorrection(False)
    nb.setReactionFieldDielectric(1.0)
    for _ in range(len(xyz)):
        system.addParticle(39.948)
        nb.addParticle(0.0, 0.1 * SIGMA, EPSILON * KJ_PER_KCAL)
    system.addForce(nb)
    return make_context(system, xyz, platform, threads)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("binaries", nargs="+")
    p.add_argument("--edge", type=int, default=16)
    p.add_argument("--shuffle", action="store_true")
    p.add_argument("--cutoff", type=float, default=9.0)
    p.add_argument("--taper", type=float, default=8.1)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--evaluations", type=int, default=10)
    p.add_argument("--tolerance", type=float, default=1e-6)
    p.add_argument("--seed", type=int, default=7)
    a = p.parse_args()

    xyz, edge = argon_box(a.edge, a.shuffle, a.seed)
    work = tempfile.mkdtemp(prefix="lj_openmm_")
    system = os.path.join(work, "system.txt")
    write_system(system, xyz, edge, a.cutoff, a.taper)
    print(f"{len(xyz)} argon atoms{' in random order' if a.shuffle else ''}, cell {edge:.3f} A, "
          f"cut-off {a.cutoff} A, taper from {a.taper} A")

    args = (xyz, edge, a.cutoff, a.taper)
    return compare_with_openmm(a.binaries, system, work, openmm_context(*args, "Reference"),
                               openmm_context(*args, "CPU", 1), a.tolerance, a.rounds, a.evaluations)


if __name__ == "__main__":
    sys.exit(main())
