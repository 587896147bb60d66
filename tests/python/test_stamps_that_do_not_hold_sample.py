"""The dataset's CRSs of every geodetic kind, a fixed sample of each, through the module's own routes: a text
with its EPSG identifiers kept and its figure, prime meridian or semi-major axis changed is the same text
without identifiers for to_epsg, `==`, repr, area_of_use and Transformer.from_crs from and to WGS 84 (within a
millimetre); and a compound CRS whose horizontal datum is changed to another datum of the same figure and
prime meridian, with or without identifiers, is not the compound's code by any route and is transformed as
the same text under a name no CRS has (the two refusing alike where a height needs a geoid grid). (The C++ sweep of the database holds every code to the same through the functions these
routes call.)"""
import math
import re

import pytest

from meridra import CRS, CRSError, ProjError, Transformer

PER_KIND = 200
CODES = range(2000, 33000)
ID = re.compile(r',\s*(ID\["EPSG",\d+\]|AUTHORITY\["EPSG","\d+"\])')
ELLIPSOID = re.compile(r'ELLIPSOID\["[^"]*",([^,\]]+),([^,\]]+)')
PRIMEM = re.compile(r'PRIMEM\["[^"]*",([^,\]]+)')
# A datum (not an ensemble) with its figure and EPSG identifier, as the module writes it.
DATUM = re.compile(r'DATUM\["([^"]*)",\s*ELLIPSOID\["[^"]*",([^,\]]+),([^,\]]+),\s*LENGTHUNIT\[[^\]]*\]\],'
                   r'(?:\s*ANCHOR\["[^"]*"\],)?\s*ID\["EPSG",(\d+)\]\]')


def kind_of(crs):
    if crs.is_compound:
        return "compound"
    if crs.is_projected:
        return "projected"
    if crs.is_geocentric:
        return "geocentric"
    if crs.is_geographic:
        return "geographic 3D" if len(crs.axis_info) == 3 else "geographic 2D"
    return None


def dataset_by_kind():
    out = {}
    for code in CODES:
        try:
            crs = CRS.from_epsg(code)
        except CRSError:
            continue
        if crs.area_of_use is None or "deprecated" in (crs.name or ""):
            continue
        kind = kind_of(crs)
        if kind is not None:
            out.setdefault(kind, []).append((code, crs))
    return out


BY_KIND = dataset_by_kind()


