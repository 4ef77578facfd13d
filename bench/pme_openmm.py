#!/usr/bin/python3
"""Ewald charges with particle-mesh Ewald side by side with OpenMM (7.7 or later, CPU platform).

A cubic box of rigid three-site water (TIP3P geometry and charges, 1,000
molecules on a jittered lattice at 0.0334 molecules per cubic Angstrom, random
orientations) is evaluated with the same Ewald coefficient, grid (order 5) and
real-space cut-off by OpenMM's NonbondedForce (PME, each molecule's pairs
excluded, no dispersion correction, no Lennard-Jones) and by one or more
pme_compare binaries.  Debian's OpenMM has no PME plugin: at a grid of 32 its
fallback reciprocal sum is cheap.

First the energies: ours against OpenMM's Reference platform (double
precision) to --tolerance relative, and the largest gradient difference.
The two reciprocal sums differ by their discretisation: about 3e-4 relative
at grid 32 (1 A spacing), 3e-6 at grid 64, hence the default tolerance.
Then the times of one energy-and-gradient evaluation: process CPU time on one
thread, OpenMM CPU platform and every binary in alternating rounds, the
median of the rounds.  Runs only where OpenMM is installed; not a test.

  bench/pme_openmm.py build/bench/pme_compare [other/pme_compare ...] \
      [--molecules 1000] [--grid 32] [--rounds 3]
"""
import argparse
import math
import os
import sys
import tempfile

import numpy as np

from openmm_side_by_side import compare_with_openmm, make_context, mm, openmm_electric

def water_box(molecules, seed):
    """Positions (Angstrom), charges and the cubic edge of a box of randomly oriented waters."""
    rng = np.random.default_rng(seed)
    m = int(math.ceil(molecules ** (1.0 / 3.0)))
    edge = (molecules / 0.0334) ** (1.0 / 3.0)
    spacing = edge / m
    bond, half = 0.9572, 0.5 * math.radians(104.52)
    xyz, charge = [], []
    for n in range(molecules):
        a, b, c = n // (m * m), (n // m) % m, n % m
        centre = (np.array([a, b, c]) + 0.5) * spacing + rng.uniform(-0.2, 0.2, 3)
        q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        u, v = q[:, 0], q[:, 1]
        xyz.append(centre)
        xyz.append(centre + bond * (math.cos(half) * u + math.sin(half) * v))
        xyz.append(centre + bond * (math.cos(half) * u - math.sin(half) * v))
        charge += [-0.834, 0.417, 0.417]
    return np.array(xyz), np.array(charge), edge


def write_system(path, xyz, charge, edge, alpha, grid, cutoff):
    with open(path, "w") as f:
        f.write(f"{len(charge)} {edge!r} {openmm_electric()!r} {alpha!r} {grid} {cutoff!r}\n")
        for p, q in zip(xyz, charge):
            f.write(f"{p[0]!r} {p[1]!r} {p[2]!r} {q!r}\n")


def openmm_context(xyz, charge, edge, alpha, grid, cutoff, platform, threads=1):
    system = mm.System()
    e = 0.1 * edge
    system.setDefaultPeriodicBoxVectors(mm.Vec3(e, 0, 0), mm.Vec3(0, e, 0), mm.Vec3(0, 0, e))
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.PME)
    nb.setCutoffDistance(0.1 * cutoff)
    nb.setPMEParameters(10.0 * alpha, grid, grid, grid)
    nb.setUseDispersionCorrection(False)
    for q in charge:
        system.addParticle(1.0)
        nb.addParticle(q, 0.1, 0.0)
    for o in range(0, len(charge), 3):
        nb.addException(o, o + 1, 0.0, 0.1, 0.0)
        nb.addException(o, o + 2, 0.0, 0.1, 0.0)
        nb.addException(o + 1, o + 2, 0.0, 0.1, 0.0)
    system.addForce(nb)
    return make_context(system, xyz, platform, threads)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("binaries", nargs="+")
    p.add_argument("--molecules", type=int, default=1000)
    p.add_argument("--grid", type=int, default=32)
    p.add_argument("--cutoff", type=float, default=9.0)
    p.add_argument("--alpha", type=float, default=0.35)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--evaluations", type=int, default=10)
    p.add_argument("--tolerance", type=float, default=1e-3)
    p.add_argument("--seed", type=int, default=5)
    a = p.parse_args()

    xyz, charge, edge = water_box(a.molecules, a.seed)
    work = tempfile.mkdtemp(prefix="pme_openmm_")
    system = os.path.join(work, "system.txt")
    write_system(system, xyz, charge, edge, a.alpha, a.grid, a.cutoff)
    print(f"{len(charge)} atoms of water, cell {edge:.3f} A, alpha {a.alpha}, grid {a.grid}, cut-off {a.cutoff} A")

    args = (xyz, charge, edge, a.alpha, a.grid, a.cutoff)
    return compare_with_openmm(a.binaries, system, work, openmm_context(*args, "Reference"),
                               openmm_context(*args, "CPU", 1), a.tolerance, a.rounds, a.evaluations)


if __name__ == "__main__":
    sys.exit(main())
