"""A grid file that is on the search path but cannot be read (a download cut short, a web page saved under
the grid's name, a grid in a format that is not read, or not read as the operation reads it) holds back the operations that need it exactly as a
missing file does: a compound CRS whose heights the dataset joins by a geoid model is refused, naming the
file and why, as its vertical CRS alone is, where it once handed back the ellipsoidal height as its
gravity-related one; and the grids said not to be found are only those that are not there."""
import os
import re
import struct

import pytest

from meridra import CRS, ProjError, Transformer
from test_grid_shifts import ntv2

NOT_FOUND = re.compile(r"(?:: |; )the grids? (.*?) (?:it needs was|they need were) not found on the grid search path")
# A grid published in a format that is not read is named with that reason, not as one not found.
UNREAD_FORMAT = re.compile(r'its grid file "([^"]*)" is published in a format that is not read')


def needed_grids(code):
    """The grid files whose absence the build from WGS 84 3D to `code` names, with none on the search path."""
    with pytest.raises(ProjError) as exc:
        Transformer.from_crs(4979, code)
    message = str(exc.value)
    found = NOT_FOUND.search(message)
    names = (found.group(1).split(", ") if found else []) + UNREAD_FORMAT.findall(message)
    assert names, message
    return names


def gtx_header(rows=10, cols=14):
    return struct.pack(">4d2i", 50.0, 2.0, 0.5, 0.5, rows, cols)


def half_downloaded():
    """A GTX header of 10 x 14 nodes followed by half of its values."""
    return gtx_header() + struct.pack(">70f", *([42.0] * 70))


def web_page():
    return b"<!DOCTYPE html><html><head><title>404 Not Found</title></head><body>Not Found</body></html>\n"


def gravsoft_binary():
    """A binary Gravsoft grid: a Fortran record of the limits and spacings, then one record a row."""
    limits = struct.pack("<6d", 57.0, 72.0, 4.0, 32.0, 0.5, 1.0)
    out = struct.pack("<i", len(limits)) + limits + struct.pack("<i", len(limits))
    row = struct.pack("<29f", *([40.0] * 29))
    for _ in range(31):
        out += struct.pack("<i", len(row)) + row + struct.pack("<i", len(row))
    return out


def horizontal_offsets():
    """A whole NTv2 file over the Netherlands: a grid, but of horizontal offsets, where heights are read."""
    return ntv2(1.0, 1.0, south=50, north=55, west=2, east=8)


BROKEN = {"half downloaded": half_downloaded, "web page": web_page, "Gravsoft binary": gravsoft_binary,
          "NTv2 offsets": horizontal_offsets}


def assert_refused_naming(source, target, names):
    with pytest.raises(ProjError) as exc:
        Transformer.from_crs(source, target)
    message = str(exc.value)
    for name in names:
        assert f'cannot be used: grid file "{name}" ' in message, message
    listed = NOT_FOUND.search(message)
    assert listed is None or not set(listed.group(1).split(", ")) & set(names), message
    return message


# The compound CRSs of the report with their vertical CRSs: Dutch heights and depths on nlgeo2018.gtx,
# Norwegian ones on Gravsoft grids, Slovakia's Baltic heights, Danish heights and depths on GeoTIFF grids.
COMPOUNDS = [(7415, 5709), (9286, 5709), (9290, 9288), (9883, 9672), (5942, 5941), (11312, 8357),
             (10555, 10549), (10488, 10485)]


@pytest.mark.parametrize("kind", sorted(BROKEN))
@pytest.mark.parametrize("compound, vertical", COMPOUNDS)
def test_a_compound_crs_is_refused_as_its_vertical_crs_is(grid_search_path, compound, vertical, kind):
    names = needed_grids(compound)
    for name in names:
        (grid_search_path / name).write_bytes(BROKEN[kind]())
    for source in (4937, 4979):
        for target in (compound, vertical):
            message = assert_refused_naming(source, target, names)
            assert message.startswith(f"no coordinate operation from {CRS(source).name} to {CRS(target).name}: ")


# The same grid, whole, is read: the height is the ellipsoidal height less the geoid's 42 m (the
# refusal above is the file's, not the operation's).
def test_the_whole_grid_is_read(grid_search_path):
    (grid_search_path / "nlgeo2018.gtx").write_bytes(gtx_header() + struct.pack(">140f", *([42.0] * 140)))
    for target in (9286, 5709):
        t = Transformer.from_crs(4937, target, always_xy=True)
        assert t.transform(5.0, 52.0, 45.0, errcheck=True)[2] == pytest.approx(3.0, abs=1e-6)
    assert Transformer.from_crs(4937, 9290, always_xy=True).transform(5.0, 52.0, 45.0)[2] == pytest.approx(-3.0)


