#!/usr/bin/env python3
"""Writes the seed corpora of the NDI link fuzz targets from the link's
reference frames and headers. Run from this folder; the files are committed."""
import os
import struct


def be32(v):
    return struct.pack('>I', v & 0xFFFFFFFF)


def utf16(text):
    return text.encode('utf-16-be')


def counted(text):
    return be32(len(text) * 2) + utf16(text)


BYTE_MAGIC = be32(8) + b'Vantiro\x00'
UTF16_MAGIC = be32(14) + utf16('Vantiro')


def frame(did, kind, payload='', magic=BYTE_MAGIC, samples=None):
    out = magic + be32(did) + be32(kind) + counted(payload)
    if samples is not None:
        out += be32(len(samples)) + samples
    return out


def frames_corpus():
    notice = '{"FPS":"30","Height":"1080","Width":"1920"}'
    samples = bytes((i * 7 + 3) & 0xFF for i in range(1920))
    seeds = {
        # control byte: bit 0 samples follow, bits 1-7 piece size - 1
        'type4_payload0': b'\x00' + frame(9999, 4, '0'),
        'type4_empty': b'\x08' + frame(9999, 4),
        'type19_quit': b'\x02' + frame(9999, 19),
        'hellos': b'\x06' + frame(0, 0, 'This is command socket!') + frame(1, 0, 'This is video socket!')
        + frame(2, 0, 'This is audio socket!'),
        'three_in_one_write': b'\xFE' + frame(9999, 5, '{"Cnt":"0","List":[]}') + frame(4, 18, '{"NDIErrorCode":"1"}')
        + frame(9999, 19),
        'notice_1080': b'\x00' + frame(7, 25, notice),
        'notice_720': b'\x14' + frame(7, 25, '{"FPS":"30","Height":"720","Width":"1280"}'),
        'audio_480x2': b'\x01' + frame(7, 27, '{"AudioRawDataSize":"1920"}', UTF16_MAGIC, samples),
        'null_payload': b'\x00' + BYTE_MAGIC + be32(9999) + be32(19) + be32(0xFFFFFFFF),
        'oversized_magic': b'\x00' + be32(65) + b'V' * 65,
        'oversized_payload': b'\x00' + BYTE_MAGIC + be32(1) + be32(1) + be32(1024 * 1024 + 2),
        'odd_payload': b'\x00' + BYTE_MAGIC + be32(1) + be32(1) + be32(3) + b'abc',
        'oversized_samples': b'\x01' + BYTE_MAGIC + be32(7) + be32(27) + be32(0) + be32(4 * 1024 * 1024 + 1),
        'truncated_magic': b'\x00' + bytes.fromhex('00000008 56616E'),
    }
    return seeds


def header(w, h, fps, size, counter):
    return struct.pack('<iiiii', w, h, fps, size, counter)


def segment_seed(capacity, last, segment):
    return struct.pack('<Ii', capacity, last) + segment


def header_corpus():
    pixels = bytes(range(64))
    return {
        'frame_4x4': segment_seed(64, -1, header(4, 4, 30, 64, 0) + pixels + bytes(12)),
        'frame_4x4_unchanged': segment_seed(64, 0, header(4, 4, 30, 64, 0) + pixels + bytes(12)),
        'frame_1080_counter_9999_short': segment_seed(1024, 9998, header(1920, 1080, 30, 8294400, 9999) + bytes(64)),
        'zero_size': segment_seed(64, -1, header(0, 0, 30, 0, 1) + bytes(44)),
        'too_wide': segment_seed(4096, -1, header(9000, 10, 30, 360000, 1) + bytes(64)),
        'bytes_mismatch': segment_seed(64, -1, header(4, 4, 30, 60, 1) + bytes(76)),
        'small_buffer': segment_seed(63, -1, header(4, 4, 30, 64, 1) + bytes(76)),
        'no_header': segment_seed(64, -1, bytes(19)),
    }


def write(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    write('corpus/ndiframereader', frames_corpus())
    write('corpus/ndisegmentheader', header_corpus())
