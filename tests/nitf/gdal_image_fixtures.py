"""NITF image segments written by GDAL, with the pixels GDAL reads back.

Usage: /usr/bin/python3 gdal_image_fixtures.py OUTDIR
       /usr/bin/python3 gdal_image_fixtures.py --dump DATASET OUT.raw

For every case it writes OUTDIR/NAME.ntf (GDAL's NITF driver) and
OUTDIR/NAME.raw: the pixels GDAL reads from that file, interleaved by pixel
in band order, one byte per sample (uint16 or int16 little-endian for 16-bit
data). OUTDIR/manifest.txt has one line per case:
    NAME COLUMNS ROWS BANDS BYTES_PER_SAMPLE ABPP SIGNED

--dump writes the pixels GDAL reads from DATASET (a file or a NITF_IM:i:path
subdataset) to OUT.raw the same way and prints "COLUMNS ROWS BANDS
BYTES_PER_SAMPLE SIGNED", or "unreadable" when GDAL cannot read them.
"""
import io
import os
import re
import struct
import sys

import numpy as np
from osgeo import gdal

gdal.UseExceptions()


def smooth(rows, cols, bands, seed):
    """A picture JPEG codes well: gradients and soft waves, distinct per band."""
    y, x = np.mgrid[0:rows, 0:cols].astype(np.float64)
    planes = []
    for b in range(bands):
        v = 128 + 60 * np.sin(x / (17.0 + 5 * b) + seed) + 50 * np.cos(y / (23.0 + 3 * b) - b)
        planes.append(np.clip(v, 0, 255).astype(np.uint8))
    return np.stack(planes)


def smooth12(rows, cols, bands, seed):
    """A smooth picture of 12-bit samples (the 8-bit one times 16, and a
    finer ripple)."""
    y, x = np.mgrid[0:rows, 0:cols].astype(np.float64)
    base = smooth(rows, cols, bands, seed).astype(np.float64) * 16
    return np.clip(base + 7 * np.sin((x + y) / 3.0), 0, 4095).astype(np.uint16)


def noise(rows, cols, bands, dtype, top, seed, bottom=0):
    return np.random.default_rng(seed).integers(bottom, top + 1,
                                                size=(bands, rows, cols)).astype(dtype)


def write_case(outdir, manifest, name, data, options, abpp):
    bands, rows, cols = data.shape
    gdal_type = {np.dtype(np.uint16): gdal.GDT_UInt16,
                 np.dtype(np.int16): gdal.GDT_Int16}.get(data.dtype, gdal.GDT_Byte)
    source = gdal.GetDriverByName("MEM").Create("", cols, rows, bands, gdal_type)
    for b in range(bands):
        band = source.GetRasterBand(b + 1)
        band.WriteArray(data[b])
        if bands == 3:
            band.SetColorInterpretation(
                [gdal.GCI_RedBand, gdal.GCI_GreenBand, gdal.GCI_BlueBand][b])
    path = os.path.join(outdir, name + ".ntf")
    gdal.GetDriverByName("NITF").CreateCopy(path, source, options=options)
    source = None
    shape = dump(path, os.path.join(outdir, name + ".raw"))
    manifest.write("%s %d %d %d %d %d %d\n" % (name, cols, rows, bands, data.dtype.itemsize, abpp,
                                             shape[4]))


class Nitf:
    """A one-image NITF 2.1 file GDAL wrote, taken apart so that a case can
    change its image subheader and data (codings GDAL reads but does not
    write: masked blocks, 12-bit samples)."""

    def __init__(self, path):
        raw = open(path, "rb").read()
        self.hl = int(raw[354:360])
        assert int(raw[360:363]) == 1
        lish = int(raw[363:369])
        li = int(raw[369:379])
        self.header = bytearray(raw[:self.hl])
        self.sub = bytearray(raw[self.hl:self.hl + lish])
        self.data = raw[self.hl + lish:self.hl + lish + li]
        self.tail = raw[self.hl + lish + li:]
        # Field offsets in the subheader (MIL-STD-2500C), ICORDS blank.
        self.pvtype_at = 349
        self.irep_at = 352
        at = 371
        assert self.sub[at:at + 1] == b" "
        at += 1
        nicom = int(self.sub[at:at + 1])
        at += 1 + 80 * nicom
        self.ic_at = at
        at += 2
        if bytes(self.sub[self.ic_at:self.ic_at + 2]) not in (b"NC", b"NM"):
            at += 4
        nbands = int(self.sub[at:at + 1])
        at += 1
        self.irepband_at = []
        for _ in range(nbands):
            self.irepband_at.append(at)
            at += 2 + 6 + 1 + 3
            nluts = int(self.sub[at:at + 1])
            at += 1
            if nluts:
                nelut = int(self.sub[at:at + 5])
                at += 5 + nluts * nelut
        at += 1  # ISYNC
        self.imode_at = at
        at += 1
        self.nbpr, self.nbpc = int(self.sub[at:at + 4]), int(self.sub[at + 4:at + 8])
        self.nppbh, self.nppbv = int(self.sub[at + 8:at + 12]), int(self.sub[at + 12:at + 16])
        self.nbpp_at = at + 16

    def set(self, at, text):
        self.sub[at:at + len(text)] = text

    def write(self, path):
        li = len(self.data)
        self.header[369:379] = b"%010d" % li
        self.header[342:354] = b"%012d" % (len(self.header) + len(self.sub) + li + len(self.tail))
        with open(path, "wb") as out:
            out.write(bytes(self.header) + bytes(self.sub) + self.data + self.tail)


