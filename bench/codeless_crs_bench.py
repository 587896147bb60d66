"""Cost of Transformer.from_crs when a CRS comes without an EPSG code (PROJ text, WKT, ESRI .prj), so that
its datum has to be found in the database by name or by identifying the whole CRS, with an EPSG pair as
the control. Goals: warm under 1 ms (near the EPSG pair's cost), and the first build of the process
under 20 ms.

"first" is the wall time of the case's first build in a fresh process (after the import); "warm" is the
processor time of later builds of the same pair: the median and the fastest of the repeats.

    PYTHONPATH=build/dev python3 bench/codeless_crs_bench.py [--repeat R] [--processes P]
"""
import argparse
import json
import statistics
import subprocess
import sys
import time

ESRI_BNG = (
    'PROJCS["British_National_Grid",GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",'
    'SPHEROID["Airy_1830",6377563.396,299.3249646]],PRIMEM["Greenwich",0.0],'
    'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
    'PARAMETER["False_Easting",400000.0],PARAMETER["False_Northing",-100000.0],'
    'PARAMETER["Central_Meridian",-2.0],PARAMETER["Scale_Factor",0.9996012717],'
    'PARAMETER["Latitude_Of_Origin",49.0],UNIT["Meter",1.0]]')

WKT2_ED50_UTM31 = (
    'PROJCRS["ED50 / UTM zone 31N",BASEGEOGCRS["ED50",DATUM["European Datum 1950",'
    'ELLIPSOID["International 1924",6378388,297,LENGTHUNIT["metre",1]]],'
    'PRIMEM["Greenwich",0,ANGLEUNIT["degree",0.0174532925199433]]],'
    'CONVERSION["UTM zone 31N",METHOD["Transverse Mercator"],'
    'PARAMETER["Latitude of natural origin",0,ANGLEUNIT["degree",0.0174532925199433]],'
    'PARAMETER["Longitude of natural origin",3,ANGLEUNIT["degree",0.0174532925199433]],'
    'PARAMETER["Scale factor at natural origin",0.9996,SCALEUNIT["unity",1]],'
    'PARAMETER["False easting",500000,LENGTHUNIT["metre",1]],'
    'PARAMETER["False northing",0,LENGTHUNIT["metre",1]]],'
    'CS[Cartesian,2],AXIS["(E)",east,ORDER[1],LENGTHUNIT["metre",1]],'
    'AXIS["(N)",north,ORDER[2],LENGTHUNIT["metre",1]]]')

CASES = {
    "PROJ text UTM 32N on ED50's ellipsoid -> WGS 84":
        ("+proj=longlat +datum=WGS84", "+proj=utm +zone=32 +ellps=intl +units=m"),
    "ESRI .prj British National Grid -> EPSG:4326": (ESRI_BNG, 4326),
    "WKT2 ED50 / UTM zone 31N (no ID) -> EPSG:4326": (WKT2_ED50_UTM31, 4326),
    "control: EPSG:27700 -> EPSG:4326": (27700, 4326),
    "control: EPSG:23031 -> EPSG:4326 (the WKT2 CRS's code)": (23031, 4326),
}


def run_case(name, repeat):
    from meridra import Transformer
    source, target = CASES[name]
    start = time.perf_counter()
    Transformer.from_crs(source, target, always_xy=True)
    first = (time.perf_counter() - start) * 1000
    warm = []
    for _ in range(repeat):
        start = time.process_time()
        Transformer.from_crs(source, target, always_xy=True)
        warm.append((time.process_time() - start) * 1000)
    return {"first": first, "median": statistics.median(warm), "fastest": min(warm)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=50)
    parser.add_argument("--processes", type=int, default=5, help="fresh processes per case")
    parser.add_argument("--case", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.case:
        print(json.dumps(run_case(args.case, args.repeat)))
        return
    for name in CASES:
        runs = [json.loads(subprocess.run([sys.executable, __file__, "--case", name, "--repeat", str(args.repeat)],
                                          capture_output=True, text=True, check=True).stdout)
                for _ in range(args.processes)]
        first = statistics.median(r["first"] for r in runs)
        median = statistics.median(r["median"] for r in runs)
        fastest = min(r["fastest"] for r in runs)
        print(f"{name}\n  first in process {first:7.2f} ms (median of {args.processes} processes, goal < 20)"
              f"   warm median {median:6.3f} ms, fastest {fastest:6.3f} ms (goal < 1)")


if __name__ == "__main__":
    main()
