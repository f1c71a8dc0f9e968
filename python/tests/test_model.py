"""The model's calls against the C++ library (through the vuziza tool) and
the product kit's truth on the sample product."""

import pickle
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import vuziza

POST_MESSAGE = "Could not find a post close enough"


def test_properties(model, sample, tool):
    info = vuziza.open_nitf(sample)
    header = info.image_headers[0]
    assert model.size == (int(header["ncols"]), int(header["nrows"])) == (model.width, model.height)
    assert model.image_date == header["idatim"] == "20200621180000"
    assert model.path == sample and model.complete is False
    assert model.gsd == pytest.approx(1.0, abs=0.01)  # the kit's camera: 1 m pixels
    rpc = {e["tag"]: e["fields"] for e in info.extensions(0)}["RPC00B"]
    for name in ("err_bias", "err_rand", "line_off", "samp_off", "lat_off", "long_off",
                 "height_off", "line_scale", "samp_scale", "lat_scale", "long_scale",
                 "height_scale"):
        assert model.rpc[name] == pytest.approx(float(rpc[name])), name
    for name in ("line_num_coeff", "line_den_coeff", "samp_num_coeff", "samp_den_coeff"):
        listed = [float(v) for v in rpc[name].split("/") if v.strip()]
        np.testing.assert_allclose(model.rpc[name], listed, rtol=1e-6, err_msg=name)
    np.testing.assert_array_equal(model.chip_corners, [[0, 0], [511, 0], [511, 511], [0, 511]])
    np.testing.assert_array_equal(model.full_corners,
                                  [[1744, 1744], [2255, 1744], [2255, 2255], [1744, 2255]])
    segments = model.elevation_segments
    assert len(segments) == 1
    posts = segments[0]["posts"]
    assert posts.dtype.names == ("row", "column", "elevation", "accuracy", "vertical_accuracy")
    assert len(posts) == segments[0]["post_count"] == 676
    assert posts["row"].min() >= 0 and posts["column"].max() <= 511


def test_image_to_ground_against_library_and_truth(model, truth, tool, sample):
    x, y = truth[:, 0], truth[:, 1]
    result = model.image_to_ground(x, y)
    assert result.errors is None
    assert not np.isnan(result.latitude).any()
    expected = tool("i2g", sample, stdin="".join(f"{a} {b}\n" for a, b in zip(x, y)))
    assert len(expected) == len(x)
    for name, tolerance in (("latitude", 1e-9), ("longitude", 1e-9), ("elevation", 1e-3),
                            ("ce90", 1e-3), ("le90", 1e-3)):
        np.testing.assert_allclose(getattr(result, name), [e[name] for e in expected],
                                   atol=tolerance, rtol=0, err_msg=name)
    # Against the truth: horizontal within centimetres once the true height is
    # given, the posts' elevation within a metre or two of the true terrain.
    at_truth = model.image_to_ground(x, y, height=truth[:, 4])
    np.testing.assert_allclose(at_truth.latitude, truth[:, 2], atol=1e-7, rtol=0)
    np.testing.assert_allclose(at_truth.longitude, truth[:, 3], atol=1e-7, rtol=0)
    np.testing.assert_allclose(result.elevation, truth[:, 4], atol=2.0, rtol=0)


def test_shapes_scalars_and_heights(model, tool, sample):
    grid_x, grid_y = np.meshgrid(np.linspace(0, 511, 4), np.linspace(0, 511, 3))
    result = model.image_to_ground(grid_x, grid_y)
    assert result.latitude.shape == (3, 4)
    one = model.image_to_ground(grid_x[1, 2], grid_y[1, 2])
    assert isinstance(one.latitude, float)
    assert one.latitude == result.latitude[1, 2] and one.le90 == result.le90[1, 2]
    # One height for all, one per point, NaN for "from the posts".
    fixed = model.image_to_ground(grid_x, grid_y, height=100.0)
    np.testing.assert_array_equal(fixed.elevation, 100.0)
    expected = tool("i2g", sample, 10, 20, "--height", 100)[0]
    at = model.image_to_ground(10, 20, height=100)
    assert at.latitude == pytest.approx(expected["latitude"], abs=1e-9)
    assert at.longitude == pytest.approx(expected["longitude"], abs=1e-9)
    mixed = model.image_to_ground([10, 10], [20, 20], height=[100, np.nan])
    assert mixed.latitude[0] == at.latitude
    assert mixed.latitude[1] == model.image_to_ground(10, 20).latitude


