"""End-to-end cost of Transformer.transform per point, from Python lists and from float64 NumPy arrays,
on one thread and on four threads sharing one transformer, and the cost of one call for a single point
(transform with two numbers, transform_point). Both the wall time and the processor time of the process
are shown: on a loaded machine the wall time also counts the waits for a core.

Run against a build tree without installing:
    PYTHONPATH=build/dev python3 bench/transform_bench.py [--points N] [--repeat R]
"""
import argparse
import os
import resource
import subprocess
import sys
import threading
import time

# NumPy's BLAS thread pool is not used here; keep its idle threads from competing for the cores.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

import meridra  # noqa: E402

SOURCE = "+proj=longlat +datum=WGS84"
TARGET = "+proj=utm +zone=32 +datum=WGS84"
PIPELINE = "+proj=utm +zone=32 +ellps=WGS84"


def make_transformers():
    found = {"pipeline": meridra.Transformer.from_pipeline(PIPELINE)}
    try:
        found["from_crs"] = meridra.Transformer.from_crs(SOURCE, TARGET, always_xy=True)
    except meridra.ProjError as e:
        print(f"from_crs unavailable ({e}); timing the pipeline only")
    return found


def run_threads(fn, threads):
    """(wall seconds, processor seconds) of running fn on `threads` threads at once."""
    barrier = threading.Barrier(threads + 1)
    workers = [threading.Thread(target=lambda: (barrier.wait(), fn())) for _ in range(threads)]
    for w in workers:
        w.start()
    barrier.wait()
    start, cpu_start = time.perf_counter(), time.process_time()
    for w in workers:
        w.join()
    return time.perf_counter() - start, time.process_time() - cpu_start


def measure(fn, threads, repeat):
    """The least wall time and the least processor time over `repeat` runs."""
    fn()  # warm up
    runs = [run_threads(fn, threads) for _ in range(repeat)]
    return min(w for w, _ in runs), min(c for _, c in runs)


def peak_growth(n):
    """MB by which one transform of n float64-array points raises the process's peak memory (run in a
    fresh interpreter, so that earlier runs' peaks do not hide it)."""
    t = meridra.Transformer.from_pipeline(PIPELINE)
    lon, lat = np.linspace(6.0, 12.0, n), np.linspace(0.0, 84.0, n)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    t.transform(lon, lat)
    return (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--peak-of", type=int, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.peak_of:
        print(f"{peak_growth(args.peak_of):.1f}")
        return
    n = args.points
    peak = subprocess.run([sys.executable, __file__, "--peak-of", str(n)], capture_output=True, text=True, check=True)
    # The result lists alone hold 2 x (8 + 24) bytes per point: the pointers and the float objects.
    print(f"peak memory of one call on float64 arrays: {float(peak.stdout):.1f} MB "
          f"(the result lists alone: {n * 64 / 2**20:.1f} MB)")
    rng = np.random.default_rng(42)
    lon = rng.uniform(6.0, 12.0, n)
    lat = rng.uniform(0.0, 84.0, n)
    lon_list, lat_list = lon.tolist(), lat.tolist()
    print(f"{n} points, best of {args.repeat}; ns per point counts every point of every thread")
    rows = [(name, t, {}) for name, t in make_transformers().items()]
    # The identity direction runs no operation: what remains is reading the inputs and building the lists.
    rows.append(("identity", rows[0][1], {"direction": "IDENT"}))
    for name, t, kw in rows:
        for label, xs, ys in (("lists", lon_list, lat_list), ("float64 arrays", lon, lat)):
            for threads in (1, 4):
                seconds, cpu = measure(lambda: t.transform(xs, ys, **kw), threads, args.repeat)
                ns, cpu_ns = (v * 1e9 / (n * threads) for v in (seconds, cpu))
                print(f"{name:9} {label:15} {threads} thread(s): {seconds * 1e3:8.1f} ms  {ns:7.1f} ns/point"
                      f"  (processor {cpu_ns:7.1f} ns/point)")
    single_points({name: t for name, t, kw in rows if not kw}, args.repeat)


def single_points(transformers, repeat):
    """Processor time of one call with a single point: what a caller looping in Python pays per point."""
    calls = 20_000
    print(f"single points: {calls} calls, best of {repeat}")
    for name, t in transformers.items():
        for label, call in (("transform(x, y)", lambda: t.transform(9.0, 45.0)),
                            ("transform_point", lambda: t.transform_point(9.0, 45.0))):
            best = None
            for _ in range(repeat + 1):  # the first run warms up
                start = time.process_time()
                for _ in range(calls):
                    call()
                ns = (time.process_time() - start) * 1e9 / calls
                best = ns if best is None else min(best, ns)
            print(f"{name:9} {label:15} {best:7.1f} ns/call")


if __name__ == "__main__":
    main()
