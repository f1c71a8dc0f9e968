"""Many products through a process pool, a thread pool and a Dask cluster:
models travel to the workers by pickle, and each worker's answers are those of
this process and of the product kit's truth; threads on separate models give
the answers and messages of serial calls."""

import subprocess
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

import numpy as np
import pytest

import vuziza

PLACES = [(-33.9, 18.4), (35.0, -117.0), (60.5, 10.2), (-10.0, -60.0)]


@pytest.fixture(scope="module")
def products(tool, tmp_path_factory):
    folder = tmp_path_factory.mktemp("products")
    made = []
    for i, (lat, lon) in enumerate(PLACES):
        path, truth = folder / f"product{i}.ntf", folder / f"product{i}.truth"
        subprocess.run([tool.path, "make-product", str(path), "--lat", str(lat), "--lon", str(lon),
                        "--size", "128", "--truth", str(truth)], check=True, capture_output=True)
        made.append((str(path), np.loadtxt(truth)))
    return made


def map_product(model, x, y):
    """Runs in a worker: the model arrives pickled."""
    ground = model.image_to_ground(x, y)
    return model.path, ground.latitude, ground.longitude, ground.elevation


def corners_of(path):
    model = vuziza.Model(path)
    c = model.chip_corners
    return model.image_to_ground(c[:, 0], c[:, 1]).latitude


def test_process_pool_over_products(products):
    models = [vuziza.Model(path) for path, _ in products]
    grids = [(t[:, 0], t[:, 1]) for _, t in products]
    with ProcessPoolExecutor(2) as pool:
        answers = list(pool.map(map_product, models, *zip(*grids)))
        corner_latitudes = list(pool.map(corners_of, [p for p, _ in products]))
    for (path, truth), model, (worker_path, lat, lon, elev), corners in zip(
            products, models, answers, corner_latitudes):
        assert worker_path == path
        here = model.image_to_ground(truth[:, 0], truth[:, 1])
        np.testing.assert_array_equal(lat, here.latitude)
        np.testing.assert_array_equal(lon, here.longitude)
        np.testing.assert_array_equal(elev, here.elevation)
        np.testing.assert_allclose(lat, truth[:, 2], atol=1e-7, rtol=0)
        np.testing.assert_allclose(lon, truth[:, 3], atol=1e-7 / np.cos(np.radians(truth[0, 2])),
                                   rtol=0)
        np.testing.assert_allclose(elev, truth[:, 4], atol=2.0, rtol=0)
        assert not np.isnan(corners).any()


def test_readme_example(products, tmp_path):
    """The README's worked example (python/examples/footprint_grid_map.py)."""
    import json
    import os
    import sys
    from pathlib import Path

    script = Path(__file__).resolve().parents[1] / "examples" / "footprint_grid_map.py"
    paths = [path for path, _ in products]
    subprocess.run([sys.executable, str(script), str(tmp_path), *paths], check=True,
                   env=dict(os.environ), capture_output=True)
    footprints = json.loads((tmp_path / "footprints.geojson").read_text())["features"]
    assert [f["properties"]["path"] for f in footprints] == paths
    for feature, (path, _) in zip(footprints, products):
        ring = np.array(feature["geometry"]["coordinates"][0])
        assert len(ring) == 5 and (ring[0] == ring[-1]).all()
        model = vuziza.Model(path)
        corners = model.image_to_ground(model.chip_corners[:, 0], model.chip_corners[:, 1])
        np.testing.assert_allclose(ring[:4, 0], corners.longitude)
        np.testing.assert_allclose(ring[:4, 1], corners.latitude)
    grid = json.loads((tmp_path / "grid.geojson").read_text())["features"]
    assert len(grid) == 4  # 128 x 128 pixels in steps of 64
    first = vuziza.Model(paths[0])
    point = grid[3]
    ground = first.image_to_ground(point["properties"]["x"], point["properties"]["y"])
    assert point["geometry"]["coordinates"] == pytest.approx(
        [ground.longitude, ground.latitude, ground.elevation])


def everything_on_one_model(path, complete, x, y):
    """Builds its own model and asks it what can fail: pixels off the posts
    (NaN and a message), a shadow measured at night (the first product's image
    time is after sunset)."""
    model = vuziza.Model(path, complete=complete)
    ground = model.image_to_ground(x, y, errors=True)
    elevation, elevation_errors = model.elevation(x, y, errors=True)
    heights, height_errors = model.height_base_shadow(x, y, x + 3, y + 2, errors=True)
    pixels = model.ground_to_image(ground.latitude, ground.longitude, ground.elevation)
    return ground, elevation, elevation_errors, heights, height_errors, pixels


def test_thread_pool_over_separate_models(products):
    """Eight threads, each building and querying its own models: the answers
    and error arrays equal those of the same calls made one after another."""
    x = np.concatenate([np.linspace(0, 127, 40), [-5000.0, 60000.0]])
    y = np.concatenate([np.linspace(127, 0, 40), [64.0, -3000.0]])
    jobs = [(path, complete) for path, _ in products for complete in (False, True)] * 3
    serial = [everything_on_one_model(path, complete, x, y) for path, complete in jobs]
    with ThreadPoolExecutor(8) as pool:
        threaded = list(pool.map(lambda job: everything_on_one_model(*job, x, y), jobs))
    failures = 0
    for alone, together in zip(serial, threaded):
        ground, elevation, elevation_errors, heights, height_errors, pixels = together
        for name in ("latitude", "longitude", "elevation", "ce90", "le90"):
            np.testing.assert_array_equal(getattr(ground, name), getattr(alone[0], name))
        assert list(ground.errors) == list(alone[0].errors)
        np.testing.assert_array_equal(elevation, alone[1])
        assert list(elevation_errors) == list(alone[2])
        np.testing.assert_array_equal(heights, alone[3])
        assert list(height_errors) == list(alone[4])
        np.testing.assert_array_equal(pixels.x, alone[5].x)
        failures += sum(1 for e in ground.errors if e) + sum(1 for e in height_errors if e)
    # The calls did fail where they should, with the library's messages.
    messages = {e for result in serial for e in list(result[0].errors) + list(result[4]) if e}
    assert any("post close enough" in m for m in messages)
    assert any("sun is at or below the horizon" in m for m in messages)
    assert failures > 0


def test_dask_local_cluster_example(products, tmp_path):
    """The README's Dask example (python/examples/dask_footprints.py) maps the
    products over a LocalCluster; its footprints are this process's."""
    pytest.importorskip("dask.distributed")
    import json
    import os
    import sys
    from pathlib import Path

    script = Path(__file__).resolve().parents[1] / "examples" / "dask_footprints.py"
    out = tmp_path / "footprints.geojson"
    paths = [path for path, _ in products]
    subprocess.run([sys.executable, str(script), str(out), *paths], check=True,
                   env=dict(os.environ), capture_output=True, timeout=300)
    features = json.loads(out.read_text())["features"]
    assert [f["properties"]["path"] for f in features] == paths
    for feature, path in zip(features, paths):
        model = vuziza.Model(path)
        corners = model.image_to_ground(model.chip_corners[:, 0], model.chip_corners[:, 1])
        ring = np.array(feature["geometry"]["coordinates"][0])
        np.testing.assert_array_equal(ring[:4, 0], corners.longitude)
        np.testing.assert_array_equal(ring[:4, 1], corners.latitude)
        assert feature["properties"]["gsd"] == model.gsd
