"""The installed type stub names exactly what the module has: classes, members, parameters and the types of
what they return."""
import array
import ast
import inspect
import sys
import textwrap
from pathlib import Path

import pytest

import meridra
from meridra import CRS, Coordinate, Transformer

STUB_PATH = Path(meridra.__file__).with_name("meridra.pyi")
UTM = "+proj=utm +zone=32 +datum=WGS84"


@pytest.fixture(scope="module")
def stub():
    assert STUB_PATH.is_file(), "meridra.pyi is not installed beside the module"
    # A marker at the top of site-packages would be shared with other distributions and marks nothing.
    assert not STUB_PATH.with_name("py.typed").exists(), "py.typed is installed at the top of site-packages"
    assert STUB_PATH.with_name("meridra-stubs").joinpath("__init__.pyi").is_file(), "meridra-stubs is missing"
    return ast.parse(STUB_PATH.read_text(encoding="utf-8"))


def stub_classes(tree):
    return {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}


def decorator_names(func):
    return {d.id if isinstance(d, ast.Name) else d.attr for d in func.decorator_list}


def members(cls_node):
    """name -> list of definitions (several for overloads; an annotated attribute is an ast.AnnAssign)."""
    out = {}
    for node in cls_node.body:
        if isinstance(node, (ast.FunctionDef, ast.AnnAssign)):
            name = node.name if isinstance(node, ast.FunctionDef) else node.target.id
            out.setdefault(name, []).append(node)
    return out


def test_module_names(stub):
    public = set(stub_classes(stub)) - {c for c in stub_classes(stub) if c.startswith("_")}
    annotated = {n.target.id for n in stub.body if isinstance(n, ast.AnnAssign)}
    assert public | (annotated - {"__all__"}) == set(meridra.__all__)
    for name, node in stub_classes(stub).items():
        if name.startswith("_"):
            continue
        runtime = getattr(meridra, name)
        assert [b.id for b in node.bases] == [b.__name__ for b in runtime.__bases__ if b is not object], name


SAMPLES = {
    "CRS": lambda: CRS(UTM),
    "Transformer": lambda: Transformer.from_crs("+proj=longlat +datum=WGS84", UTM, always_xy=True),
    "Coordinate": lambda: Coordinate(1, 2, 3),
    "AxisInfo": lambda: CRS(UTM).axis_info[0],
    "Ellipsoid": lambda: CRS(UTM).ellipsoid,
}


@pytest.mark.parametrize("name", sorted(SAMPLES))
def test_class_members_and_their_kinds(stub, name):
    cls = getattr(meridra, name)
    declared = members(stub_classes(stub)[name])
    runtime = {k: v for k, v in vars(cls).items() if not k.startswith("_")}
    assert {k for k in declared if not k.startswith("_")} == set(runtime), name
    instance = SAMPLES[name]()
    for member, value in runtime.items():
        node = declared[member][0]
        if isinstance(value, staticmethod):
            assert "staticmethod" in decorator_names(node), member
        elif inspect.isgetsetdescriptor(value):
            # Writable attributes are declared as such, read-only ones as properties.
            try:
                setattr(instance, member, getattr(instance, member))
                writable = True
            except AttributeError:
                writable = False
            assert isinstance(node, ast.AnnAssign) == writable, member
            if not writable:
                assert "property" in decorator_names(node), member
        else:
            assert isinstance(node, ast.FunctionDef) and not decorator_names(node) - {"overload"}, member
    # A class Python cannot call declares no constructor.
    if "__init__" not in declared:
        with pytest.raises(TypeError):
            cls()
    # Comparison without a hash: the stub says so by setting __hash__ to None.
    assert ("__hash__" in declared) == (cls.__hash__ is None), name


