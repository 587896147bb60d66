"""Grid files that cannot be used as they are written are refused with an error that names the file and says
why, as every damaged grid is: NTv2 files whose PARENT links make no hierarchy (once read, their finest
subgrid's points took a coarser one's shift), and a GeoTIFF of horizontal offsets in metres (once refused
with only "operation not supported")."""
import pytest

from meridra import ProjError, Transformer
from test_grid_edges import SECOND, geotiff, ntv2, ntv2_subgrid


def subgrid(name, parent, south, north, west, east, step, shift):
    return ntv2_subgrid(name, parent, south, north, west, east, step, lambda lat, lon: (shift, 0.0))


G1 = ("G1", 40, 50, 0, 10, 1, 1.0)
C1 = ("C1", 44, 48, 2, 6, 0.5, 2.0)
C2 = ("C2", 45, 47, 3, 5, 0.25, 3.0)


def file_of(*links):
    """The three subgrids G1 > C1 > C2, each with the PARENT given."""
    return ntv2(*[subgrid(name, parent, *rest) for (name, *rest), parent in zip((G1, C1, C2), links)])


@pytest.mark.parametrize("links, why", [
    (("C1", "G1", "C1"), 'the PARENT links of its subgrids run in a loop: "G1" -> "C1" -> "G1"'),
    (("NONE", "C2", "C1"), 'the PARENT links of its subgrids run in a loop: "C1" -> "C2" -> "C1"'),
    (("NONE", "C1", "C1"), 'its subgrid "C1" names itself as its parent (PARENT)'),
    (("NONE", "G1", "C3"), 'its subgrid "C2" names the parent "C3" (PARENT), which is none of its 3 subgrids'),
    (("G2", "G1", "C1"), 'its subgrid "G1" names the parent "G2" (PARENT), which is none of its 3 subgrids'),
])
def test_an_ntv2_file_whose_parent_links_make_no_hierarchy_is_refused(grid_search_path, links, why):
    (grid_search_path / "links.gsb").write_bytes(file_of(*links))
    with pytest.raises(ProjError) as refused:
        Transformer.from_pipeline("+proj=hgridshift +grids=links.gsb")
    assert str(refused.value) == f'grid file "links.gsb" is not an NTv2 grid: {why}'


# The same subgrids linked as they should be: each point takes its finest subgrid's shift.
@pytest.mark.parametrize("links", [("NONE", "G1", "C1"), ("none", "G1", "C1")])
def test_the_same_file_linked_well_is_read(grid_search_path, links):
    (grid_search_path / "links.gsb").write_bytes(file_of(*links))
    t = Transformer.from_pipeline("+proj=hgridshift +grids=links.gsb")
    for lat, shift in ((41.5, 1.0), (44.5, 2.0), (46.0, 3.0)):
        assert t.transform(4.0, lat)[1] == pytest.approx(lat + shift * SECOND, abs=1e-9)


def offsets_tiff(unit):
    metadata = ('<GDALMetadata><Item name="TYPE">HORIZONTAL_OFFSET</Item>'
                '<Item name="DESCRIPTION" sample="0" role="description">latitude_offset</Item>'
                f'<Item name="UNITTYPE" sample="0" role="unittype">{unit}</Item>'
                '<Item name="DESCRIPTION" sample="1" role="description">longitude_offset</Item>'
                f'<Item name="UNITTYPE" sample="1" role="unittype">{unit}</Item></GDALMetadata>')
    return geotiff(dict(north=50.0, west=0.0, step=1.0, rows=11, cols=11, bands=2, metadata=metadata,
                        value=lambda r, c: (1.0, 2.0)))


# A GeoTIFF of horizontal offsets in metres moves a point by an angle that depends on where it is, which a
# horizontal grid shift cannot apply: refused naming the file and why, by both grid shift methods. The same
# file in arc-seconds shifts by its values.
@pytest.mark.parametrize("method", ["hgridshift", "gridshift"])
def test_a_geotiff_of_offsets_in_metres_is_refused_naming_it(grid_search_path, method):
    (grid_search_path / "metres.tif").write_bytes(offsets_tiff("metre"))
    with pytest.raises(ProjError) as refused:
        Transformer.from_pipeline(f"+proj={method} +grids=metres.tif")
    assert str(refused.value) == (
        'grid file "metres.tif" states its latitude and longitude offsets in metres, where a horizontal shift reads '
        "them in arc-seconds, degrees or radians")
    (grid_search_path / "seconds.tif").write_bytes(offsets_tiff("arc-second"))
    t = Transformer.from_pipeline(f"+proj={method} +grids=seconds.tif")
    assert t.transform(4.5, 45.5) == pytest.approx((4.5 + 2 * SECOND, 45.5 + 1 * SECOND), abs=1e-9)
