"""Footprints of many products mapped over a Dask cluster with vuziza.

usage: python3 dask_footprints.py OUT.geojson PRODUCT.ntf [PRODUCT.ntf ...]

Models pickle by their path, so they travel to Dask's workers as arguments and
are rebuilt there (each worker reads the product from the same path). A
LocalCluster stands for any cluster: give Client the scheduler's address
instead to run on many machines.
"""
import json
import sys

import vuziza
from dask.distributed import Client, LocalCluster


def footprint(model):
    """Runs on a worker: GeoJSON feature of the chip's four corners."""
    corners = model.chip_corners                      # (4, 2) chip pixels (x, y)
    ground = model.image_to_ground(corners[:, 0], corners[:, 1])
    ring = [[lon, lat] for lat, lon in zip(ground.latitude, ground.longitude)]
    return {"type": "Feature",
            "geometry": {"type": "Polygon", "coordinates": [ring + ring[:1]]},
            "properties": {"path": model.path, "gsd": model.gsd}}


if __name__ == "__main__":
    out, paths = sys.argv[1], sys.argv[2:]
    with LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        futures = client.map(footprint, [vuziza.Model(p) for p in paths])
        features = client.gather(futures)
    with open(out, "w") as f:
        json.dump({"type": "FeatureCollection", "features": features}, f)
