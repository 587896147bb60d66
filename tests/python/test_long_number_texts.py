"""A number is read whatever the length of its text, as Python's float() reads it, to the last bit. An angle
was read to its 63rd byte only: a CRS string refused a plain decimal of more as "not a finite number"
(`+lat_1=33.000...0001`), and an operation's step read what the cut left, silently: 70 zeros before 33 read
as 0, and `32d000...060'` as 32 degrees. Each text here is longer than 63 bytes, and the digits past the
63rd count: the tie of 33 and the next double with a digit far after it rounds up, as float() rounds it."""

import re
import sys

from meridra import CRS, Transformer

TIE_33 = "33.000000000000003552713678800500929355621337890625"  # 33 + 2**-48, halfway to the next double
PAST = "0" * 40 + "1"
ANGLES = {
    "leading zeros": "0" * 70 + "33",
    "past a tie": TIE_33 + PAST,
    "at a tie": TIE_33 + "0" * 60,
    "many zeros": "33." + "0" * 70 + "1",
}
LENGTHS = {
    "largest double": f"{sys.float_info.max:.0f}",
    "largest double with 12 decimals": f"{sys.float_info.max:.12f}",
    "past a tie": "500000.00000000002910383045673370361328125" + PAST,  # 500000 + 2**-35, then a digit
}
assert float(ANGLES["past a tie"]) != float(TIE_33) == 33.0
assert all(len(text) > 63 for text in list(ANGLES.values()) + list(LENGTHS.values()))


def wkt_parameter(wkt, name):
    return float(re.search(r'PARAMETER\["' + name + r'",([^,\]]+)', wkt).group(1))


def with_parameter(wkt, name, text):
    return re.sub(r'(PARAMETER\["' + name + r'",)[^,\]]+', lambda m: m.group(1) + text, wkt)


def test_a_crs_text_reads_a_number_of_any_length():
    for case, text in ANGLES.items():
        crs = CRS(f"+proj=lcc +lat_1={text} +lat_2=45 +lat_0=30 +lon_0=-96 +ellps=GRS80 +type=crs")
        wkt = crs.to_wkt()
        assert wkt_parameter(wkt, "Latitude of 1st standard parallel") == float(text), case
        assert CRS(wkt) == crs
        assert CRS(f"+proj=longlat +ellps=GRS80 +pm={text} +type=crs") == CRS(
            f"+proj=longlat +ellps=GRS80 +pm={float(text)!r} +type=crs"), case
    for case, text in LENGTHS.items():
        crs = CRS(f"+proj=tmerc +lon_0=9 +x_0={text} +ellps=GRS80 +type=crs")
        assert wkt_parameter(crs.to_wkt(), "False easting") == float(text), case
        # WKT numbers too.
        read = CRS(with_parameter(crs.to_wkt(), "False easting", text))
        assert wkt_parameter(read.to_wkt(), "False easting") == float(text), case


def test_an_operation_step_reads_a_number_of_any_length():
    for case, text in ANGLES.items():
        # At its own central meridian a point is on the map's axis: x is 0.
        step = Transformer.from_pipeline(f"+proj=tmerc +lon_0={text} +ellps=GRS80")
        x, _ = step.transform(float(text), 10.0, errcheck=True)
        assert abs(x) < 1e-6, case
    # Degrees and minutes, the minutes after 70 zeros: 32 degrees 60 minutes is 33 degrees.
    step = Transformer.from_pipeline("+proj=tmerc +lon_0=32d" + "0" * 70 + "60' +ellps=GRS80")
    assert abs(step.transform(33.0, 10.0, errcheck=True)[0]) < 1e-6
    for case, text in LENGTHS.items():
        step = Transformer.from_pipeline(f"+proj=tmerc +x_0={text} +ellps=GRS80")
        x, _ = step.transform(0.0, 10.0, errcheck=True)
        assert x == float(text), case
