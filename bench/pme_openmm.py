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
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

try:
    import openmm as mm
except ImportError:
    import simtk.openmm as mm

KJ_PER_KCAL = 4.184


def openmm_electric():
    """OpenMM's 1/(4 pi eps0) as kcal/mol A e^-2: the energy of two unit charges 1 nm apart."""
    system = mm.System()
    nb = mm.NonbondedForce()
    for _ in range(2):
        system.addParticle(1.0)
        nb.addParticle(1.0, 0.1, 0.0)
    system.addForce(nb)
    context = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName("Reference"))
    context.setPositions([(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)])
    energy = context.getState(getEnergy=True).getPotentialEnergy().value_in_unit(mm.unit.kilojoule_per_mole)
    return energy / KJ_PER_KCAL * 10.0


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
    properties = {"Threads": str(threads)} if platform == "CPU" else {}
    context = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName(platform), properties)
    context.setPositions(0.1 * xyz)
    return context


def openmm_energy_forces(context):
    state = context.getState(getEnergy=True, getForces=True)
    energy = state.getPotentialEnergy().value_in_unit(mm.unit.kilojoule_per_mole) / KJ_PER_KCAL
    forces = np.array(state.getForces(asNumpy=True).value_in_unit(mm.unit.kilojoule_per_mole / mm.unit.nanometer))
    return energy, -forces / KJ_PER_KCAL / 10.0


def openmm_cpu_time(context, evaluations):
    context.getState(getEnergy=True, getForces=True)
    times = []
    for _ in range(evaluations):
        t = time.process_time()
        context.getState(getEnergy=True, getForces=True)
        times.append(time.process_time() - t)
    return statistics.median(times)


def ours(binary, system, evaluations, gradient=None):
    args = [binary, system, "1", str(evaluations)] + ([gradient] if gradient else [])
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    values = dict(line.split() for line in out.splitlines())
    return float(values["energy"]), float(values["cpu"])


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
    reference, ref_grad = openmm_energy_forces(openmm_context(*args, "Reference"))
    cpu_context = openmm_context(*args, "CPU", 1)
    cpu_energy, _ = openmm_energy_forces(cpu_context)
    print(f"OpenMM Reference energy {reference:.12f} kcal/mol, CPU platform {cpu_energy:.12f} "
          f"(relative {abs(cpu_energy - reference) / abs(reference):.1e})")
    ok = True
    for b in a.binaries:
        gradient = os.path.join(work, "gradient.txt")
        e, _ = ours(b, system, 1, gradient)
        rel = abs(e - reference) / abs(reference)
        g = np.loadtxt(gradient)
        frel = np.abs(g - ref_grad).max() / np.abs(ref_grad).max()
        print(f"{b}: energy {e:.12f}, relative {rel:.1e}; largest gradient difference {frel:.1e} of the largest")
        ok = ok and rel <= a.tolerance
    if not ok:
        print(f"energies differ by more than {a.tolerance}: no times")
        return 1

    samples = {name: [] for name in ["OpenMM CPU"] + a.binaries}
    for _ in range(a.rounds):
        samples["OpenMM CPU"].append(openmm_cpu_time(cpu_context, a.evaluations))
        for b in a.binaries:
            samples[b].append(ours(b, system, a.evaluations)[1])
    base = statistics.median(samples["OpenMM CPU"])
    print(f"\nprocess CPU time per evaluation, 1 thread, median of {a.rounds} rounds:")
    for name, v in samples.items():
        m = statistics.median(v)
        print(f"  {name:40s} {1e3 * m:9.2f} ms  {m / base:5.2f}x OpenMM CPU   rounds "
              + " ".join(f"{1e3 * t:.2f}" for t in v))
    return 0


if __name__ == "__main__":
    sys.exit(main())
