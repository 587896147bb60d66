"""An engineering CRS keeps the coordinate system its text states: the kind of system, and each axis's name,
abbreviation, direction and unit, in their order and number. It kept only its name and datum, so that a site
grid in feet was == the same grid in metres (and one counted west or south, in the other order, or of three
axes), axis_info was empty, and to_wkt wrote two axes east and north without a unit whatever was stated."""

import re

import pytest

from meridra import CRS, CRSError, ProjError, Transformer

FOOT = 'LENGTHUNIT["foot",0.3048]'
METRE = 'LENGTHUNIT["metre",1]'


def engcrs(*axes, cs="Cartesian", unit=""):
    """An ENGCRS of the axes given as (name, direction, unit text), the unit text possibly empty."""
    parts = [f'AXIS["{name}",{direction}' + (f",{u}" if u else "") + "]" for name, direction, u in axes]
    tail = f",{unit}" if unit else ""
    return (f'ENGCRS["Site grid",EDATUM["Site datum"],CS[{cs},{len(axes)}],' + ",".join(parts) + tail +
            ',ID["SITE",1]]')


BASE = engcrs(("easting (X)", "east", METRE), ("northing (Y)", "north", METRE))

# Each a CRS whose values mean something else than BASE's.
VARIANTS = {
    "in feet": engcrs(("easting (X)", "east", FOOT), ("northing (Y)", "north", FOOT)),
    "feet for the whole system": engcrs(("easting (X)", "east", ""), ("northing (Y)", "north", ""), unit=FOOT),
    "one axis in feet": engcrs(("easting (X)", "east", METRE), ("northing (Y)", "north", FOOT)),
    "counted west": engcrs(("westing (X)", "west", METRE), ("northing (Y)", "north", METRE)),
    "counted south": engcrs(("easting (X)", "east", METRE), ("southing (Y)", "south", METRE)),
    "north first": engcrs(("northing (Y)", "north", METRE), ("easting (X)", "east", METRE)),
    "three axes": engcrs(("easting (X)", "east", METRE), ("northing (Y)", "north", METRE),
                         ("height (Z)", "up", METRE)),
    "an affine system": engcrs(("easting (X)", "east", METRE), ("northing (Y)", "north", METRE), cs="affine"),
    "a ship's axes": engcrs(("x", "forward", METRE), ("y", "starboard", METRE), ("z", "down", METRE)),
    "a local grid of WKT1 in feet":
        'LOCAL_CS["Site grid",LOCAL_DATUM["Site datum",32767],UNIT["foot",0.3048],AXIS["X",EAST],AXIS["Y",NORTH]]',
}


@pytest.mark.parametrize("name", sorted(VARIANTS))
def test_an_engineering_crs_is_not_one_of_other_axes(name):
    other = CRS(VARIANTS[name])
    assert other != CRS(BASE)
    assert CRS(BASE) != other
    assert other == CRS(VARIANTS[name])


def test_the_same_axes_written_otherwise_are_one_crs():
    # The unit stated once for all axes, or by each; the axis order by ORDER; WKT1's LOCAL_CS.
    same = [
        engcrs(("easting (X)", "east", ""), ("northing (Y)", "north", ""), unit=METRE),
        ('ENGCRS["Site grid",EDATUM["Site datum"],CS[Cartesian,2],AXIS["northing (Y)",north,ORDER[2],'
         f'{METRE}],AXIS["easting (X)",east,ORDER[1],{METRE}]]'),
        'LOCAL_CS["Site grid",LOCAL_DATUM["Site datum",32767],UNIT["metre",1],AXIS["X",EAST],AXIS["Y",NORTH]]',
        # A text that states no axes has the model's: x east and y north, in metres.
        'ENGCRS["Site grid",EDATUM["Site datum"]]',
    ]
    for text in same:
        assert CRS(text) == CRS(BASE), text
        assert [(a.direction, a.unit_name) for a in CRS(text).axis_info] == [("east", "metre"), ("north", "metre")]


