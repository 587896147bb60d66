"""The main job of meridra: coordinate reference systems by their EPSG codes, and transformations between them.

A CRS from its EPSG code, with its name, kind, axes, datum and area of use; a transformer between two
codes, which takes and gives coordinates in each CRS's own axis order (EPSG's geographic CRSs are latitude
first) unless always_xy asks for longitude first; points one by one and in batches; the code of a CRS
written without one; and the same maths from PROJ strings and an explicit pipeline.
"""
import meridra
from meridra import CRS, Transformer

print(f"meridra {meridra.__version__}")

# CRSs from EPSG codes, out of the EPSG dataset the module carries.
wgs84 = CRS.from_epsg(4326)
bng = CRS.from_epsg(27700)
for crs in (wgs84, bng):
    kind = "geographic" if crs.is_geographic else "projected" if crs.is_projected else "other"
    west, south, east, north = crs.area_of_use
    print(f"{crs}: {crs.name}, {kind}, datum {crs.datum_name}")
    print(f"    axes: {', '.join(f'{a.name} ({a.direction}, {a.unit_name})' for a in crs.axis_info)}")
    print(f"    area of use: longitude {west} to {east}, latitude {south} to {north}")

# A transformation between two codes. EPSG:4326 is latitude first, the British National Grid easting first.
to_bng = Transformer.from_crs(4326, 27700)
greenwich = (51.4778, -0.0015)  # the Royal Observatory: latitude, longitude
easting, northing = to_bng.transform(*greenwich)
print(f"{to_bng}: lat {greenwich[0]}, lon {greenwich[1]} -> E {easting:.3f}, N {northing:.3f}")
lat, lon = to_bng.transform(easting, northing, direction="INVERSE")
print(f"    and back: lat {lat:.9f}, lon {lon:.9f}")

# always_xy=True: longitude (easting) first on every side, as GIS software usually orders them.
xy = Transformer.from_crs(4326, 27700, always_xy=True)
print(f"always_xy: lon {greenwich[1]}, lat {greenwich[0]} -> {xy.transform(greenwich[1], greenwich[0])}")

# Batches: lists, tuples or NumPy arrays, run with the interpreter lock released.
cities = {"London": (51.5074, -0.1278), "Edinburgh": (55.9533, -3.1883), "Cardiff": (51.4816, -3.1791)}
lats = [lat for lat, _ in cities.values()]
lons = [lon for _, lon in cities.values()]
eastings, northings = to_bng.transform(lats, lons)
for name, e, n in zip(cities, eastings, northings):
    print(f"    {name:9} E {e:11.3f} N {n:11.3f}")

# UTM zone 31 north on WGS 84: the EPSG code of a CRS written as a PROJ string, and back to EPSG:4326.
utm = CRS("+proj=utm +zone=31 +datum=WGS84")
print(f"{utm.to_proj4()} is EPSG:{utm.to_epsg()}")
to_utm = Transformer.from_crs(4326, utm)
print(f"Paris lat 48.8566, lon 2.3522 -> {to_utm.transform(48.8566, 2.3522)}")

# An explicit operation pipeline runs as written, longitude first, in degrees.
pipeline = Transformer.from_pipeline("+proj=utm +zone=31 +ellps=WGS84")
print(f"{pipeline}: {pipeline.transform(2.3522, 48.8566)}")

try:
    to_utm.transform(95.0, 2.0, errcheck=True)
except meridra.ProjError as e:
    print("a latitude beyond the pole raises:", e)
