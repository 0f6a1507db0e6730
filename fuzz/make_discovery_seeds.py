#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_discoveryanswer: camera answers to the
discovery probe, good and broken. Run from this folder; the files are committed."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def answer(ip=(192, 168, 1, 30), mac=bytes.fromhex("aabbcc000001"), model=b"BX-K100", name=b"Hall A",
           firmware=b"2.1.0", size=253):
    b = bytearray(253)
    b[10:14] = bytes(ip)
    b[14:20] = mac
    b[20:24] = bytes((255, 255, 255, 0))
    b[27:31] = bytes((192, 168, 1, 1))
    b[41:41 + min(32, len(model))] = model[:32]
    b[73:73 + min(32, len(name))] = name[:32]
    b[105:105 + min(148, len(firmware))] = firmware[:148]
    b = bytes(b)
    return b[:size] if size <= 253 else b + bytes(size - 253)


seeds = {
    "typical": answer(),
    "size_252": answer(size=252),
    "size_254": answer(size=254),
    "truncated_100": answer(size=100),
    "overlong_1000": answer(size=1000),
    "no_nul_from_41": answer(model=b"M" * 32, name=b"N" * 32, firmware=b"F" * 148),
    "model_without_nul": answer(model=b"M" * 32),
    "empty_model": answer(model=b""),
    "empty_firmware": answer(firmware=b""),
    "zero_mac": answer(mac=bytes(6)),
    "line_feeds": answer(model=b"BX-K100\n", name=b"Hall\nA", firmware=b"2.1\n"),
    "address_0.0.0.0": answer(ip=(0, 0, 0, 0)),
    "address_10.0.0.0": answer(ip=(10, 0, 0, 0)),
    "utf8_name": answer(name="Kamera Süd".encode()),
    "bad_utf8": answer(name=b"\xff\xfe\xc3"),
    "probe_text": __import__("base64").b64encode(
        bytes(b"PCEdit") + bytes([2]) + bytes(18) + bytes([2]) + bytes(6) + bytes([2]) + bytes(8) + bytes([2])
        + bytes(138)),
    "same_mac_case_and_move": answer(model=b"BX-K100") + answer(ip=(192, 168, 1, 31), model=b"bx-k100"),
    "same_mac_other_model": answer(model=b"BX-K100") + answer(model=b"BX-O300"),
    "update_into_invalid": answer() + answer(ip=(0, 0, 0, 0), firmware=b""),
    "empty": b"",
}

os.makedirs(os.path.join(HERE, "corpus", "discoveryanswer"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(HERE, "corpus", "discoveryanswer", name), "wb") as f:
        f.write(data)
