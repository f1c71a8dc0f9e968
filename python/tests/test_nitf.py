"""NITF reading against GDAL's Python bindings on the real-file corpus."""

import os

import numpy as np
import pytest

import vuziza
from conftest import CORPUS, SAMPLE

gdal = pytest.importorskip("osgeo.gdal")
gdal.UseExceptions()
os.environ.setdefault("GDAL_PAM_ENABLED", "NO")

FILES = sorted(p for p in CORPUS.iterdir() if p.suffix.lower() in (".ntf", ".nsf"))
TEXT_FIELDS = ["fhdr", "ftitle", "ostaid", "fdt", "oname", "iid1", "iid2", "idatim", "icat",
               "irep", "imode", "ic", "icords", "igeolo", "isorce", "pjust", "pvtype", "tgtid",
               "isclas"]
NUMBER_FIELDS = ["abpp", "idlvl", "ialvl"]


def gdal_open(path):
    try:
        return gdal.Open(str(path))
    except RuntimeError:
        return None


def gdal_pixels(ds, bands):
    """GDAL's pixels as (rows, columns, bands), colour tables applied."""
    pixels = ds.ReadAsArray()
    pixels = pixels[:, :, None] if pixels.ndim == 2 else np.moveaxis(pixels, 0, -1)
    table = ds.GetRasterBand(1).GetColorTable()
    if table is not None and bands == 3 and pixels.shape[2] == 1:
        lut = np.array([table.GetColorEntry(i)[:3] for i in range(table.GetCount())], np.uint8)
        pixels = lut[pixels[:, :, 0]]
    return pixels


@pytest.mark.parametrize("path", FILES, ids=lambda p: p.name)
def test_corpus_file_reads_as_gdal_reads(path):
    nitf = vuziza.open_nitf(str(path))
    header = nitf.file_header
    assert int(header["numi"]) == len(nitf.image_headers)
    assert int(header["numdes"]) == len(nitf.data_extensions)
    for segment, length in zip(nitf.data_extensions, header.get("ld", [])):
        assert len(segment["data"]) == int(length)
    ds = gdal_open(path)
    if ds is None or not nitf.image_headers:
        return
    metadata = ds.GetMetadata()
    fields = dict(header, **nitf.image_headers[0])
    for name in TEXT_FIELDS:
        if f"NITF_{name.upper()}" in metadata:
            assert fields[name].strip() == metadata[f"NITF_{name.upper()}"].strip(), name
    for name in NUMBER_FIELDS:
        if f"NITF_{name.upper()}" in metadata:
            assert int(fields[name]) == int(metadata[f"NITF_{name.upper()}"]), name
    image = nitf.image_headers[0]
    assert (int(image["ncols"]), int(image["nrows"])) == (ds.RasterXSize, ds.RasterYSize)
    try:
        pixels = nitf.read_image(0)
    except vuziza.VuzizaError as error:
        assert "could not be read" in str(error)  # a coding the library does not decode
        return
    try:
        expected = gdal_pixels(ds, pixels.shape[2])
    except RuntimeError:
        return  # GDAL cannot read it either
    assert pixels.dtype == np.uint8 and pixels.shape[:2] == expected.shape[:2]
    bands = min(pixels.shape[2], expected.shape[2])
    if expected.dtype == np.uint16:
        # Deeper samples arrive as 8 bits: 256 / 2^ABPP x value, at most 255.
        abpp = int(image["abpp"])
        expected = np.minimum(255, expected.astype(np.int64) * 256 // 2 ** abpp)
    np.testing.assert_array_equal(pixels[:, :, :bands], expected[:, :, :bands])
    # A window is that part of the whole image; pixels beyond it are white.
    rows, cols = pixels.shape[:2]
    window = nitf.read_image(0, (cols // 3, rows // 4, cols // 2 + 1, rows // 2 + 1))
    np.testing.assert_array_equal(window,
                                  pixels[rows // 4:rows // 4 + rows // 2 + 1,
                                         cols // 3:cols // 3 + cols // 2 + 1])
    edge = nitf.read_image(0, (cols - 2, rows - 2, 4, 4))
    np.testing.assert_array_equal(edge[:2, :2], pixels[-2:, -2:])
    assert (edge[2:, :] == 255).all() and (edge[:, 2:] == 255).all()


@pytest.mark.parametrize("bands", [1, 3])
def test_twelve_bit_jpeg_reads_as_gdal_reads(tmp_path, bands):
    # GDAL writes 16-bit samples as 12-bit JPEG (one block: its writer of
    # 12-bit blocks corrupts its heap) with ABPP 16; the samples keep their
    # 12 bits, scaled to 8.
    y, x = np.mgrid[0:70, 0:90]
    source = gdal.GetDriverByName("MEM").Create("", 90, 70, bands, gdal.GDT_UInt16)
    for b in range(bands):
        wave = 2048 + 1500 * np.sin(x / (11.0 + 4 * b)) * np.cos(y / 13.0) + 40 * np.sin(x + y)
        source.GetRasterBand(b + 1).WriteArray(wave.astype(np.uint16))
    path = tmp_path / "twelve.ntf"
    gdal.GetDriverByName("NITF").CreateCopy(str(path), source, options=["IC=C3", "IREP=RGB"]
                                            if bands == 3 else ["IC=C3"])
    expected = gdal_pixels(gdal.Open(str(path)), bands).astype(np.int64) // 16
    pixels = vuziza.open_nitf(str(path)).read_image(0)
    assert pixels.shape == (70, 90, bands)
    np.testing.assert_array_equal(pixels, expected)


def test_sample_product_listing_extensions_and_zero_copy():
    nitf = vuziza.open_nitf(SAMPLE)  # a pathlib.Path
    assert nitf.file_header["fhdr"] == "NITF02.10"
    assert nitf.file_header["lish"] == ["1789"] and nitf.file_header["ld"] == ["1281"]
    image = nitf.image_headers[0]
    assert image["irepband"] == ["M "] and image["icom"] == []
    tags = [e["tag"] for e in nitf.extensions(0)]
    assert tags == ["RPC00B", "ICHIPB"]
    chip = nitf.extensions(0)[1]
    assert chip["length"] == len(chip["text"]) == 224
    assert chip["fields"]["fi_row_11"] == "1744" and chip["fields"]["op_col_22"] == "511"
    segment = nitf.data_extensions[0]
    assert segment["desid"].strip() == "TAV001" and len(segment["data"]) == 1281
    pixels = nitf.read_image(0)
    assert pixels.shape == (512, 512, 1)
    assert not pixels.flags["OWNDATA"]  # the library's buffer, handed over
    np.testing.assert_allclose(nitf.corners(0), [[35.002, -117.003], [35.002, -116.997],
                                                 [34.998, -116.997], [34.998, -117.003]])
    with pytest.raises(IndexError):
        nitf.read_image(1)
    with pytest.raises(vuziza.VuzizaError, match="cannot open"):
        vuziza.open_nitf(str(SAMPLE) + ".missing")
    with pytest.raises(vuziza.VuzizaError, match="is not a NITF file"):
        vuziza.open_nitf(str(CORPUS / "README.md"))