def mask_table(offsets, pad_bits=0, pad=0):
    """A block mask table (IMDATOFF, BMRLNTH 4, TMRLNTH 0, TPXCDLNTH, TPXCD,
    then the block offsets; None for a block not recorded)."""
    pad_bytes = (pad_bits + 7) // 8
    imdatoff = 10 + pad_bytes + 4 * len(offsets)
    table = struct.pack(">IHHH", imdatoff, 4, 0, pad_bits)
    if pad_bytes:
        table += pad.to_bytes(pad_bytes, "big")
    for o in offsets:
        table += struct.pack(">I", 0xFFFFFFFF if o is None else o)
    return table


def masked_blocks(outdir, manifest, name, source_case, missing, pad_bits, pad, abpp=None):
    """An uncompressed (NM) or JPEG (M3) segment from a GDAL-written one:
    the block mask table before the blocks, the blocks in `missing` not
    recorded (their data left out)."""
    nitf = Nitf(os.path.join(outdir, source_case + ".ntf"))
    blocks = nitf.nbpr * nitf.nbpc
    if nitf.sub[nitf.ic_at:nitf.ic_at + 2] == b"NC":
        size = len(nitf.data) // blocks
        pieces = [nitf.data[k * size:(k + 1) * size] for k in range(blocks)]
        nitf.set(nitf.ic_at, b"NM")
    else:
        # JPEG blocks: SOI to EOI, in order.
        starts = [m.start() for m in re.finditer(b"\xff\xd8", nitf.data)]
        assert len(starts) == blocks
        pieces = [nitf.data[a:b] for a, b in zip(starts, starts[1:] + [len(nitf.data)])]
        nitf.set(nitf.ic_at, b"M3")
    offsets, body = [], b""
    for k, piece in enumerate(pieces):
        if k in missing:
            offsets.append(None)
        else:
            offsets.append(len(body))
            body += piece
    nitf.data = mask_table(offsets, pad_bits, pad) + body
    path = os.path.join(outdir, name + ".ntf")
    nitf.write(path)
    finish_case(outdir, manifest, name, path, abpp)


def jpeg2000_masked(outdir, manifest, name, source_case):
    """An M8 segment from a GDAL-written C8 one: a block mask table with the
    offset of each tile's first tile-part (SOT) in the codestream. GDAL does
    not read M8: the reference pixels are GDAL's of the C8 file."""
    nitf = Nitf(os.path.join(outdir, source_case + ".ntf"))
    stream = nitf.data
    offsets = []
    at = 2  # after SOC: marker segments, then tile-parts
    while at + 4 <= len(stream):
        marker, length = struct.unpack(">HH", stream[at:at + 4])
        if marker == 0xFF90:  # SOT: Isot, Psot
            isot, psot = struct.unpack(">HI", stream[at + 4:at + 10])
            if len(offsets) == isot:
                offsets.append(at)
            at += psot
        elif marker == 0xFFD9:
            break
        else:
            at += 2 + length
    assert len(offsets) == nitf.nbpr * nitf.nbpc
    nitf.set(nitf.ic_at, b"M8")
    nitf.data = mask_table(offsets) + stream
    nitf.write(os.path.join(outdir, name + ".ntf"))
    finish_case(outdir, manifest, name, os.path.join(outdir, source_case + ".ntf"))


