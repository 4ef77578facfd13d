"""What the side-by-side scripts with OpenMM share (bench/obc_openmm.py,
bench/pme_openmm.py, bench/lj_openmm.py): units, OpenMM contexts and their
energies, forces and CPU times, the runs of our comparison programs, the
energy check and the table of CPU times.  Not a test."""
import os
import statistics
import subprocess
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


def make_context(system, xyz, platform, threads=1):
    """A context of the system on the named platform (CPU: with that many threads), positions in Angstrom."""
    properties = {"Threads": str(threads)} if platform == "CPU" else {}
    context = mm.Context(system, mm.VerletIntegrator(0.001), mm.Platform.getPlatformByName(platform), properties)
    context.setPositions(0.1 * xyz)
    return context


def openmm_energy_forces(context):
    """Energy in kcal/mol and the gradient in kcal/mol/A (forces in kJ/mol/nm negated and converted)."""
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


def run_ours(args):
    """Runs one of our comparison programs; its lines "name value" as floats by name."""
    out = subprocess.run([str(x) for x in args], check=True, capture_output=True, text=True).stdout
    return {name: float(value) for name, value in (line.split() for line in out.splitlines())}


def check_energies(binaries, run_with_gradient, gradient, reference_context, cpu_context, tolerance):
    """Prints OpenMM's Reference and CPU energies and, for every binary, its energy and gradient against the
    Reference platform's.  run_with_gradient(binary) runs the binary once, writing its gradient to the file
    gradient.  True when every energy is within tolerance (relative)."""
    reference, ref_grad = openmm_energy_forces(reference_context)
    cpu_energy, _ = openmm_energy_forces(cpu_context)
    print(f"OpenMM Reference energy {reference:.12f} kcal/mol, CPU platform {cpu_energy:.12f} "
          f"(relative {abs(cpu_energy - reference) / abs(reference):.1e})")
    ok = True
    for b in binaries:
        e = run_with_gradient(b)["energy"]
        rel = abs(e - reference) / abs(reference)
        g = np.loadtxt(gradient)
        frel = np.abs(g - ref_grad).max() / np.abs(ref_grad).max()
        print(f"{b}: energy {e:.12f}, relative {rel:.1e}; largest gradient difference {frel:.1e} of the largest")
        ok = ok and rel <= tolerance
    if not ok:
        print(f"energies differ by more than {tolerance}: no times")
    return ok


def cpu_time_table(binaries, cpu_seconds, cpu_context, rounds, evaluations):
    """Process CPU time of one evaluation on one thread: OpenMM's CPU platform and every binary
    (cpu_seconds(binary)) in alternating rounds, the median of the rounds."""
    samples = {name: [] for name in ["OpenMM CPU"] + binaries}
    for _ in range(rounds):
        samples["OpenMM CPU"].append(openmm_cpu_time(cpu_context, evaluations))
        for b in binaries:
            samples[b].append(cpu_seconds(b))
    base = statistics.median(samples["OpenMM CPU"])
    print(f"\nprocess CPU time per evaluation, 1 thread, median of {rounds} rounds:")
    for name, v in samples.items():
        m = statistics.median(v)
        print(f"  {name:40s} {1e3 * m:9.2f} ms  {m / base:5.2f}x OpenMM CPU   rounds "
              + " ".join(f"{1e3 * t:.2f}" for t in v))


def compare_with_openmm(binaries, system, work, reference_context, cpu_context, tolerance, rounds, evaluations):
    """The energy check of every binary on the system file against OpenMM's Reference platform, then the CPU time
    table against its CPU platform (binaries called as NAME SYSTEM THREADS EVALUATIONS [GRADIENT-FILE]).  The exit
    status: 1 when an energy is off."""
    gradient = os.path.join(work, "gradient.txt")
    if not check_energies(binaries, lambda b: run_ours([b, system, 1, 1, gradient]), gradient, reference_context,
                          cpu_context, tolerance):
        return 1
    cpu_time_table(binaries, lambda b: run_ours([b, system, 1, evaluations])["cpu"], cpu_context, rounds,
                   evaluations)
    return 0
