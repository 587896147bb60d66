"""Geodetic coordinate reference systems and coordinate transformation."""

from collections.abc import Iterable, Iterator, Sequence
from typing import ClassVar, Final, Protocol, SupportsFloat, SupportsIndex, final, overload

__version__: Final[str]
__all__: list[str]

# A number: anything Python's float conversion takes (floats, ints, bools, NumPy scalars).
_Number = SupportsFloat | SupportsIndex

# A CRS argument: a CRS, an EPSG code as an integer, or a text ("EPSG:4326", a PROJ string or WKT).
_CRSInput = CRS | str | SupportsIndex

# An array-like of numbers: lists, tuples, NumPy arrays, array.array, memoryview.
class _NumberArray(Protocol):
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[_Number]: ...

class ProjError(Exception):
    """Base exception for all Meridra transformation and CRS failures."""

class CRSError(ProjError):
    """Raised when a CRS definition cannot be parsed or resolved."""

@final
class Coordinate:
    x: float
    y: float
    z: float
    def __init__(self, x: _Number, y: _Number, z: _Number = 0.0) -> None: ...
    def as_tuple(self) -> tuple[float, float]: ...
    def as_tuple_xyz(self) -> tuple[float, float, float]: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

@final
class AxisInfo:
    @property
    def name(self) -> str: ...
    @property
    def abbrev(self) -> str: ...
    @property
    def direction(self) -> str: ...
    @property
    def unit_name(self) -> str: ...
    @property
    def unit_conversion_factor(self) -> float: ...

@final
class Ellipsoid:
    @property
    def name(self) -> str: ...
    @property
    def semi_major_metre(self) -> float: ...
    @property
    def semi_minor_metre(self) -> float: ...
    @property
    def inverse_flattening(self) -> float: ...

@final
class CRS:
    def __init__(self, definition: _CRSInput) -> None: ...
    @staticmethod
    def from_epsg(code: SupportsIndex) -> CRS: ...
    @staticmethod
    def from_proj4(proj_string: str) -> CRS: ...
    @staticmethod
    def from_wkt(wkt: str) -> CRS: ...
    @staticmethod
    def from_string(value: str) -> CRS: ...
    @staticmethod
    def from_user_input(value: _CRSInput) -> CRS: ...
    def to_epsg(self, min_confidence: SupportsIndex = 70) -> int | None: ...
    # version: "WKT2_2019" (None, the default; "WKT2_2018" too), "WKT2_2015" or "WKT1_GDAL", in any case;
    # any other raises CRSError.
    def to_wkt(self, version: str | None = None, pretty: bool = False) -> str: ...
    def to_proj4(self) -> str: ...
    @property
    def name(self) -> str | None: ...
    @property
    def is_geographic(self) -> bool: ...
    @property
    def is_projected(self) -> bool: ...
    @property
    def is_geocentric(self) -> bool: ...
    @property
    def is_vertical(self) -> bool: ...
    @property
    def is_compound(self) -> bool: ...
    @property
    def axis_info(self) -> list[AxisInfo]: ...
    @property
    def area_of_use(self) -> tuple[float, float, float, float] | None: ...
    @property
    def datum_name(self) -> str | None: ...
    @property
    def ellipsoid(self) -> Ellipsoid | None: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]

@final
class Transformer:
    # direction: "FORWARD" (default), "INVERSE", "IDENT" or "IDENTITY", in any letter case.
    def __init__(
        self,
        from_crs: _CRSInput,
        to_crs: _CRSInput,
        always_xy: bool = False,
        area_of_interest: tuple[_Number, _Number, _Number, _Number] | None = None,
    ) -> None: ...
    @staticmethod
    def from_crs(
        crs_from: _CRSInput,
        crs_to: _CRSInput,
        always_xy: bool = False,
        area_of_interest: tuple[_Number, _Number, _Number, _Number] | None = None,
    ) -> Transformer: ...
    @staticmethod
    def from_pipeline(pipeline: str) -> Transformer: ...
    @staticmethod
    def version() -> str: ...
    # The array forms come first: a type checker takes the first overload that fits, and a NumPy array
    # also has __float__, which would fit the scalar forms.
    @overload
    def transform(
        self,
        xx: _NumberArray,
        yy: _NumberArray,
        zz: None = None,
        *,
        direction: str | None = None,
        radians: bool = False,
        errcheck: bool = False,
    ) -> tuple[list[float], list[float]]: ...
    @overload
    def transform(
        self,
        xx: _NumberArray,
        yy: _NumberArray,
        zz: _NumberArray,
        *,
        direction: str | None = None,
        radians: bool = False,
        errcheck: bool = False,
    ) -> tuple[list[float], list[float], list[float]]: ...
    @overload
    def transform(
        self,
        xx: _Number,
        yy: _Number,
        zz: None = None,
        *,
        direction: str | None = None,
        radians: bool = False,
        errcheck: bool = False,
    ) -> tuple[float, float]: ...
    @overload
    def transform(
        self,
        xx: _Number,
        yy: _Number,
        zz: _Number,
        *,
        direction: str | None = None,
        radians: bool = False,
        errcheck: bool = False,
    ) -> tuple[float, float, float]: ...
    def transform_coordinate(
        self, coord: Coordinate, direction: str | None = None, radians: bool = False, errcheck: bool = False
    ) -> Coordinate: ...
    def transform_point(
        self, x: _Number, y: _Number, direction: str | None = None, radians: bool = False, errcheck: bool = False
    ) -> tuple[float, float]: ...
    def transform_xyz(
        self,
        x: _Number,
        y: _Number,
        z: _Number,
        direction: str | None = None,
        radians: bool = False,
        errcheck: bool = False,
    ) -> tuple[float, float, float]: ...
    def transform_many(
        self,
        coords: Sequence[tuple[_Number, _Number]],
        direction: str | None = None,
        radians: bool = False,
        errcheck: bool = False,
    ) -> list[tuple[float, float]]: ...
    def itransform(
        self,
        points: Iterable[_NumberArray],
        direction: str | None = None,
        radians: bool = False,
        errcheck: bool = False,
    ) -> list[tuple[float, ...]]: ...
    @property
    def source_crs(self) -> CRS | None: ...
    @property
    def target_crs(self) -> CRS | None: ...
    @property
    def always_xy(self) -> bool: ...
    @property
    def area_of_interest(self) -> tuple[float, float, float, float] | None: ...
