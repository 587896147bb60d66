"""Cost of Transformer.from_crs over many pairs of EPSG CRSs: every current geographic 2D CRS to WGS 84
(EPSG:4326) and back, and a sample of projected CRSs to their base CRS, to WGS 84 and to another
projected CRS. Each pair is built a few times and judged by the processor time of its fastest build, so
that a pair is slow only when its own work is slow, not when other work shared the machine.
Goals: the slowest pair under 5 ms, the median under 1.5 ms. With --joined it times instead every pair
of CRSs that an EPSG transformation joins (in the direction the dataset records it), the pairs whose
build searches the most records: goal, every one under 3 ms. Also times CRS.to_epsg on projected CRSs
written as PROJ text, without an identifier (goal under 5 ms), and the first to_epsg of the process, which
builds the identification index.

The codes come from the CRS database image of a build tree, read with the SQL shell built beside it:
    PYTHONPATH=build/dev python3 bench/crs_pairs_bench.py [--build build/dev] [--repeat R] [--step N]
    PYTHONPATH=build/dev taskset -c 2 python3 bench/crs_pairs_bench.py --joined [--repeat R]
"""
import argparse
import os
import statistics
import subprocess
import time

from meridra import CRS, Transformer


def shell_rows(build, sql):
    shell = os.path.join(build, "quorl_shell")
    image = os.path.join(build, "generated", "crs_database.sqlite")
    out = subprocess.run([shell, image], input=sql, capture_output=True, text=True, check=True).stdout
    return [line.split("|") for line in out.splitlines() if line]


def pairs_of(build, step):
    geographic = [int(r[0]) for r in shell_rows(
        build, "SELECT code FROM geodetic_crs WHERE type='geographic 2D' AND deprecated=0 ORDER BY code;")]
    projected = [(int(r[0]), int(r[1])) for r in shell_rows(
        build, "SELECT p.code, p.geodetic_crs_code FROM projected_crs p JOIN geodetic_crs g "
               "ON g.auth_name = 'EPSG' AND g.code = p.geodetic_crs_code WHERE g.deprecated=0 ORDER BY p.code;")]
    pairs = []
    for code in geographic:
        if code != 4326:
            pairs += [(code, 4326), (4326, code)]
    sample = projected[::step]
    for i, (code, base) in enumerate(sample):
        pairs += [(code, base), (code, 4326), (code, sample[(i + 1) % len(sample)][0])]
    return pairs, [code for code, _ in sample]


def joined_pairs(build):
    """Every (source, target) of a current EPSG transformation between two EPSG CRSs, once."""
    tables = ["helmert_transformation", "grid_transformation", "other_transformation", "concatenated_operation"]
    sql = " UNION ".join(
        f"SELECT source_crs_code, target_crs_code FROM {t} WHERE deprecated=0 AND "
        "source_crs_auth_name='EPSG' AND target_crs_auth_name='EPSG'" for t in tables)
    return sorted({(int(r[0]), int(r[1])) for r in shell_rows(build, sql + ";")})


def fastest_ms(fn, repeat):
    best = None
    for _ in range(repeat):
        start = time.process_time()
        fn()
        ms = (time.process_time() - start) * 1000
        best = ms if best is None else min(best, ms)
    return best


def report(label, timed, goal_max, goal_median, slowest=6):
    times = sorted(t for t, _ in timed)
    median = statistics.median(times)
    print(f"{label}: {len(times)} cases, median {median:.3f} ms (goal < {goal_median:g}), "
          f"slowest {times[-1]:.3f} ms (goal < {goal_max:g})"
          f"{'' if times[-1] < goal_max and median < goal_median else '   (not met)'}")
    print(f"  99th percentile {times[min(len(times) - 1, int(0.99 * len(times)))]:.3f} ms, "
          f"{sum(t >= goal_max for t in times)} at or over {goal_max:g} ms")
    print("  slowest: " + ", ".join(f"{what} {t:.2f}" for t, what in sorted(timed, reverse=True)[:slowest]))


def compare(timed, path):
    """Each pair's time against the other build's: the pairs slower here by more than the noise of a
    shared machine (a quarter, and 0.1 ms)."""
    with open(path) as f:
        other = {what: float(t) for what, t in (line.split() for line in f)}
    common = [(t, other[what], what) for t, what in timed if what in other]
    slower = sorted(((t - o, what, o, t) for t, o, what in common if t > 1.25 * o and t - o > 0.1), reverse=True)
    ratio = statistics.median(t / o for t, o, _ in common if o > 0)
    print(f"against {path}: {len(common)} pairs, median ratio {ratio:.3f}, {len(slower)} slower by over 25% "
          f"and 0.1 ms" + (": " + ", ".join(f"{w} {o:.2f}->{t:.2f}" for _, w, o, t in slower[:15]) if slower else ""))
    # The goal of a change that should cost nothing where it does not serve: within 1.1x of the other build.
    over = sorted(((t / o, what, o, t) for t, o, what in common if o > 0 and t > 1.1 * o), reverse=True)
    print(f"  {len(over)} over 1.1x" + (": " + ", ".join(f"{w} {o:.3f}->{t:.3f}" for _, w, o, t in over[:15])
                                         if over else ""))


def time_pairs(pairs, repeat):
    timed, refused = [], 0
    for source, target in pairs:
        try:
            Transformer.from_crs(source, target)  # warm: the first build of a text compiles its SQL once
        except Exception:
            refused += 1
            continue
        timed.append((fastest_ms(lambda: Transformer.from_crs(source, target), repeat), f"{source}->{target}"))
    return timed, refused


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/dev")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--step", type=int, default=40, help="take every Nth projected CRS")
    parser.add_argument("--joined", action="store_true", help="the pairs an EPSG transformation joins")
    parser.add_argument("--save", help="with --joined: write each pair's time to this file, to compare builds")
    parser.add_argument("--against", help="with --joined: a file --save wrote for another build")
    args = parser.parse_args()
    if args.joined:
        timed, refused = time_pairs(joined_pairs(args.build), args.repeat)
        report("Transformer.from_crs, pairs an EPSG transformation joins", timed, 3.0, 1.5, slowest=15)
        print(f"  ({refused} pairs refused: a method meridra does not have, or no operation)")
        if args.save:
            with open(args.save, "w") as out:
                out.writelines(f"{what} {t:.4f}\n" for t, what in timed)
        if args.against:
            compare(timed, args.against)
        return
    pairs, projected = pairs_of(args.build, args.step)

    timed, refused = time_pairs(pairs, args.repeat)
    report("Transformer.from_crs", timed, 5.0, 1.5)
    print(f"  ({refused} pairs refused: a method meridra does not have, or no operation)")

    identified = []
    first = CRS("+proj=utm +zone=31 +datum=WGS84")
    start = time.perf_counter()
    first.to_epsg()
    print(f"CRS.to_epsg, first call of the process (reads the identification index once): "
          f"{(time.perf_counter() - start) * 1000:.1f} ms")
    for code in projected:
        try:
            text = CRS.from_epsg(code).to_proj4()
        except Exception:
            continue
        crs = CRS.from_proj4(text)
        crs.to_epsg()
        identified.append((fastest_ms(crs.to_epsg, args.repeat), f"{code}"))
    report("CRS.to_epsg of projected PROJ text", identified, 5.0, 5.0)


if __name__ == "__main__":
    main()
