#!/usr/bin/python3
"""Generalized Born OBC side by side with OpenMM (7.7 or later, CPU platform).

A globular cluster of n sites (jittered cubic lattice of 2.9 A, radii 1.2 to
1.9 A, charges -0.5 to 0.5, descreening factors 0.6 to 0.8, no bonds) is
evaluated without a cut-off as a user's GRADIENT call evaluates it: by
OpenMM's GBSAOBCForce (with its surface term, 2.25936 kJ/mol/nm^2) together
with the plain Coulomb sum of its NonbondedForce (NoCutoff), and by one or
more obc_compare binaries (Born radii, the surface term, generalized Born
pairs and the chain rule, and the charge-charge term); with --born-only both
leave the Coulomb sum out.

First the energies: ours against OpenMM's Reference platform (double
precision) to --tolerance relative, and the largest force difference.  Then
the times of one energy-and-gradient evaluation: process CPU time on one
thread, OpenMM CPU platform and every binary in alternating rounds, the
median of the rounds; and the wall time of every binary on each thread count
of --threads.  Runs only where OpenMM is installed; not a test.

  bench/obc_openmm.py build/bench/obc_compare [other/obc_compare ...] \
      [--sites 2000] [--born-only] [--rounds 3] [--threads 1,8]
"""
import argparse
import os
import statistics
import sys
import tempfile

import numpy as np

from openmm_side_by_side import KJ_PER_KCAL, check_energies, cpu_time_table, make_context, mm, openmm_electric, run_ours

def globular_system(n, seed):
    rng = np.random.default_rng(seed)
    m = int(np.ceil((2.0 * n) ** (1.0 / 3.0)))
    grid = np.array([(a, b, c) for a in range(m) for b in range(m) for c in range(m)], dtype=float)
    points = (grid - m / 2.0) * 2.9 + rng.uniform(-0.35, 0.35, grid.shape)
    order = np.argsort((points ** 2).sum(axis=1), kind="stable")
    xyz = points[order[:n]]
    charge = rng.uniform(-0.5, 0.5, n)
    radius = rng.uniform(1.2, 1.9, n)
    scale = rng.uniform(0.6, 0.8, n)
    return xyz, charge, radius, scale


def write_system(path, xyz, charge, radius, scale):
    with open(path, "w") as f:
        f.write(f"{len(charge)} {openmm_electric()!r}\n")
        for p, q, r, s in zip(xyz, charge, radius, scale):
            f.write(f"{p[0]!r} {p[1]!r} {p[2]!r} {q!r} {r!r} {s!r}\n")


def openmm_context(xyz, charge, radius, scale, coulomb, platform, threads=1):
    system = mm.System()
    gb = mm.GBSAOBCForce()
    gb.setNonbondedMethod(mm.GBSAOBCForce.NoCutoff)
    gb.setSoluteDielectric(1.0)
    gb.setSolventDielectric(78.3)
    gb.setSurfaceAreaEnergy(0.0054 * KJ_PER_KCAL * 100.0)
    nb = mm.NonbondedForce()
    nb.setNonbondedMethod(mm.NonbondedForce.NoCutoff)
    for q, r, s in zip(charge, radius, scale):
        system.addParticle(1.0)
        gb.addParticle(q, 0.1 * r, s)
        nb.addParticle(q, 0.1, 0.0)
    system.addForce(gb)
    if coulomb:
        system.addForce(nb)
    return make_context(system, xyz, platform, threads)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("binaries", nargs="+")
    p.add_argument("--sites", type=int, default=2000)
    p.add_argument("--born-only", action="store_true", help="generalized Born alone, without the Coulomb sum")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--evaluations", type=int, default=5)
    p.add_argument("--threads", default="1,8")
    p.add_argument("--tolerance", type=float, default=1e-8)
    p.add_argument("--seed", type=int, default=11)
    a = p.parse_args()
    coulomb = not a.born_only

    xyz, charge, radius, scale = globular_system(a.sites, a.seed)
    work = tempfile.mkdtemp(prefix="obc_openmm_")
    system = os.path.join(work, "system.txt")
    write_system(system, xyz, charge, radius, scale)
    print(f"{a.sites} sites, {'generalized Born + Coulomb' if coulomb else 'generalized Born'}, no cut-off")

    extra = ["coulomb"] if coulomb else []
    cpu_context = openmm_context(xyz, charge, radius, scale, coulomb, "CPU", 1)
    gradient = os.path.join(work, "gradient.txt")
    if not check_energies(a.binaries, lambda b: run_ours([b, system, 1, 1] + extra + [gradient]), gradient,
                          openmm_context(xyz, charge, radius, scale, coulomb, "Reference"), cpu_context,
                          a.tolerance):
        return 1
    cpu_time_table(a.binaries, lambda b: run_ours([b, system, 1, a.evaluations] + extra)["cpu"], cpu_context,
                   a.rounds, a.evaluations)

    # Wall time by thread count, alternating rounds.
    counts = [int(t) for t in a.threads.split(",")]
    wall = {(b, t): [] for b in a.binaries for t in counts}
    for _ in range(a.rounds):
        for t in counts:
            for b in a.binaries:
                wall[(b, t)].append(run_ours([b, system, t, a.evaluations] + extra)["wall"])
    print(f"\nwall time per evaluation, median of {a.rounds} rounds:")
    for b in a.binaries:
        one = statistics.median(wall[(b, counts[0])])
        for t in counts:
            m = statistics.median(wall[(b, t)])
            print(f"  {b:40s} {t:2d} threads {1e3 * m:9.2f} ms  speed-up {one / m:5.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