def stub_parameters(func, drop_first):
    a = func.args
    positional = [(p.arg, "POSITIONAL_OR_KEYWORD") for p in a.args]
    defaults = [None] * (len(a.args) - len(a.defaults)) + [ast.literal_eval(d) for d in a.defaults]
    params = [(n, k, d, d is not None or i >= len(a.args) - len(a.defaults))
              for i, ((n, k), d) in enumerate(zip(positional, defaults))]
    params += [(p.arg, "KEYWORD_ONLY", ast.literal_eval(d) if d is not None else None, d is not None)
               for p, d in zip(a.kwonlyargs, a.kw_defaults)]
    return params[1:] if drop_first else params


def runtime_parameters(callable_, drop_first):
    params = list(inspect.signature(callable_).parameters.values())
    if drop_first:
        params = params[1:]
    return [(p.name, p.kind.name, None if p.default is inspect.Parameter.empty else p.default,
             p.default is not inspect.Parameter.empty) for p in params]


@pytest.mark.parametrize("name", sorted(SAMPLES))
def test_parameters_match(stub, name):
    cls = getattr(meridra, name)
    for member, nodes in members(stub_classes(stub)[name]).items():
        if isinstance(nodes[0], ast.AnnAssign) or member in ("__eq__", "__ne__", "__hash__"):
            continue
        if "property" in decorator_names(nodes[0]):
            continue
        if member == "__init__":
            expected = runtime_parameters(cls, drop_first=False)
        else:
            static = "staticmethod" in decorator_names(nodes[0])
            expected = runtime_parameters(getattr(cls, member), drop_first=not static)
        for node in nodes:
            static = "staticmethod" in decorator_names(node)
            declared = stub_parameters(node, drop_first=not static)
            if len(nodes) > 1:
                # An overload takes the method's parameters, and may require one that has a default.
                assert [p[:2] for p in declared] == [p[:2] for p in expected], f"{name}.{member}"
                assert all(d[2:] == e[2:] for d, e in zip(declared, expected) if d[3]), f"{name}.{member}"
            else:
                assert declared == expected, f"{name}.{member}"


def conforms(value, annotation):
    """Whether a value has the type a stub annotation names (the forms the stub uses)."""
    if isinstance(annotation, ast.Constant) and annotation.value is None:
        return value is None
    if isinstance(annotation, ast.BinOp):  # X | Y
        return conforms(value, annotation.left) or conforms(value, annotation.right)
    if isinstance(annotation, ast.Name):
        builtin = {"str": str, "float": float, "bool": bool, "int": int}
        expected = builtin.get(annotation.id) or getattr(meridra, annotation.id)
        return type(value) is expected
    assert isinstance(annotation, ast.Subscript), ast.dump(annotation)
    outer = annotation.value.id
    args = annotation.slice.elts if isinstance(annotation.slice, ast.Tuple) else [annotation.slice]
    if outer == "list":
        return type(value) is list and all(conforms(v, args[0]) for v in value)
    assert outer == "tuple", outer
    if type(value) is not tuple:
        return False
    if len(args) == 2 and isinstance(args[1], ast.Constant) and args[1].value is Ellipsis:
        return all(conforms(v, args[0]) for v in value)
    return len(value) == len(args) and all(conforms(v, a) for v, a in zip(value, args))


CALLS = [
    ("CRS", "from_proj4", (UTM,), {}),
    ("CRS", "from_wkt", (CRS(UTM).to_wkt(),), {}),
    ("CRS", "from_string", (UTM,), {}),
    ("CRS", "from_user_input", (CRS(UTM),), {}),
    ("CRS", "to_epsg", (), {}),
    ("CRS", "to_wkt", (), {}),
    ("CRS", "to_proj4", (), {}),
    ("Transformer", "from_crs", ("+proj=longlat +datum=WGS84", UTM), {}),
    ("Transformer", "from_pipeline", ("+proj=utm +zone=32 +ellps=WGS84",), {}),
    ("Transformer", "version", (), {}),
    ("Transformer", "transform", (9.0, 48.0), {}),
    ("Transformer", "transform", (9.0, 48.0, 100.0), {}),
    ("Transformer", "transform", ([9.0], [48.0]), {"direction": "FORWARD"}),
    ("Transformer", "transform", ((9.0,), (48.0,), (1.0,)), {}),
    ("Transformer", "transform_coordinate", (Coordinate(9, 48),), {}),
    ("Transformer", "transform_point", (9.0, 48.0), {}),
    ("Transformer", "transform_xyz", (9.0, 48.0, 0.0), {}),
    ("Transformer", "transform_many", ([(9.0, 48.0)],), {}),
    ("Transformer", "itransform", ([(9.0, 48.0, 1.0)],), {}),
    ("Coordinate", "as_tuple", (), {}),
    ("Coordinate", "as_tuple_xyz", (), {}),
]