def sample(kind):
    """PER_KIND of the kind's codes, spread evenly over them."""
    found = BY_KIND.get(kind, [])
    if len(found) <= PER_KIND:
        return found
    return [found[i * len(found) // PER_KIND] for i in range(PER_KIND)]


def middle(crs):
    west, south, east, north = crs.area_of_use
    if east < west:
        east += 360
    lon = (west + east) / 2
    return (lon - 360 if lon > 180 else lon), (south + north) / 2


def without_identifiers(wkt):
    return ID.sub("", wkt)


def millimetres(crs):
    """A millimetre in the units of each of the CRS's axes, in the order always_xy gives them."""
    out = []
    for axis in crs.axis_info:
        linear = axis.unit_name not in ("degree", "grad", "radian", "arc-second", "arc-minute") and \
            "degree" not in axis.unit_name
        out.append(1e-3 / axis.unit_conversion_factor if linear else 1e-3 / 6378137 / axis.unit_conversion_factor)
    if len(out) >= 2 and crs.axis_info[0].direction in ("north", "south"):
        out[0], out[1] = out[1], out[0]
    return out + [1e-3] * (3 - len(out))


def point_or_refusal(make):
    try:
        return make()
    except ProjError as e:
        return type(e).__name__


def assert_same_points(got, want, tolerances, what):
    if isinstance(want, str) or isinstance(got, str):
        assert type(got) is type(want), what
        return
    assert all(math.isfinite(w) == math.isfinite(g) for g, w in zip(got, want)), what
    assert all(abs(g - w) <= t for g, w, t in zip(got, want, tolerances) if math.isfinite(w)), (what, got, want)


def assert_transformed_alike(text, twin, wgs84, lon, lat):
    """From WGS 84 into both and back, and from both (at the twin's point) to WGS 84."""
    into_text = point_or_refusal(lambda: Transformer.from_crs(wgs84, text, always_xy=True))
    into_twin = point_or_refusal(lambda: Transformer.from_crs(wgs84, twin, always_xy=True))
    assert type(into_text) is type(into_twin)
    if isinstance(into_twin, str):
        return
    at = point_or_refusal(lambda: into_twin.transform(lon, lat, 0.0, errcheck=True))
    assert_same_points(point_or_refusal(lambda: into_text.transform(lon, lat, 0.0, errcheck=True)), at,
                       millimetres(twin), "from WGS 84")
    if isinstance(at, str):
        return
    wgs84_mm = millimetres(wgs84)
    back = into_twin.transform(*at, direction="INVERSE")
    assert_same_points(into_text.transform(*at, direction="INVERSE"), back, wgs84_mm, "back to WGS 84")
    from_text = Transformer.from_crs(text, wgs84, always_xy=True)
    from_twin = Transformer.from_crs(twin, wgs84, always_xy=True)
    assert_same_points(from_text.transform(*at), from_twin.transform(*at), wgs84_mm, "to WGS 84")


def changed(wkt, change):
    if change == "another figure":
        def figure(m):
            bessel = abs(float(m[1]) - 6378388) < 1
            return 'ELLIPSOID["Bessel 1841",6377397.155,299.1528128' if bessel else \
                'ELLIPSOID["International 1924",6378388,297'
        return ELLIPSOID.sub(figure, wkt, count=1)
    if change == "a + 0.5 m":
        return ELLIPSOID.sub(lambda m: f'ELLIPSOID["Half a metre larger",{float(m[1]) + 0.5!r},{m[2]}', wkt, count=1)
    return PRIMEM.sub(lambda m: f'PRIMEM["Half a degree east",{float(m[1]) + 0.5!r}', wkt, count=1)


GEODETIC_KINDS = ("geographic 2D", "geographic 3D", "geocentric", "projected")


@pytest.mark.parametrize("change", ["another figure", "meridian 0.5 E", "a + 0.5 m"])
@pytest.mark.parametrize("kind", GEODETIC_KINDS)
def test_a_changed_text_with_its_stamps_is_its_twin_without_them_by_every_route(kind, change):
    wgs84 = CRS.from_epsg(4326 if kind in ("geographic 2D", "projected") else 4979)
    swept = sample(kind)
    assert len(swept) >= min(PER_KIND, 40)
    for code, crs in swept:
        text = changed(crs.to_wkt(), change)
        assert f'ID["EPSG",{code}]' in text and text != crs.to_wkt(), code
        stamped, twin = CRS(text), CRS(without_identifiers(text))
        what = (code, change)
        assert (stamped.to_epsg(), stamped.to_epsg(0)) == (twin.to_epsg(), twin.to_epsg(0)), what
        assert stamped == twin and stamped != crs, what
        assert repr(stamped) == repr(twin) and f"EPSG:{code}" not in repr(stamped), what
        assert stamped.area_of_use == twin.area_of_use, what
        assert_transformed_alike(stamped, twin, wgs84, *middle(crs))


def figure(wkt, datum):
    """The figure and prime meridian of the datum matched in the text."""
    return datum[2], datum[3], PRIMEM.search(wkt)[1]


def datums_by_figure():
    """The datums (not ensembles) of the dataset's geographic 2D CRSs by their figure and prime meridian:
    name, identifier and the first geographic CRS on each."""
    out = {}
    for code, crs in BY_KIND["geographic 2D"]:
        wkt = crs.to_wkt()
        m = DATUM.search(wkt)
        if m is not None:
            out.setdefault(figure(wkt, m), {}).setdefault(m[4], (m[1], code))
    return out


def compounds_on_other_datums():
    """Sampled compound CRSs with a datum of their horizontal part's figure and prime meridian that places the
    middle of the compound's area more than a metre from where the part's own datum does: the compound's WKT
    on it."""
    by_figure = datums_by_figure()
    wgs84 = CRS.from_epsg(4326)
    out = []
    for turn, (code, crs) in enumerate(sample("compound")):
        wkt = crs.to_wkt()
        m = DATUM.search(wkt)
        if m is None or m[4] not in by_figure.get(figure(wkt, m), {}):
            continue
        same_figure = by_figure[figure(wkt, m)]
        lon, lat = middle(crs)
        on_own = Transformer.from_crs(wgs84, CRS.from_epsg(same_figure[m[4]][1]), always_xy=True)
        own_point = on_own.transform(lon, lat)
        others = sorted(same_figure.items())
        for i in range(len(others)):
            datum, (name, geographic) = others[(turn + i) % len(others)]
            there = Transformer.from_crs(wgs84, CRS.from_epsg(geographic), always_xy=True).transform(lon, lat)
            if datum != m[4] and math.dist(there, own_point) > 1e-5:
                swapped = wkt[:m.start(1)] + name + wkt[m.end(1):m.start(4)] + datum + wkt[m.end(4):]
                out.append((code, datum, swapped))
                break
    return out


def renamed(wkt):
    return re.sub(r'^COMPOUNDCRS\["[^"]*"', 'COMPOUNDCRS["A compound CRS of no code"', wkt)


def test_a_compound_on_another_horizontal_datum_is_not_its_code_by_any_route():
    swept = compounds_on_other_datums()
    assert len(swept) >= 30
    # WGS 84 3D takes the heights through a geoid model, which no grid here gives; WGS 84 2D takes the
    # horizontal part alone.
    wgs84s = (CRS.from_epsg(4979), CRS.from_epsg(4326))
    for code, datum, wkt in swept:
        twin = CRS(renamed(without_identifiers(wkt)))
        for text in (wkt, without_identifiers(wkt)):
            crs = CRS(text)
            what = (code, datum, 'ID["EPSG"' in text)
            assert code not in (crs.to_epsg(), crs.to_epsg(0)), what
            assert crs != CRS.from_epsg(code) and f"EPSG:{code}" not in repr(crs), what
            assert crs.area_of_use == twin.area_of_use, what
            for wgs84 in wgs84s:
                assert_transformed_alike(crs, twin, wgs84, *middle(CRS.from_epsg(code)))
