"""Temporal CRSs keep what places a time value: the kind of their coordinate system (a date and time, a count
or a measure), the direction of their axis (future or past) and the size of their unit in seconds. to_wkt
writes them as read and == compares them; once every TIMECRS was written as a date and time counted into
the future in units of one second ("hour",3600 came out as "hour",1), and read back ==. The standard writes a
time origin as a bare date and time (TIMEORIGIN[1980-01-06]), which is read as the same date quoted is."""
import re

import pytest

from meridra import CRS, CRSError

HOUR = 60 * 60
DAY = 24 * HOUR
MILLISECOND = 1 / 1000


def time_crs(cs="TemporalCount", direction="future", unit=f'TIMEUNIT["hour",{HOUR}]', origin='"1979-12-29"'):
    return (f'TIMECRS["Calendar hours from 1979-12-29",TDATUM["29 December 1979",TIMEORIGIN[{origin}]],'
            f'CS[{cs},1],AXIS["time (T)",{direction}{"," + unit if unit else ""}]]')


# Texts as the standard and programs write them, with the CS type, direction and unit each should write back.
TEXTS = [
    ('TIMECRS["GPS milliseconds",TDATUM["GPS time origin",TIMEORIGIN[1980-01-06T00:00:00.0Z]],'
     'CS[TemporalMeasure,1],AXIS["(T)",future,TIMEUNIT["millisecond (ms)",0.001]]]',
     "TemporalMeasure", "future", f'TIMEUNIT["millisecond (ms)",{MILLISECOND}]', "1980-01-06T00:00:00.0Z"),
    ('TIMECRS["Calendar hours from 1979-12-29",TDATUM["29 December 1979",TIMEORIGIN[1979-12-29T00Z]],'
     'CS[TemporalCount,1],AXIS["Time",future,TIMEUNIT["hour"]]]',
     "TemporalCount", "future", 'TIMEUNIT["hour"]', "1979-12-29T00Z"),
    ('TIMECRS["Days before",TDATUM["Epoch",TIMEORIGIN[2014-193]],CS[TemporalMeasure,1],'
     f'AXIS["time (T)",past,TIMEUNIT["day",{DAY}]]]',
     "TemporalMeasure", "past", f'TIMEUNIT["day",{DAY}]', "2014-193"),
    ('TIMECRS["DateTime",TDATUM["Gregorian Calendar",TIMEORIGIN[2012-01-13T09:45+01:00]],CS[TemporalDateTime,1],'
     'AXIS["Time (T)",future]]',
     "TemporalDateTime", "future", 'TIMEUNIT["year"]', "2012-01-13T09:45+01:00"),
    # WKT2:2015's one temporal CS type, with its unit beside the axis: a measure in that unit.
    ('TIMECRS["GPS Time",TDATUM["Time origin",TIMEORIGIN["1980-01-01T00:00:00.0Z"]],CS[temporal,1],'
     f'AXIS["time",future],TIMEUNIT["day",{DAY}]]',
     "TemporalMeasure", "future", f'TIMEUNIT["day",{DAY}]', "1980-01-01T00:00:00.0Z"),
]


@pytest.mark.parametrize("text, cs, direction, unit, origin", TEXTS)
def test_a_time_crs_is_written_as_read(text, cs, direction, unit, origin):
    crs = CRS(text)
    written = crs.to_wkt()
    flat = re.sub(r"\s+", "", written)
    assert f"CS[{cs},1]" in flat
    assert f'AXIS["time(T)",{direction}]' in flat
    assert unit.replace(" ", "") in flat
    assert f'TIMEORIGIN["{origin}"]' in flat
    assert CRS(written) == crs
    assert CRS(written).to_wkt() == written


# What each text changes moves its values: another unit size, direction or kind of value is another CRS.
@pytest.mark.parametrize("other", [
    time_crs(unit='TIMEUNIT["hour",1]'),
    time_crs(unit=f'TIMEUNIT["minute",{60}]'),
    time_crs(direction="past"),
    time_crs(cs="TemporalMeasure"),
    time_crs(cs="TemporalDateTime"),
    time_crs(origin='"1979-12-30"'),
    time_crs(origin="1979-12-30"),
])
def test_what_places_a_time_value_tells_time_crss_apart(other):
    crs = CRS(time_crs())
    assert crs != CRS(other)
    assert CRS(crs.to_wkt()) != CRS(CRS(other).to_wkt())


@pytest.mark.parametrize("same", [
    time_crs(),
    time_crs(unit=f'TIMEUNIT["h",{HOUR}]'),
    time_crs(unit=f'TIMEUNIT["hour",{HOUR}.0]'),
    time_crs(origin="1979-12-29"),
])
def test_the_same_time_crs_written_otherwise_is_equal(same):
    assert CRS(same) == CRS(time_crs())


# A bare date is read as the date quoted is; one that is no date is refused as any other wrong value is.
def test_a_bare_time_origin_reads_as_the_quoted_one():
    bare = CRS(time_crs(origin="1979-12-29"))
    assert bare == CRS(time_crs(origin='"1979-12-29"'))
    assert 'TIMEORIGIN["1979-12-29"]' in bare.to_wkt()
    for wrong in ("1979-12-29T", "1979-12-29X", "1979-1-29", "1979-12-29T1", "79-12-29"):
        with pytest.raises(CRSError):
            CRS(time_crs(origin=wrong))


# A time extent in a usage is written bare too; the CRS reads as the text without it.
def test_a_usage_with_a_bare_time_extent_reads():
    base = ('GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]],'
            'CS[ellipsoidal,2],AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]],'
            'AXIS["longitude",east,ANGLEUNIT["degree",0.0174532925199433]],'
            'USAGE[SCOPE["Horizontal component of 3D system."],AREA["World."],BBOX[-90,-180,90,180]{}]]')
    assert CRS(base.format(",TIMEEXTENT[2013-01-01,2013-12-31]")) == CRS(base.format("")) == CRS(4326)