@pytest.mark.parametrize("name, member, args, kwargs", CALLS, ids=[f"{c[0]}.{c[1]}" for c in CALLS])
def test_results_have_the_declared_types(stub, name, member, args, kwargs):
    nodes = members(stub_classes(stub)[name])[member]
    result = getattr(SAMPLES[name](), member)(*args, **kwargs)
    assert any(conforms(result, node.returns) for node in nodes), (member, result)


@pytest.mark.parametrize("name", sorted(SAMPLES))
def test_attributes_have_the_declared_types(stub, name):
    instance = SAMPLES[name]()
    for member, nodes in members(stub_classes(stub)[name]).items():
        node = nodes[0]
        if member == "__hash__":
            continue
        if isinstance(node, ast.AnnAssign):
            assert conforms(getattr(instance, member), node.annotation), member
        elif "property" in decorator_names(node):
            assert conforms(getattr(instance, member), node.returns), member


def fits(tree, value, annotation):
    """Whether a type checker takes a value of this runtime type where the stub's parameter annotation
    stands: aliases followed, protocols (the stub's own and the typing module's Supports*) by their methods."""
    if isinstance(annotation, ast.Constant) and annotation.value is None:
        return value is None
    if isinstance(annotation, ast.BinOp):  # X | Y
        return fits(tree, value, annotation.left) or fits(tree, value, annotation.right)
    assert isinstance(annotation, ast.Name), ast.dump(annotation)
    name = annotation.id
    aliases = {n.targets[0].id: n.value for n in tree.body if isinstance(n, ast.Assign)}
    if name in aliases:
        return fits(tree, value, aliases[name])
    protocols = {"SupportsFloat": ["__float__"], "SupportsIndex": ["__index__"]}
    cls = stub_classes(tree).get(name)
    if cls is not None and any(isinstance(b, ast.Name) and b.id == "Protocol" for b in cls.bases):
        protocols[name] = [f.name for f in cls.body if isinstance(f, ast.FunctionDef)]
    if name in protocols:
        return all(hasattr(type(value), method) for method in protocols[name])
    builtin = {"str": str, "float": float, "bool": bool, "int": int}
    return isinstance(value, builtin.get(name) or getattr(meridra, name))


def first_fitting_overload(tree, nodes, args):
    """The overload a type checker takes for a call with these positional arguments: the first that fits."""
    for node in nodes:
        params = node.args.args[1:]  # self
        required = params[:len(params) - len(node.args.defaults)]
        if len(required) <= len(args) <= len(params) and all(
                fits(tree, value, p.annotation) for value, p in zip(args, params)):
            return node
    return None


def numpy():
    import numpy as np
    return np


# A type checker takes the first overload whose parameters fit, so the order of the overloads decides the
# type of a result. A NumPy array has __float__ as well as __len__ and __iter__: listed after the scalar
# forms, the array forms were never reached, and an array's result typed as a tuple of two floats.
# (A 0-dimensional NumPy array, which Python converts to a float, is the one input typed otherwise than
# it runs: as an array.)
TRANSFORM_ARGS = [
    lambda: (9.0, 48.0), lambda: (9, 48), lambda: (9.0, 48.0, 1.0),
    lambda: (numpy().float64(9.0), numpy().float32(48.0)), lambda: (numpy().int64(9), 48.0, numpy().float64(1)),
    lambda: ([9.0], [48.0]), lambda: ((9.0,), (48.0,), (1.0,)),
    lambda: (numpy().array([9.0, 10.0]), numpy().array([48.0, 49.0])),
    lambda: (numpy().zeros(2), numpy().zeros(2), numpy().zeros(2)),
    lambda: (array.array("d", [9.0]), memoryview(array.array("d", [48.0]))),
]


