import re
import weakref

import pytest

import meridra


def test_all_and_version():
    assert meridra.__all__ == [
        "Transformer", "Coordinate", "CRS", "AxisInfo", "Ellipsoid", "ProjError", "CRSError", "__version__",
    ]
    assert meridra.__version__ == "0.1.5"
    assert meridra.__doc__ == "Python module for meridra."


def test_exception_hierarchy():
    assert issubclass(meridra.CRSError, meridra.ProjError)
    assert issubclass(meridra.ProjError, Exception)
    for exc, name in ((meridra.ProjError, "ProjError"), (meridra.CRSError, "CRSError")):
        assert exc.__module__ == "meridra"
        assert exc.__name__ == name
    assert meridra.ProjError.__doc__ == "Base exception for all Meridra transformation and CRS failures."
    assert meridra.CRSError.__doc__ == "Raised when a CRS definition cannot be parsed or resolved."


@pytest.mark.parametrize("name", ["CRS", "Transformer", "Coordinate", "AxisInfo", "Ellipsoid"])
def test_classes_are_final_and_belong_to_the_module(name):
    cls = getattr(meridra, name)
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert cls.__module__ == "meridra"
    assert repr(cls) == f"<class 'meridra.{name}'>"
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_import_under_strict_warnings_and_help_lists_the_classes():
    # A class without a module makes the import machinery and pydoc warn; "-W error" turns that into a
    # failed import.
    import subprocess
    import sys
    code = "import pydoc, meridra; print(pydoc.render_doc(meridra, renderer=pydoc.plaintext))"
    run = subprocess.run([sys.executable, "-W", "error", "-c", code], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    classes = run.stdout.split("CLASSES", 1)[1].split("DATA", 1)[0]
    for name in ("AxisInfo", "CRS", "Coordinate", "Ellipsoid", "Transformer", "CRSError", "ProjError"):
        assert f"class {name}" in classes


@pytest.mark.parametrize("name", ["AxisInfo", "Ellipsoid"])
def test_classes_without_constructor(name):
    with pytest.raises(TypeError) as exc:
        getattr(meridra, name)()
    assert str(exc.value) == f"cannot create '{name}' instances"


def test_instances_have_no_dict_or_weakref():
    c = meridra.Coordinate(1, 2)
    with pytest.raises(AttributeError):
        c.colour = "red"
    with pytest.raises(TypeError):
        weakref.ref(c)


def documented_objects():
    yield "meridra", meridra
    for name in meridra.__all__:
        obj = getattr(meridra, name)
        if isinstance(obj, type):
            yield name, obj
            for member, value in vars(obj).items():
                if not isinstance(value, str):
                    yield f"{name}.{member}", value


# A docstring points only at names a user can reach: "[`PyTransformer`]" named the binding's own payload
# type, which Python never sees.
def test_docstrings_name_only_public_names():
    public = set(meridra.__all__)
    seen = 0
    for where, obj in documented_objects():
        doc = obj.__doc__ or ""
        for ref in re.findall(r"\[`([^`]+)`\]", doc):
            assert ref in public, (where, ref)
            seen += 1
        assert not re.search(r"\bPy[A-Z]\w*", doc), where
    assert seen >= 2


def test_class_docstrings_and_signatures():
    import inspect
    assert str(inspect.signature(meridra.Coordinate)) == "(x, y, z=0.0)"
    assert meridra.Coordinate.__doc__ == "A simple `(x, y, z)` coordinate value usable with [`Transformer`]."
    assert meridra.AxisInfo.__doc__ == "A single coordinate-system axis (name, abbreviation, direction, unit)."
    assert meridra.Ellipsoid.__doc__ == "Ellipsoid parameters for a CRS."
    assert str(inspect.signature(meridra.Transformer)) == "(from_crs, to_crs, always_xy=False, area_of_interest=None)"