@pytest.mark.parametrize("text, axes", [
    (BASE, [("easting", "X", "east", "metre", 1.0), ("northing", "Y", "north", "metre", 1.0)]),
    (VARIANTS["in feet"], [("easting", "X", "east", "foot", 0.3048), ("northing", "Y", "north", "foot", 0.3048)]),
    (VARIANTS["north first"], [("northing", "Y", "north", "metre", 1.0), ("easting", "X", "east", "metre", 1.0)]),
    (VARIANTS["a ship's axes"], [("x", "", "forward", "metre", 1.0), ("y", "", "starboard", "metre", 1.0),
                                 ("z", "", "down", "metre", 1.0)]),
    (VARIANTS["a local grid of WKT1 in feet"],
     [("X", "", "east", "foot", 0.3048), ("Y", "", "north", "foot", 0.3048)]),
])
def test_axis_info_lists_the_stated_axes(text, axes):
    info = CRS(text).axis_info
    assert [(a.name, a.abbrev, a.direction, a.unit_name, a.unit_conversion_factor) for a in info] == axes


@pytest.mark.parametrize("name", sorted(VARIANTS) + ["base"])
def test_wkt2_writes_the_stated_axes_back(name):
    crs = CRS(VARIANTS.get(name, BASE))
    for version in ("WKT2_2019", "WKT2_2015"):
        text = crs.to_wkt(version)
        back = CRS(text)
        assert back == crs and crs == back, text
        assert [(a.name, a.abbrev, a.direction, a.unit_name) for a in back.axis_info] == [
            (a.name, a.abbrev, a.direction, a.unit_name) for a in crs.axis_info]
    assert 'LENGTHUNIT["foot",0.3048]' in CRS(VARIANTS["in feet"]).to_wkt()


# WKT1's LOCAL_CS has one unit for all its axes, and the directions north, south, east, west, up, down and
# OTHER: what it cannot state is refused, naming it, rather than written as something else.
@pytest.mark.parametrize("name", ["base", "in feet", "feet for the whole system", "counted west", "counted south",
                                  "north first", "three axes", "a local grid of WKT1 in feet"])
def test_wkt1_writes_a_local_cs(name):
    crs = CRS(VARIANTS.get(name, BASE))
    text = crs.to_wkt("WKT1_GDAL")
    assert text.startswith('LOCAL_CS["Site grid"')
    assert CRS(text) == crs


@pytest.mark.parametrize("name, refusal", [
    ("one axis in feet", 'axes in two units \\("metre" and "foot"\\)'),
    ("an affine system", "the affine coordinate system"),
    ("a ship's axes", "an axis counted forward"),
])
def test_wkt1_refuses_what_a_local_cs_cannot_state(name, refusal):
    with pytest.raises(CRSError, match="WKT1 cannot state " + refusal + ' of the engineering CRS "Site grid"'):
        CRS(VARIANTS[name]).to_wkt("WKT1_GDAL")


@pytest.mark.parametrize("text, message", [
    (engcrs(("x", "sideways", METRE), ("y", "north", METRE)),
     'the engineering CRS "Site grid" states the axis "x" in the direction "sideways", which WKT does not name'),
    (engcrs(("x", "north", METRE), ("y", "north", METRE)).replace('north,LENGTH', 'north,MERIDIAN[90,'
                                                                  'ANGLEUNIT["degree",0.0174532925199433]],LENGTH', 1),
     'the engineering CRS "Site grid" ties the direction of its axis "x" to a meridian or a bearing'),
    (engcrs(("x", "east", METRE), ("y", "north", METRE)).replace("CS[Cartesian,2]", "CS[Cartesian,3]"),
     'the engineering CRS "Site grid" states a coordinate system of 3 axes and 2 AXIS'),
])
def test_axes_the_model_cannot_keep_are_refused(text, message):
    with pytest.raises(CRSError, match=message.replace("(", r"\(").replace(")", r"\)")):
        CRS(text)


# Between two grids of one site datum a point keeps its place: each value is taken from the axis along the
# same line, turned round where it counts the other way and in the other's unit. A transformer from a site
# grid to itself, or to the grid in feet, found no operation at all.
US_FOOT = 'LENGTHUNIT["US survey foot",0.304800609601219]'
SHIP = engcrs(("x", "forward", METRE), ("y", "starboard", METRE), ("z", "down", METRE))
SHIP_TURNED = engcrs(("port", "port", FOOT), ("aft", "aft", METRE), ("up", "up", METRE))


