"""Many products through a process pool: models travel to the workers by
pickle, and each worker's answers are those of this process and of the
product kit's truth."""

import subprocess
from concurrent.futures import ProcessPoolExecutor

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
