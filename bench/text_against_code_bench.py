"""Cost of building a transformer toward a CRS given as a text without identifiers (its WKT2 with every ID
removed, as many files store it, or a "+datum=WGS84" UTM string), against the same toward its EPSG code,
from EPSG:4326. A text has to be read and identified (its definition found among the dataset's CRSs)
before its code's operations are searched; goal: at most 1.25 times the code's cost for each CRS. "text"
passes the text each time (read and identified at each build); "object" passes one CRS object made from
the text, which keeps what its identification found. "fresh" passes the text with a little more
whitespace where whitespace means nothing (after a WKT comma, beside a PROJ string's spaces), a different
form at each build, so that the process has never seen the text it reads and identifies: the first build
toward a text, where "text" after its first build takes the CRS the process kept under it (a few spaces
more cost the reader nothing measurable). "first" is the wall time of a process's first build
toward the UTM string (the identification's index made then), against its first build toward the code.

Each build tree (the one before a change, built in a folder of its own, and the one after) runs in its own
processes, taking turns with the others in every round, so that they are measured side by side in one run.
Within a process the cases take turns in rounds of a batch of builds each; a line gives the median of a
build's processor time over the rounds and the median of the ratios within each round.

Each CRS is read in three forms of text: its WKT2 without identifiers, the WKT1 a GDAL-like writer gives
without AUTHORITY, and the .prj ESRI writes (none for EPSG:2056, whose ESRI Hotine text is not identified as
the code; EPSG:3035, ETRS89-extended / LAEA Europe, in WKT2 only). A text is measured against the code its
identification gives, named on its line where that is not the code it was written from: the WKT1 and ESRI
texts of EPSG:3067 name the datum ETRS89, where the dataset's EPSG:3067 is on EUREF-FIN, and are EPSG:25835
(UTM zone 35N, the same definition); ESRI's text of EPSG:31467 has no axes, and is the easting-first
EPSG:5677. "3067 wkt1 as given" is the WKT1 of EPSG:3067 with its AUTHORITY nodes and TOWGS84 of zeros, as
such writers add them, passed as it is and fresh.

    python3 bench/text_against_code_bench.py [--tree before=build/base] [--tree after=build/dev] [--rounds R]
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

CODES = [3067, 25832, 2154, 32633, 2056, 31467, 27700, 3035]
UTM = ("+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs", 32633)
FORMS = ("code", "text", "object", "fresh")
# More forms of a text than the process keeps texts, taken in turn: each build reads one it has not kept.
FRESH_FORMS = 128


def without_identifiers(text):
    return re.sub(r",\s*ID\[[^\]]*\]", "", text)


# The figure, datum and geographic CRS of each code as a WKT1 writer (GDAL's) and ESRI's name them.
WGS84 = (("WGS 84", "WGS_1984", "WGS 84", 6378137, 298.257223563),
         ("GCS_WGS_1984", "D_WGS_1984", "WGS_1984"))
ETRS89 = (("ETRS89", "European_Terrestrial_Reference_System_1989", "GRS 1980", 6378137, 298.257222101),
          ("GCS_ETRS_1989", "D_ETRS_1989", "GRS_1980"))
RGF93 = (("RGF93 v1", "Reseau_Geodesique_Francais_1993_v1", "GRS 1980", 6378137, 298.257222101),
         ("GCS_RGF_1993", "D_RGF_1993", "GRS_1980"))
CH1903P = (("CH1903+", "CH1903+", "Bessel 1841", 6377397.155, 299.1528128), None)
DHDN = (("DHDN", "Deutsches_Hauptdreiecksnetz", "Bessel 1841", 6377397.155, 299.1528128),
        ("GCS_Deutsches_Hauptdreiecksnetz", "D_Deutsches_Hauptdreiecksnetz", "Bessel_1841"))
OSGB36 = (("OSGB36", "Ordnance_Survey_of_Great_Britain_1936", "Airy 1830", 6377563.396, 299.3249646),
          ("GCS_OSGB_1936", "D_OSGB_1936", "Airy_1830"))


def tm(lat0, lon0, k, fe, fn):
    return ("Transverse_Mercator", [("latitude_of_origin", lat0), ("central_meridian", lon0),
                                    ("scale_factor", k), ("false_easting", fe), ("false_northing", fn)])


# code: (name in WKT1, name in ESRI, figure and datum, projection and parameters as WKT1 orders them)
PROJECTED = {
    3067: ("ETRS89 / TM35FIN(E,N)", "ETRS_1989_TM35FIN_E_N", ETRS89, tm(0, 27, 0.9996, 500000, 0)),
    25832: ("ETRS89 / UTM zone 32N", "ETRS_1989_UTM_Zone_32N", ETRS89, tm(0, 9, 0.9996, 500000, 0)),
    2154: ("RGF93 v1 / Lambert-93", "RGF_1993_Lambert_93", RGF93, (
        "Lambert_Conformal_Conic_2SP", [("latitude_of_origin", 46.5), ("central_meridian", 3),
                                        ("standard_parallel_1", 49), ("standard_parallel_2", 44),
                                        ("false_easting", 700000), ("false_northing", 6600000)])),
    32633: ("WGS 84 / UTM zone 33N", "WGS_1984_UTM_Zone_33N", WGS84, tm(0, 15, 0.9996, 500000, 0)),
    2056: ("CH1903+ / LV95", None, CH1903P, (
        "Hotine_Oblique_Mercator_Azimuth_Center", [
            ("latitude_of_center", 46.9524055555556), ("longitude_of_center", 7.43958333333333),
            ("azimuth", 90), ("rectified_grid_angle", 90), ("scale_factor", 1),
            ("false_easting", 2600000), ("false_northing", 1200000)])),
    31467: ("DHDN / 3-degree Gauss-Kruger zone 3", "DHDN_3_Degree_Gauss_Zone_3", DHDN,
            tm(0, 9, 1, 3500000, 0)),
    27700: ("OSGB36 / British National Grid", "British_National_Grid", OSGB36,
            tm(49, -2, 0.9996012717, 400000, -100000)),
}


def number(value):
    return repr(float(value)) if isinstance(value, float) else str(value)


def wkt1_text(code, authority=False):
    """The WKT1 of a code as a GDAL-like writer gives it; with authority, its AUTHORITY nodes and a
    TOWGS84 of zeros where the datum is ETRS89's (as such writers add one)."""
    name, _, ((geog, datum, spheroid, a, rf), _), (projection, parameters) = PROJECTED[code]

    def auth(c):
        return f',AUTHORITY["EPSG","{c}"]' if authority else ""
    towgs84 = ",TOWGS84[0,0,0,0,0,0,0]" if authority and datum.startswith("European_Terrestrial") else ""
    body = ",".join(f'PARAMETER["{key}",{number(value)}]' for key, value in parameters)
    base = {3067: (7019, 6258, 4258)}.get(code)
    return (f'PROJCS["{name}",GEOGCS["{geog}",DATUM["{datum}",SPHEROID["{spheroid}",{number(a)},{number(rf)}'
            f'{auth(base[0]) if base else ""}]{towgs84}{auth(base[1]) if base else ""}],'
            f'PRIMEM["Greenwich",0{auth(8901)}],UNIT["degree",0.0174532925199433{auth(9122)}]'
            f'{auth(base[2]) if base else ""}],PROJECTION["{projection}"],{body},UNIT["metre",1{auth(9001)}],'
            f'AXIS["Easting",EAST],AXIS["Northing",NORTH]{auth(code)}]')