def test_height_sigma_needs_no_posts(model, truth, tool, sample):
    """At a given height and height accuracy: the tool's answers, the truth
    at its heights, and the outer half pixel of the image."""
    x, y = truth[:, 0], truth[:, 1]
    result = model.image_to_ground(x, y, height=truth[:, 4], height_sigma=3.0)
    assert result.errors is None
    np.testing.assert_allclose(result.latitude, truth[:, 2], atol=1e-7, rtol=0)
    np.testing.assert_allclose(result.longitude, truth[:, 3], atol=1e-7, rtol=0)
    expected = tool("i2g", sample, "--height", 280, "--height-sigma", 3,
                    stdin="".join(f"{a} {b}\n" for a, b in ((-0.5, -0.5), (511.5, 511.5), (7, 9))))
    got = model.image_to_ground([-0.5, 511.5, 7], [-0.5, 511.5, 9], height=280, height_sigma=3)
    for name, tolerance in (("latitude", 1e-9), ("longitude", 1e-9), ("elevation", 1e-3),
                            ("ce90", 1e-3), ("le90", 1e-3)):
        np.testing.assert_allclose(getattr(got, name), [e[name] for e in expected],
                                   atol=tolerance, rtol=0, err_msg=name)
    # A larger accuracy figure widens LE90.
    wider = model.image_to_ground(7, 9, height=280, height_sigma=[3, 30])
    assert wider.le90[1] > 5 * wider.le90[0]
    with pytest.raises(ValueError, match="height_sigma needs height"):
        model.image_to_ground(7, 9, height_sigma=3)
    with pytest.raises(vuziza.VuzizaError, match="Invalid elevation accuracy"):
        model.image_to_ground(7, 9, height=280, height_sigma=0)
    with pytest.raises(vuziza.VuzizaError, match="The pixel coordinate is not a number"):
        model.image_to_ground(np.nan, 9)


def test_ground_to_image_and_elevation(model, truth, tool, sample):
    pixels = model.ground_to_image(truth[:, 2], truth[:, 3], truth[:, 4])
    np.testing.assert_allclose(pixels.x, truth[:, 0], atol=0.01, rtol=0)
    np.testing.assert_allclose(pixels.y, truth[:, 1], atol=0.01, rtol=0)
    expected = tool("g2i", sample, stdin="".join(f"{a} {b} {c}\n" for a, b, c in truth[:, 2:5]))
    np.testing.assert_allclose(pixels.x, [e["x"] for e in expected], atol=1e-3, rtol=0)
    np.testing.assert_allclose(pixels.y, [e["y"] for e in expected], atol=1e-3, rtol=0)
    # The elevation under a pixel is the one image_to_ground solves on.
    ground = model.image_to_ground(truth[:, 0], truth[:, 1])
    np.testing.assert_array_equal(model.elevation(truth[:, 0], truth[:, 1]), ground.elevation)
    # Chip and full-image pixels: the ICHIPB offset of the sample (1744).
    full = model.chip_to_full([0, 511], [0, 100])
    np.testing.assert_allclose(full.x, [1744, 2255])
    np.testing.assert_allclose(full.y, [1744, 1844])
    back = model.full_to_chip(full.x, full.y)
    np.testing.assert_allclose(back.x, [0, 511], atol=1e-9)


@pytest.mark.parametrize("other", [False, True])
def test_heights_against_library(model, tool, sample, other):
    second = vuziza.Model(sample) if other else None
    extra = ["--other", sample] if other else []
    base_top = tool("height", sample, "--base", 100, 100, "--top", 100, 90, *extra)[0]
    base_shadow = tool("height", sample, "--base", 100, 100, "--shadow", 110, 100, *extra)[0]
    top_shadow = tool("height", sample, "--top", 100, 100, "--shadow", 110, 100, *extra)[0]
    assert model.height_base_top(100, 100, 100, 90, other=second) == pytest.approx(
        base_top["height"], abs=1e-3)
    assert model.height_base_shadow(100, 100, 110, 100, other=second) == pytest.approx(
        base_shadow["height"], abs=1e-3)
    top = model.height_top_shadow(100, 100, 110, 100, other=second)
    assert top.height == pytest.approx(top_shadow["height"], abs=1e-3)
    assert top.latitude == pytest.approx(top_shadow["latitude"], abs=1e-9)
    assert top.longitude == pytest.approx(top_shadow["longitude"], abs=1e-9)
    # Vectorised: the same answers point by point; a pixel on itself is 0.
    heights = model.height_base_shadow([100, 100, 200], [100, 100, 200], [110, 100, 200],
                                       [100, 100, 200], other=second)
    assert heights[0] == pytest.approx(base_shadow["height"], abs=1e-3)
    np.testing.assert_allclose(heights[1:], 0, atol=1e-6)


