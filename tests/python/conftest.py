import pytest


@pytest.fixture
def grid_search_path(tmp_path, monkeypatch):
    """The test's own folder as the only grid search path: the grids a test writes there are all there is."""
    for name in ("PROJ_LIB", "PROJ_USER_WRITABLE_DIRECTORY"):
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv("PROJ_DATA", str(tmp_path))
    return tmp_path