def esri_text(code):
    """The .prj ESRI writes for a code (its parameters in ESRI's order and spelling)."""
    _, name, ((_, _, _, a, rf), esri), (projection, parameters) = PROJECTED[code]
    if name is None:
        return None
    geog, datum, spheroid = esri
    values = dict(parameters)
    if projection == "Transverse_Mercator":
        keys = [("False_Easting", "false_easting"), ("False_Northing", "false_northing"),
                ("Central_Meridian", "central_meridian"), ("Scale_Factor", "scale_factor"),
                ("Latitude_Of_Origin", "latitude_of_origin")]
    else:
        projection = "Lambert_Conformal_Conic"
        keys = [("False_Easting", "false_easting"), ("False_Northing", "false_northing"),
                ("Central_Meridian", "central_meridian"), ("Standard_Parallel_1", "standard_parallel_1"),
                ("Standard_Parallel_2", "standard_parallel_2"), ("Latitude_Of_Origin", "latitude_of_origin")]
    body = ",".join(f'PARAMETER["{esri_key}",{float(values[key])!r}]' for esri_key, key in keys)
    return (f'PROJCS["{name}",GEOGCS["{geog}",DATUM["{datum}",SPHEROID["{spheroid}",{float(a)!r},{float(rf)!r}]],'
            f'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["{projection}"],{body},'
            f'UNIT["Meter",1.0]]')


def fresh_forms(text):
    """FRESH_FORMS texts meaning what the text means: each whitespace slot gets 0, 1 or 2 more spaces,
    the digits of the form's number in base 3."""
    if text.startswith("+"):
        slots = [m.start() for m in re.finditer(" ", text)]
    else:  # commas outside quoted texts (a name such as "ETRS89 / TM35FIN(E,N)" holds one)
        slots = [m.end() for m in re.finditer(r'"(?:[^"]|"")*"|,', text) if m.group() == ","]
    forms = []
    for n in range(FRESH_FORMS):
        extra = [0] * len(slots)
        k = 0
        while n:
            n, extra[k] = divmod(n, 3)
            k += 1
        pieces, last = [], 0
        for at, spaces in zip(slots, extra):
            pieces.append(text[last:at] + " " * spaces)
            last = at
        forms.append("".join(pieces) + text[last:])
    assert len(set(forms)) == FRESH_FORMS
    return forms


class Fresh:
    """Hands out the forms of a text in turn."""

    def __init__(self, text):
        from meridra import CRS
        self.forms = fresh_forms(text)
        self.next = 0
        assert CRS(self.forms[-1]).to_wkt() == CRS(text).to_wkt()

    def take(self):
        self.next = (self.next + 1) % len(self.forms)
        return self.forms[self.next]