# Every compound CRS of the dataset whose heights EPSG joins by a geoid model (a Geographic3D to
# GravityRelatedHeight or Depth grid record to its vertical CRS or to itself, not deprecated): with its
# grids missing the build names them; with each of them there but cut short it is refused naming each one,
# and none is said to be missing. (Two name their grids by a web address, which no file can be named.)
MODEL_COMPOUNDS = [
    3901, 3902, 3903, 5318, 5498, 5499, 5500, 5598, 5698, 5699, 5707, 5708, 5942, 5945, 5946, 5947, 5948,
    5949, 5950, 5951, 5952, 5953, 5954, 5955, 5956, 5957, 5958, 5959, 5960, 5961, 5962, 5963, 5964, 5965,
    5966, 5967, 5968, 5969, 5970, 5971, 5972, 5973, 5974, 5975, 5976, 6144, 6145, 6146, 6147, 6148, 6149,
    6150, 6151, 6152, 6153, 6154, 6155, 6156, 6157, 6158, 6159, 6160, 6161, 6162, 6163, 6164, 6165, 6166,
    6167, 6168, 6169, 6170, 6171, 6172, 6173, 6174, 6175, 6176, 6190, 6349, 6649, 6650, 6651, 6652, 6653,
    6654, 6655, 6656, 6657, 6658, 6659, 6660, 6661, 6662, 6663, 6664, 6665, 6697, 6893, 7400, 7405, 7415,
    7421, 7422, 7956, 8349, 8350, 8360, 8370, 8801, 8802, 8803, 8804, 8805, 8806, 8807, 8808, 8809, 8810,
    8811, 8812, 8813, 8814, 8815, 9286, 9289, 9290, 9306, 9368, 9374, 9388, 9424, 9425, 9426, 9427, 9428,
    9429, 9430, 9449, 9450, 9452, 9457, 9462, 9463, 9464, 9500, 9501, 9502, 9503, 9504, 9505, 9506, 9507,
    9508, 9509, 9510, 9511, 9512, 9513, 9514, 9515, 9516, 9517, 9518, 9519, 9520, 9521, 9522, 9523, 9524,
    9525, 9526, 9527, 9528, 9529, 9530, 9531, 9532, 9533, 9534, 9535, 9536, 9537, 9538, 9539, 9540, 9541,
    9542, 9543, 9544, 9656, 9657, 9705, 9707, 9711, 9714, 9715, 9723, 9725, 9742, 9762, 9767, 9785, 9870,
    9881, 9883, 9907, 9920, 9922, 9924, 9932, 9933, 9934, 9935, 9944, 9948, 9949, 9950, 9951, 9952, 9953,
    9968, 9973, 9978, 10156, 10157, 10162, 10163, 10164, 10165, 10166, 10167, 10168, 10169, 10170, 10171,
    10172, 10173, 10174, 10184, 10189, 10195, 10200, 10208, 10213, 10218, 10223, 10228, 10236, 10241,
    10245, 10246, 10276, 10281, 10293, 10318, 10355, 10356, 10357, 10365, 10472, 10486, 10487, 10488,
    10497, 10498, 10499, 10500, 10507, 10545, 10553, 10554, 10555, 10556, 10627, 10633, 10651, 10652,
    10659, 10660, 10679, 10691, 10692, 10764, 10765, 10774, 10826, 10839, 10852, 10864, 10865, 10920,
    10997, 11000, 11006, 11120, 11158, 11169, 11170, 11171, 11172, 11173, 11174, 11175, 11176, 11177,
    11178, 11179, 11180, 11181, 11274, 11311, 11312, 11314, 11318, 11319, 11320, 11321, 11322, 11323,
    11324, 11325, 11326, 11327, 11328, 11329, 11330, 11333, 11336, 11383, 11385, 11399, 11400, 11403,
    11404, 11405, 11406, 11407, 11408, 11409, 11410, 11411, 11412, 11413, 11414, 11415, 11416, 11417,
    11418, 11419, 11420, 11421, 11422, 11423, 11424, 11425, 11426, 11427, 11428, 11429, 11430, 11434,
    11435, 11436, 11437, 11442, 11443, 11444, 11445, 11447, 11452, 11453, 11460, 11465, 11470, 20001,
    20003, 20037, 20038, 20043,
]


def test_every_compound_crs_with_a_model_refuses_a_grid_that_cannot_be_read(tmp_path, monkeypatch):
    failures = []
    for code in MODEL_COMPOUNDS:
        folder = tmp_path / str(code)
        folder.mkdir()
        monkeypatch.setenv("PROJ_DATA", str(folder))
        monkeypatch.delenv("PROJ_LIB", raising=False)
        monkeypatch.delenv("PROJ_USER_WRITABLE_DIRECTORY", raising=False)
        names = needed_grids(code)
        if any("/" in name for name in names):
            continue
        for name in names:
            (folder / name).write_bytes(half_downloaded())
        try:
            assert_refused_naming(4979, code, names)
        except BaseException as e:  # noqa: B036 -- pytest's failure is an exception of its own
            failures.append((code, str(e)[:300]))
    assert failures == []
