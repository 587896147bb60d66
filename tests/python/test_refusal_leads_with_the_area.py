"""Where no operation of a pair can run, the refusal leads with the records whose area holds the area of the
source or the target CRS, and tells the records for other areas after "for other areas: ". NAD83 / New York
Central (ftUS) + NAVD88 height (ftUS), EPSG:8765, without its geoid grids once led with Mexico's record
(GGM10.txt, a format not read) and named the grid its area needs, g2018u0.bin, 13th."""
import struct

import pytest

from meridra import ProjError, Transformer

# The geoid grids of the dataset's NAVD88 height records whose extents hold New York Central (the
# contiguous United States, and GEOID99's 4th region), in the order the search meets them.
HOLDING = ["geoid09_conus.bin", "g1999u04.bin", "g2018u0.bin", "g2012bu0.bin", "geoid03_conus.bin"]
# Alaska's and the other GEOID99 regions', and Mexico's record.
ELSEWHERE = ["geoid09_ak.bin", "geoid06_ak.bin", "g1999u01.bin", "g2012ba0.bin", "GGM10.txt"]


def refusal(target):
    with pytest.raises(ProjError) as refused:
        Transformer.from_crs(8765, target)
    return str(refused.value)


@pytest.mark.parametrize("target", [4979, 6319])
def test_the_refusal_leads_with_the_grids_the_area_needs(grid_search_path, target):
    text = refusal(target)
    lead, others = text.split(": ", 1)[1].split("; for other areas: ")
    assert lead.startswith("the grids ") and lead.endswith(
        " they need were not found on the grid search path (PROJ_DATA, PROJ_LIB)")
    assert sorted(lead[len("the grids "):].split(" they need")[0].split(", ")) == sorted(HOLDING)
    assert others.startswith("Mexico ITRF2008 to NAVD88 height (1) cannot be used")
    assert all(name in others for name in ELSEWHERE)


# A grid of the area that is there but cannot be read leads as its refusal.
def test_an_unreadable_grid_of_the_area_leads(grid_search_path):
    (grid_search_path / "g2018u0.bin").write_bytes(struct.pack(">4d3i", 24.0, 235.0, 1.0, 1.0, 2, 2, 1))
    text = refusal(4979).split(": ", 1)[1]
    assert text.startswith('NAD83(2011) to NAVD88 height (3) cannot be used: grid file "g2018u0.bin"'), text
    assert text.index("for other areas: ") < text.index("GGM10.txt")


# NAD83 + NAVD88 height (EPSG:5498) is of the contiguous United States and Alaska, an area no one record's
# holds: the records whose areas lie within it lead (GEOID18's g2018u0.bin for the contiguous states, the
# Alaskan grids), Mexico's after them, where it led the refusal.
def test_the_records_within_the_area_lead(grid_search_path):
    with pytest.raises(ProjError) as refused:
        Transformer.from_crs(5498, 4269)
    lead, others = str(refused.value).split(": ", 1)[1].split("; for other areas: ")
    assert "g2018u0.bin" in lead and "geoid09_ak.bin" in lead
    assert "GGM10.txt" not in lead and others.startswith("Mexico ITRF2008 to NAVD88 height (1) cannot be used")
