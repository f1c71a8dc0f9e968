"""Footprint, ground grid and a map over many products with vuziza.

usage: python3 footprint_grid_map.py OUT_FOLDER PRODUCT.ntf [PRODUCT.ntf ...]
"""
import json
import sys
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

import numpy as np
import vuziza


def footprint(model):
    """GeoJSON polygon of the chip's four corners (UL, UR, LR, LL), closed."""
    corners = model.chip_corners                      # (4, 2) chip pixels (x, y)
    ground = model.image_to_ground(corners[:, 0], corners[:, 1])
    ring = [[lon, lat] for lat, lon in zip(ground.latitude, ground.longitude)]
    return {"type": "Polygon", "coordinates": [ring + ring[:1]]}


def ground_grid(model, step=64):
    """GeoJSON points of a grid of chip pixels, with elevation and accuracy."""
    width, height = model.size
    x, y = np.meshgrid(np.arange(0, width, step) + 0.5, np.arange(0, height, step) + 0.5)
    g = model.image_to_ground(x.ravel(), y.ravel(), errors=True)
    features = []
    for i in range(x.size):
        if g.errors[i]:                                # NaN point: say why
            print(f"pixel ({x.flat[i]}, {y.flat[i]}): {g.errors[i]}", file=sys.stderr)
            continue
        features.append({
            "type": "Feature",
            "geometry": {"type": "Point",
                         "coordinates": [g.longitude[i], g.latitude[i], g.elevation[i]]},
            "properties": {"x": x.flat[i], "y": y.flat[i], "ce90": g.ce90[i], "le90": g.le90[i]},
        })
    return {"type": "FeatureCollection", "features": features}


def summarise(model):
    """Runs in a worker process: the model arrives by pickle (its path)."""
    return {"type": "Feature", "geometry": footprint(model),
            "properties": {"path": model.path, "date": model.image_date, "gsd": model.gsd}}


if __name__ == "__main__":
    out, paths = Path(sys.argv[1]), sys.argv[2:]
    first = vuziza.Model(paths[0])
    (out / "grid.geojson").write_text(json.dumps(ground_grid(first)))
    with ProcessPoolExecutor() as pool:
        features = list(pool.map(summarise, [vuziza.Model(p) for p in paths]))
    (out / "footprints.geojson").write_text(
        json.dumps({"type": "FeatureCollection", "features": features}))