def test_failures_carry_the_library_message(model, sample, tmp_path):
    with pytest.raises(vuziza.VuzizaError, match=POST_MESSAGE):
        model.image_to_ground(5000.0, 5000.0)
    with pytest.raises(vuziza.VuzizaError, match=POST_MESSAGE):
        model.elevation(5000, 5000)
    with pytest.raises(vuziza.VuzizaError, match=POST_MESSAGE):
        model.height_base_top(5000, 5000, 10, 10)
    result = model.image_to_ground([10, 5000, 20], [10, 5000, 20], errors=True)
    failed = np.isnan(result.latitude)
    np.testing.assert_array_equal(failed, [False, True, False])
    assert all(np.isnan(getattr(result, n)[1]) for n in ("longitude", "elevation", "ce90", "le90"))
    assert result.errors[0] == result.errors[2] == ""
    assert result.errors[1].startswith(POST_MESSAGE)
    elevations, errors = model.elevation([10, 5000], [10, 5000], errors=True)
    assert not np.isnan(elevations[0]) and np.isnan(elevations[1]) and POST_MESSAGE in errors[1]
    not_a_product = tmp_path / "text.ntf"
    not_a_product.write_text("not a product")
    for path in (not_a_product, str(tmp_path / "missing.ntf")):  # os.PathLike or str
        with pytest.raises(vuziza.VuzizaError, match="no sensor model could be built from"):
            vuziza.Model(path)
        with pytest.raises(vuziza.VuzizaError, match="no sensor model could be built from"):
            vuziza.image_to_ground(path, 1, 1)
    assert issubclass(vuziza.VuzizaError, RuntimeError)


def test_one_call_form_and_complete_reading(sample, model, truth):
    complete = vuziza.Model(sample, complete=True)
    one = vuziza.image_to_ground(sample, truth[:, 0], truth[:, 1])
    np.testing.assert_array_equal(one.latitude, complete.image_to_ground(truth[:, 0], truth[:, 1]).latitude)
    np.testing.assert_allclose(one.latitude, model.image_to_ground(truth[:, 0], truth[:, 1]).latitude,
                               atol=1e-12, rtol=0)
    centre = vuziza.image_to_ground(sample, 255.5, 255.5)
    assert centre.latitude == pytest.approx(35.000004504, abs=2e-9)
    assert centre.longitude == pytest.approx(-117.000005474, abs=2e-9)


def test_pickle_and_threads(model, sample):
    copy = pickle.loads(pickle.dumps(model))
    assert copy.path == model.path and copy.complete == model.complete
    complete = pickle.loads(pickle.dumps(vuziza.Model(sample, complete=True)))
    assert complete.complete is True
    x = np.tile(np.linspace(0, 511, 50), 40)
    y = np.repeat(np.linspace(0, 511, 40), 50)
    serial = model.image_to_ground(x, y)
    np.testing.assert_array_equal(copy.image_to_ground(x, y).latitude, serial.latitude)
    # Several threads on one model: each call holds the model's lock, so the
    # answers are those of serial calls.
    barrier = threading.Barrier(4)

    def work(_):
        barrier.wait()
        return model.image_to_ground(x, y), model.elevation(x, y)

    with ThreadPoolExecutor(4) as pool:
        for ground, elevation in pool.map(work, range(4)):
            np.testing.assert_array_equal(ground.latitude, serial.latitude)
            np.testing.assert_array_equal(ground.ce90, serial.ce90)
            np.testing.assert_array_equal(elevation, serial.elevation)