@pytest.mark.parametrize("make_args", TRANSFORM_ARGS, ids=[
    "floats", "ints", "floats 3D", "NumPy scalars", "NumPy scalars 3D", "lists", "tuples 3D", "NumPy arrays",
    "NumPy arrays 3D", "array and memoryview"])
def test_the_overload_a_type_checker_takes_declares_the_result(stub, make_args):
    args = make_args()
    node = first_fitting_overload(stub, members(stub_classes(stub)["Transformer"])["transform"], args)
    assert node is not None, args
    result = SAMPLES["Transformer"]().transform(*args)
    assert conforms(result, node.returns), (args, ast.unparse(node.returns), result)


# mypy --strict on code that uses the installed module as a user would: it finds the types (a module that
# is not a package is read from its stub-only package), takes the stub without complaint, and gives each
# call the type of what it returns; assert_type fails the check where the inferred type differs. NumPy's
# own types take mypy seconds to read, so two small classes stand in for its arrays with what decides the
# overload, the methods NumPy declares for ndarray: __float__ beside __len__ and __iter__, which yields
# numbers from a vector and rows from a matrix.
USAGE = """
    import array
    from collections.abc import Iterator
    from typing import assert_type

    from meridra import CRS, Coordinate, Transformer


    class Vector:
        def __float__(self) -> float: return 0.0
        def __len__(self) -> int: return 0
        def __iter__(self) -> Iterator[float]: return iter([])


    class Matrix:
        def __float__(self) -> float: return 0.0
        def __len__(self) -> int: return 0
        def __iter__(self) -> Iterator[Vector]: return iter([])


    def points() -> Iterator[tuple[float, float]]:
        yield 48.0, 9.0


    t = Transformer.from_crs(4326, 32632)
    assert_type(t.transform(Vector(), Vector()), tuple[list[float], list[float]])
    assert_type(t.transform(Vector(), Vector(), Vector()), tuple[list[float], list[float], list[float]])
    e, n = t.transform(Vector(), Vector())
    sizes: tuple[int, int] = len(e), len(n)
    assert_type(t.transform([48.0], (9.0,)), tuple[list[float], list[float]])
    assert_type(t.transform(array.array("d", [48.0]), memoryview(b"")), tuple[list[float], list[float]])
    assert_type(t.transform(48.0, 9), tuple[float, float])
    assert_type(t.transform(48.0, 9.0, True), tuple[float, float, float])
    assert_type(t.transform_point(48.0, 9.0), tuple[float, float])
    assert_type(t.itransform(points()), list[tuple[float, ...]])
    assert_type(t.itransform(zip([48.0], [9.0])), list[tuple[float, ...]])
    assert_type(t.itransform(Matrix()), list[tuple[float, ...]])
    assert_type(t.transform_many([(48.0, 9.0)]), list[tuple[float, float]])
    assert_type(t.transform_coordinate(Coordinate(48, 9)), Coordinate)
    assert_type(t.source_crs, CRS | None)
    assert_type(CRS(4326).to_epsg(), int | None)
    assert_type(CRS("EPSG:4326").to_wkt(), str)
"""


def test_mypy_strict_reads_the_installed_types(tmp_path):
    from mypy import api

    np = numpy()
    for method in ("__float__", "__len__", "__iter__"):
        assert hasattr(np.ndarray, method), method
    usage = tmp_path / "usage.py"
    usage.write_text(textwrap.dedent(USAGE), encoding="utf-8")
    out, err, status = api.run(["--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
                                "--python-executable", sys.executable, str(usage)])
    assert status == 0, out + err