def twelve_bit(outdir, manifest, name, source_case):
    """NBPP 12 from a GDAL-written 16-bit segment: each block's samples
    packed two in three bytes the way GDAL unpacks them (first sample: b0
    and the high half of b1; second: low half of b2, low half of b1, high
    half of b2)."""
    nitf = Nitf(os.path.join(outdir, source_case + ".ntf"))
    samples = np.frombuffer(nitf.data, dtype=">u2").astype(np.uint32)
    blocks = nitf.nbpr * nitf.nbpc
    per_block = len(samples) // blocks
    packed = b""
    for k in range(blocks):
        s = samples[k * per_block:(k + 1) * per_block]
        if len(s) % 2:
            s = np.append(s, 0)
        v0, v1 = s[0::2], s[1::2]
        three = np.stack([v0 & 255, ((v0 >> 8) << 4) | ((v1 >> 4) & 15),
                          ((v1 & 15) << 4) | (v1 >> 8)], axis=1)
        block = three.astype(np.uint8).tobytes()
        packed += block[:(per_block * 12 + 7) // 8]
    nitf.set(nitf.nbpp_at, b"12")
    nitf.data = packed
    path = os.path.join(outdir, name + ".ntf")
    nitf.write(path)
    finish_case(outdir, manifest, name, path)


def jpeg12_blocks(outdir, manifest, name, data, size):
    """A C3 segment of 12-bit JPEG blocks of size x size pixels (partial ones
    at the right and bottom), each block's stream written by GDAL as a
    one-block image: GDAL 3.6 corrupts its heap when it writes 12-bit JPEG
    blocks itself."""
    bands, rows, cols = data.shape
    streams = []
    for top in range(0, rows, size):
        for left in range(0, cols, size):
            block = np.zeros((bands, size, size), dtype=data.dtype)
            part = data[:, top:top + size, left:left + size]
            block[:, :part.shape[1], :part.shape[2]] = part
            write_case(outdir, io.StringIO(), name + "_block", block, ["IC=C3"], 12)
            streams.append(Nitf(os.path.join(outdir, name + "_block.ntf")).data)
    write_case(outdir, io.StringIO(), name, data, ["IC=C3"], 12)
    nitf = Nitf(os.path.join(outdir, name + ".ntf"))
    grid = nitf.nbpp_at - 16
    nitf.set(grid, b"%04d%04d%04d%04d" % ((cols + size - 1) // size, (rows + size - 1) // size,
                                          size, size))
    nitf.data = b"".join(streams)
    path = os.path.join(outdir, name + ".ntf")
    nitf.write(path)
    finish_case(outdir, manifest, name, path, 12)


def jpeg_segments(stream):
    """The marker segments of a JPEG stream up to SOS, as (marker, bytes),
    and where the entropy-coded data after SOS begin."""
    at, segments = 2, []
    while at + 4 <= len(stream):
        marker, length = struct.unpack(">HH", stream[at:at + 4])
        segments.append((marker, stream[at:at + 2 + length]))
        at += 2 + length
        if marker == 0xFFDA:
            return segments, at
    raise ValueError("no SOS")


def default_tables(outdir, manifest, name, source_case, level):
    """A C3 stream without quantisation tables (MIL-STD-188-198A): the DQT
    segments of a GDAL-written one-block stream left out and an APP6 "NITF"
    segment naming quality `level`, so that a reader must use that level's
    default tables (the pixels differ from the source's)."""
    nitf = Nitf(os.path.join(outdir, source_case + ".ntf"))
    segments, entropy = jpeg_segments(nitf.data)
    kept = b""
    for marker, segment in segments:
        if marker == 0xFFE6 and segment[4:9] == b"NITF\0":
            # The image quality level: byte 18 after the marker's length.
            segment = segment[:20] + bytes([level]) + segment[21:]
        if marker != 0xFFDB:
            kept += segment
    nitf.data = b"\xff\xd8" + kept + nitf.data[entropy:]
    path = os.path.join(outdir, name + ".ntf")
    nitf.write(path)
    finish_case(outdir, manifest, name, path)


def jp2_ycbcr420(outdir, manifest, name, source_case):
    """A C8 segment holding a JP2 file (GDAL's JP2OpenJPEG driver, option
    YCBCR420: the RGB picture as Y, Cb and Cr, the last two at half
    resolution both ways), IREP YCbCr601 with bands Y, Cb, Cr."""
    nitf = Nitf(os.path.join(outdir, source_case + ".ntf"))
    ds = gdal.Open(os.path.join(outdir, source_case + ".ntf"))
    jp2 = os.path.join(outdir, name + ".jp2")
    gdal.GetDriverByName("JP2OpenJPEG").CreateCopy(jp2, ds, options=["YCBCR420=YES"])
    ds = None
    nitf.data = open(jp2, "rb").read()
    nitf.set(nitf.irep_at, b"YCbCr601")
    for at, band in zip(nitf.irepband_at, (b"Y ", b"Cb", b"Cr")):
        nitf.set(at, band)
    path = os.path.join(outdir, name + ".ntf")
    nitf.write(path)
    finish_case(outdir, manifest, name, path)


def signed_bytes(outdir, manifest, name, source_case):
    """PVTYPE SI over a GDAL-written 8-bit segment (GDAL 3.6 writes no
    signed bytes): the same bytes read as two's complement."""
    nitf = Nitf(os.path.join(outdir, source_case + ".ntf"))
    nitf.set(nitf.pvtype_at, b"SI ")
    path = os.path.join(outdir, name + ".ntf")
    nitf.write(path)
    finish_case(outdir, manifest, name, path)


def finish_case(outdir, manifest, name, path, abpp=None):
    """GDAL's pixels of `path` as the reference of case `name` (significant
    bits: ABPP unless given)."""
    shape = dump(path, os.path.join(outdir, name + ".raw"))
    if abpp is None:
        abpp = int(gdal.Open(path).GetMetadataItem("NITF_ABPP"))
    manifest.write("%s %d %d %d %d %d %d\n" % ((name,) + shape[:4] + (abpp, shape[4])))


def dump(dataset, out):
    """GDAL's pixels of `dataset` to `out`; returns (columns, rows, bands,
    bytes, signed)."""
    ds = gdal.Open(dataset)
    read = ds.ReadAsArray()
    if read.ndim == 2:
        read = read[np.newaxis, :, :]
    irep = (ds.GetMetadataItem("NITF_IREP") or "").strip()
    table = ds.GetRasterBand(1).GetColorTable() if ds.RasterCount == 1 else None
    if irep == "RGB/LUT" and table is not None:
        # One band through its colour table: the red, green and blue entries.
        entries = np.array([table.GetColorEntry(i)[:3] for i in range(table.GetCount())]
                           + [(0, 0, 0)] * (256 - table.GetCount()), dtype=np.uint8)
        read = np.transpose(entries[read[0]], (2, 0, 1))
    pixels = np.ascontiguousarray(np.transpose(read, (1, 2, 0)))
    if pixels.dtype == np.uint16:
        pixels = pixels.astype("<u2")
    elif pixels.dtype == np.int16:
        pixels = pixels.astype("<i2")
    pixels.tofile(out)
    # Signed samples: GDAL reads 16-bit ones as Int16, 8-bit ones as their
    # bytes (two's complement).
    pvtype = (ds.GetMetadataItem("NITF_PVTYPE") or "").strip()
    signed = 1 if pixels.dtype.kind == "i" or pvtype == "SI" else 0
    return read.shape[2], read.shape[1], read.shape[0], pixels.dtype.itemsize, signed


def main():
    if sys.argv[1] == "--dump":
        try:
            print("%d %d %d %d %d" % dump(sys.argv[2], sys.argv[3]))
        except Exception:  # GDAL cannot read the pixels
            print("unreadable")
        return
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "manifest.txt"), "w") as manifest:
        write_case(outdir, manifest, "mono8", noise(200, 300, 1, np.uint8, 255, 1), [], 8)
        write_case(outdir, manifest, "mono8_blocked", noise(200, 300, 1, np.uint8, 255, 2),
                   ["BLOCKXSIZE=128", "BLOCKYSIZE=64"], 8)
        write_case(outdir, manifest, "rgb8_700x1000", noise(1000, 700, 3, np.uint8, 255, 3),
                   ["BLOCKSIZE=512"], 8)
        write_case(outdir, manifest, "rgb16_abpp12", noise(90, 130, 3, np.uint16, 4095, 4),
                   ["BLOCKSIZE=64", "ABPP=12", "IREP=RGB"], 12)
        write_case(outdir, manifest, "mono16", noise(100, 160, 1, np.uint16, 65535, 5), [], 16)
        write_case(outdir, manifest, "rgb_jpeg", smooth(600, 700, 3, 0.3),
                   ["IC=C3", "BLOCKSIZE=256"], 8)
        write_case(outdir, manifest, "mono_jpeg", smooth(300, 500, 1, 1.1),
                   ["IC=C3", "BLOCKXSIZE=128", "BLOCKYSIZE=128"], 8)
        write_case(outdir, manifest, "rgb_jpeg_one_block", smooth(120, 200, 3, 2.0), ["IC=C3"], 8)
        # JPEG 2000 (GDAL's JP2OpenJPEG driver, reversible): one tile or
        # tiles as NITF blocks, 8 and 16 bits, one and three bands.
        write_case(outdir, manifest, "c8_mono8", noise(150, 230, 1, np.uint8, 255, 6),
                   ["IC=C8"], 8)
        write_case(outdir, manifest, "c8_rgb8_tiled", smooth(300, 420, 3, 0.7),
                   ["IC=C8", "BLOCKSIZE=128", "IREP=RGB"], 8)
        write_case(outdir, manifest, "c8_mono16_tiled", noise(200, 260, 1, np.uint16, 4095, 7),
                   ["IC=C8", "BLOCKXSIZE=128", "BLOCKYSIZE=64", "ABPP=12"], 12)
        write_case(outdir, manifest, "c8_rgb16", noise(90, 110, 3, np.uint16, 65535, 8),
                   ["IC=C8", "IREP=RGB"], 16)
        # Masked codings and 12-bit samples, made from GDAL-written files.
        jpeg2000_masked(outdir, manifest, "m8_rgb8_tiled", "c8_rgb8_tiled")
        masked_blocks(outdir, manifest, "nm_mono8_pad", "mono8_blocked", {1, 6}, 8, 77)
        masked_blocks(outdir, manifest, "nm_mono16_no_pad", "mono16", set(), 0, 0)
        masked_blocks(outdir, manifest, "m3_mono_jpeg", "mono_jpeg", {4}, 8, 200)
        twelve_bit(outdir, manifest, "nc_rgb12", "rgb16_abpp12")
        # Signed samples (PVTYPE SI): 16-bit with 12 significant bits,
        # uncompressed (RGB) and JPEG 2000 (three MONO bands: the library
        # delivers the first), and 8-bit.
        write_case(outdir, manifest, "si_rgb16_abpp12",
                   noise(70, 90, 3, np.int16, 2047, 9, -2048), ["ABPP=12", "IREP=RGB"], 12)
        write_case(outdir, manifest, "si_c8_rgb12",
                   noise(80, 100, 3, np.int16, 2047, 10, -2048), ["IC=C8", "ABPP=12"], 12)
        write_case(outdir, manifest, "mono8_small", noise(40, 60, 1, np.uint8, 255, 11), [], 8)
        signed_bytes(outdir, manifest, "si_mono8", "mono8_small")
        # C3 streams without quantisation tables at quality levels 2 to 5
        # (level 1: the corpus file jitc20_U_1125C.NTF).
        write_case(outdir, manifest, "mono_jpeg_small", smooth(96, 136, 1, 0.9), ["IC=C3"], 8)
        for level in range(2, 6):
            default_tables(outdir, manifest, "c3_default_tables_%d" % level, "mono_jpeg_small",
                           level)
        # JPEG 2000 in a JP2 file, YCbCr with 4:2:0 chroma (GDAL reads RGB).
        write_case(outdir, manifest, "c8_rgb8_480x640", smooth(640, 480, 3, 0.2), ["IC=C8"], 8)
        jp2_ycbcr420(outdir, manifest, "c8_jp2_ycbcr420", "c8_rgb8_480x640")
        # A 1,024 x 1,024 NSIF image in JPEG row blocks of 1,024 x 1.
        write_case(outdir, manifest, "c3_nsif_row_blocks", smooth(1024, 1024, 1, 0.4),
                   ["IC=C3", "BLOCKXSIZE=1024", "BLOCKYSIZE=1", "FHDR=NSIF01.00"], 8)
        # 12-bit JPEG (GDAL writes 16-bit samples as 12-bit JPEG, extended
        # sequential, with restart markers, and ABPP 16; the samples keep
        # their 12 bits): one block, blocks, masked blocks, and three bands
        # (YCbCr, chroma 4:2:0).
        write_case(outdir, manifest, "c3_mono12", smooth12(220, 300, 1, 0.5), ["IC=C3"], 12)
        jpeg12_blocks(outdir, manifest, "c3_mono12_blocked", smooth12(200, 300, 1, 1.5), 128)
        masked_blocks(outdir, manifest, "m3_mono12", "c3_mono12_blocked", {2, 3}, 0, 0, abpp=12)
        write_case(outdir, manifest, "c3_rgb12", smooth12(150, 190, 3, 2.5), ["IC=C3", "IREP=RGB"],
                   12)


if __name__ == "__main__":
    main()
