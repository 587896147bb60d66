"""The main job of meridra: transform coordinates between two CRSs.

Geographic longitude/latitude on WGS 84 to UTM zone 32 north and back, for single points, for a batch
(lists, or NumPy arrays when NumPy is installed) and through an explicit PROJ pipeline.
"""
import meridra
from meridra import CRS, Transformer

wgs84 = CRS("+proj=longlat +datum=WGS84")
utm32 = CRS("+proj=utm +zone=32 +datum=WGS84")
print(f"meridra {meridra.__version__}")
print(f"from {wgs84!r}: geographic={wgs84.is_geographic}, ellipsoid {wgs84.ellipsoid}")
print(f"to   {utm32!r}: projected={utm32.is_projected}, axes {[a.direction for a in utm32.axis_info]}")

# always_xy: longitude (easting) first, whatever the CRS's own axis order says.
to_utm = Transformer.from_crs(wgs84, utm32, always_xy=True)
print(to_utm)

cities = {"Munich": (11.5755, 48.1374), "Zurich": (8.5417, 47.3769), "Milan": (9.19, 45.4642)}
for name, (lon, lat) in cities.items():
    easting, northing = to_utm.transform(lon, lat)
    back = to_utm.transform(easting, northing, direction="INVERSE")
    print(f"{name:7} lon {lon:8.4f} lat {lat:8.4f} -> E {easting:11.3f} N {northing:12.3f}"
          f"  (back: {back[0]:.9f}, {back[1]:.9f})")

lons = [lon for lon, _ in cities.values()]
lats = [lat for _, lat in cities.values()]
eastings, northings = to_utm.transform(lons, lats)
print("batch eastings:", [round(e, 3) for e in eastings])
try:
    import numpy as np

    eastings_np, _ = to_utm.transform(np.array(lons), np.array(lats))
    print("same from NumPy arrays:", eastings_np == eastings)
except ImportError:
    pass

# The same projection as an explicit operation pipeline, run directly by the engine.
pipeline = Transformer.from_pipeline("+proj=utm +zone=32 +ellps=WGS84")
print(pipeline, pipeline.transform_point(*cities["Munich"]))

try:
    to_utm.transform(200.0, 95.0, errcheck=True)
except meridra.ProjError as e:
    print("a point outside the projection's domain raises:", e)