@pytest.mark.parametrize("source, target, point, expected", [
    (BASE, BASE, (10.0, 20.0), (10.0, 20.0)),
    (BASE, VARIANTS["in feet"], (10.0, 20.0), (10.0 / 0.3048, 20.0 / 0.3048)),
    (BASE, VARIANTS["feet for the whole system"], (10.0, 20.0), (10.0 / 0.3048, 20.0 / 0.3048)),
    (BASE, VARIANTS["a local grid of WKT1 in feet"], (10.0, 20.0), (10.0 / 0.3048, 20.0 / 0.3048)),
    (BASE, engcrs(("easting (X)", "east", US_FOOT), ("northing (Y)", "north", US_FOOT)), (1200.0, 3937.0),
     (3937.0, 3937.0 * 3937.0 / 1200.0)),
    (BASE, VARIANTS["one axis in feet"], (10.0, 20.0), (10.0, 20.0 / 0.3048)),
    (BASE, VARIANTS["counted west"], (10.0, 20.0), (-10.0, 20.0)),
    (BASE, VARIANTS["counted south"], (10.0, 20.0), (10.0, -20.0)),
    (BASE, VARIANTS["north first"], (10.0, 20.0), (20.0, 10.0)),
    (VARIANTS["north first"], VARIANTS["counted west"], (20.0, 10.0), (-10.0, 20.0)),
    (VARIANTS["a local grid of WKT1 in feet"], VARIANTS["a local grid of WKT1 in feet"], (10.0, 20.0),
     (10.0, 20.0)),
    (VARIANTS["three axes"], VARIANTS["three axes"], (1.0, 2.0, 3.0), (1.0, 2.0, 3.0)),
    (SHIP, SHIP_TURNED, (1.0, 2.0, 3.0), (-2.0 / 0.3048, -1.0, -3.0)),
], ids=[
    "itself", "in feet", "feet for the whole system", "a local grid in feet", "in US survey feet", "one axis in feet",
    "counted west", "counted south", "north first", "north first to counted west", "a local grid to itself",
    "three axes to itself", "a ship's axes turned round"])
def test_grids_of_one_site_datum_convert_by_their_axes(source, target, point, expected):
    for always_xy in (False, True):
        # A site grid's values come in the order its axes are listed, whatever always_xy says.
        forward = Transformer.from_crs(CRS(source), CRS(target), always_xy=always_xy)
        assert forward.transform(*point) == pytest.approx(expected, rel=1e-15, abs=1e-12)
        assert forward.transform(*expected, direction="INVERSE") == pytest.approx(point, rel=1e-15, abs=1e-12)
        back = Transformer.from_crs(CRS(target), CRS(source), always_xy=always_xy)
        assert back.transform(*expected) == pytest.approx(point, rel=1e-15, abs=1e-12)


ANOTHER_SITE = BASE.replace('EDATUM["Site datum"]', 'EDATUM["Another site datum"]')


@pytest.mark.parametrize("source, target, why", [
    (BASE, ANOTHER_SITE, 'the engineering CRSs are on two datums ("Site datum" and "Another site datum"), and no '
                         'operation joins one engineering datum to another'),
    (BASE, 4326, 'the engineering CRS "Site grid" is joined to no CRS of another kind'),
    (32632, VARIANTS["in feet"], 'the engineering CRS "Site grid" is joined to no CRS of another kind'),
    (BASE, VARIANTS["three axes"], "the axes of the engineering CRSs do not correspond: the source has 2 axes, "
                                   "the target 3"),
    (BASE, VARIANTS["an affine system"], 'the axes of the engineering CRSs do not correspond: the source has a '
                                         'coordinate system of the kind "Cartesian", the target one of the kind '
                                         '"affine"'),
    (VARIANTS["three axes"], SHIP, 'the axes of the engineering CRSs do not correspond: no axis of the source '
                                   'lies along the target\'s axis "x" (forward)'),
], ids=["two datums", "to a geographic CRS", "from a projected CRS", "two and three axes", "an affine system",
        "no axis along another"])
def test_grids_no_operation_joins_are_refused_saying_why(source, target, why):
    with pytest.raises(ProjError, match="^no coordinate operation from .+ to .+: " + re.escape(why) + "$"):
        Transformer.from_crs(CRS(source), CRS(target))