def batch_us(target, calls):
    from meridra import Transformer
    if isinstance(target, Fresh):
        targets = [target.take() for _ in range(calls)]
    else:
        targets = [target] * calls
    start = time.process_time()
    for t in targets:
        Transformer.from_crs(4326, t, always_xy=True)
    return (time.process_time() - start) * 1e6 / calls


def measure(rounds, calls):
    from meridra import CRS
    cases = {}
    for code in CODES:
        texts = {"wkt2": without_identifiers(CRS.from_epsg(code).to_wkt())}
        if code in PROJECTED:
            texts.update({"wkt1": wkt1_text(code), "esri": esri_text(code)})
        if code == 3067:
            texts["wkt1 as given"] = wkt1_text(code, authority=True)
        for kind, text in texts.items():
            if text is None:
                continue
            # A text is measured against the code it is: one that names no code and whose datum the
            # dataset's CRS of the code is not on is another CRS of the same definition.
            found = CRS(text).to_epsg() or code
            label = f"{code} {kind}" + ("" if found == code else f" is {found}")
            cases[label] = {"code": found, "text": text, "object": CRS(text), "fresh": Fresh(text)}
    text, code = UTM
    cases[f"utm string ({code})"] = {"code": code, "text": text, "object": CRS(text), "fresh": Fresh(text)}
    for targets in cases.values():
        for target in targets.values():
            batch_us(target, 2)
    out = {label: {form: [] for form in FORMS} for label in cases}
    for _ in range(rounds):
        for label, targets in cases.items():
            for form, target in targets.items():
                out[label][form].append(batch_us(target, calls))
    return out


def first_build(form):
    from meridra import Transformer
    target = UTM[0] if form == "text" else UTM[1]
    start = time.perf_counter()
    Transformer.from_crs(4326, target, always_xy=True)
    return (time.perf_counter() - start) * 1000


def run(path, *args, script=__file__):
    """What `script` prints as JSON, run with the module of the build tree at `path`."""
    env = dict(os.environ, PYTHONPATH=os.path.abspath(path))
    out = subprocess.run([sys.executable, os.path.abspath(script), *args], env=env, capture_output=True,
                         text=True, check=True, cwd=tempfile.gettempdir())
    return json.loads(out.stdout)


def runs_of_trees(args, script):
    """The trees of the options (the one before a change and the one after by default), and for each what
    `script --measure` printed in each of its processes, the trees taking turns round by round."""
    trees = dict(t.split("=", 1) for t in (args.tree or ["before=build/base", "after=build/dev"]))
    runs = {tree: [] for tree in trees}
    for _ in range(args.rounds):
        for tree, path in trees.items():
            runs[tree].append(run(path, "--measure", "--inner", str(args.inner), "--calls", str(args.calls),
                                  script=script))
    return trees, runs


def tree_arguments(inner):
    """The options of a benchmark that measures build trees side by side, each in processes of its own."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", action="append", help="LABEL=PATH of a build tree holding the module")
    parser.add_argument("--rounds", type=int, default=5, help="processes of each tree")
    parser.add_argument("--inner", type=int, default=inner, help="rounds within a process")
    parser.add_argument("--calls", type=int, default=20, help="builds of each case per round")
    parser.add_argument("--measure", action="store_true", help=argparse.SUPPRESS)
    return parser


def main():
    parser = tree_arguments(inner=5)
    parser.add_argument("--first", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.measure:
        print(json.dumps(measure(args.inner, args.calls)))
        return
    if args.first:
        print(json.dumps(first_build(args.first)))
        return
    trees = dict(t.split("=", 1) for t in (args.tree or ["before=build/base", "after=build/dev"]))
    runs = {tree: [] for tree in trees}
    firsts = {(tree, form): [] for tree in trees for form in ("code", "text")}
    for _ in range(args.rounds):
        for tree, path in trees.items():
            runs[tree].append(run(path, "--measure", "--inner", str(args.inner), "--calls", str(args.calls)))
            for form in ("code", "text"):
                firsts[(tree, form)].append(run(path, "--first", form))
    labels = list(runs[next(iter(trees))][0])
    for label in labels:
        line = f"{label:22}"
        for tree in trees:
            rounds = {form: [x for r in runs[tree] for x in r[label][form]] for form in FORMS}
            line += f" | {tree}: code {statistics.median(rounds['code']):6.1f} us"
            line += f" fresh {statistics.median(rounds['fresh']):6.1f} us"
            for form in ("text", "object", "fresh"):
                ratio = statistics.median(a / b for a, b in zip(rounds[form], rounds["code"]))
                line += f" {form} {ratio:.2f}x{'' if ratio <= 1.25 else '!'}"
        print(line)
    for tree in trees:
        code, text = (statistics.median(firsts[(tree, form)]) for form in ("code", "text"))
        print(f"{tree}: first build in a process, utm string {text:.1f} ms, EPSG:{UTM[1]} {code:.1f} ms")
    print("(! marks a ratio above the goal of 1.25)")


if __name__ == "__main__":
    main()
