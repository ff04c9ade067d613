"""Packs PNG images into an Apple .icns or a Windows .ico container.

  pack_icons.py icns OUT PNG:TYPE...   (TYPE: ic07 = 128 px, ic08 = 256 px, ...)
  pack_icons.py ico OUT PNG...         (PNG entries, 256 px at most)

Both formats may hold PNG data as it stands, so no pixels are re-encoded.
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"pack_icons: {name} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def read(name):
    with open(name, "rb") as f:
        return f.read()


def pack_icns(out, specs):
    body = b""
    for spec in specs:
        name, _, kind = spec.rpartition(":")
        if len(kind) != 4 or not name:
            sys.exit(f"pack_icons: '{spec}' is not PNG:TYPE with a four-letter type")
        data = read(name)
        png_size(data, name)
        body += kind.encode("ascii") + struct.pack(">I", 8 + len(data)) + data
    with open(out, "wb") as f:
        f.write(b"icns" + struct.pack(">I", 8 + len(body)) + body)


def pack_ico(out, names):
    images = [read(n) for n in names]
    directory = b""
    offset = 6 + 16 * len(images)
    for name, data in zip(names, images):
        width, height = png_size(data, name)
        if width > 256 or height > 256:
            sys.exit(f"pack_icons: {name} is larger than 256 pixels")
        # A size of 256 is written as 0; 32 bits per pixel, one plane.
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(images))


def main(argv):
    if len(argv) < 4 or argv[1] not in ("icns", "ico"):
        sys.exit(__doc__)
    if argv[1] == "icns":
        pack_icns(argv[2], argv[3:])
    else:
        pack_ico(argv[2], argv[3:])


if __name__ == "__main__":
    main(sys.argv)
