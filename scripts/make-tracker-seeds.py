#!/usr/bin/env python3
"""Writes tiny tracker modules (MOD, S3M, XM) as fuzzing seeds.

Each module has one short looped sample and one pattern with a few notes and
effects, so the loaders and the player reach their sample, pattern and effect
code. Usage: make-tracker-seeds.py DIR
"""
import math
import os
import struct
import sys


def sample(length=64):
    return bytes((int(100 * math.sin(2 * math.pi * i / length)) & 0xFF) for i in range(length))


def mod():
    smp = sample()
    out = bytearray(b"tovo seed".ljust(20, b"\0"))
    for i in range(31):
        if i == 0:
            out += b"sine".ljust(22, b"\0") + struct.pack(">HBBHH", len(smp) // 2, 0, 64, 0, len(smp) // 2)
        else:
            out += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([2, 127]) + bytes([0, 0] + [0] * 126) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    periods = [428, 381, 339, 320]
    effects = [(0x0, 0x37), (0xA, 0x04), (0xC, 0x20), (0xF, 0x06)]
    for row in range(0, 64, 4):
        for ch in range(4):
            period = periods[(row // 4 + ch) % 4]
            fx, arg = effects[(row // 4 + ch) % 4]
            cell = struct.pack(">BBBB", (1 & 0xF0) | (period >> 8), period & 0xFF, ((1 & 0x0F) << 4) | fx, arg)
            pattern[(row * 4 + ch) * 4:(row * 4 + ch) * 4 + 4] = cell
    return bytes(out + pattern + smp)


def s3m():
    smp = bytes((b + 128) & 0xFF for b in sample())  # unsigned samples
    orders = bytes([0, 0xFF])
    header = bytearray(b"tovo seed".ljust(28, b"\0"))
    header += bytes([0x1A, 16, 0, 0])
    header += struct.pack("<HHHHHH", len(orders), 1, 1, 0, 0x1320, 2)
    header += b"SCRM" + bytes([64, 6, 125, 0xB0, 0, 0]) + bytes(8) + struct.pack("<H", 0)
    header += bytes([0, 1, 8, 9] + [0xFF] * 28)
    # Layout: header (0x60) + orders + parapointers, then instrument, pattern, sample.
    pos = len(header) + len(orders) + 4
    inst_at = (pos + 15) // 16
    pat_at = inst_at + 5
    packed = bytearray()
    for row in range(64):
        if row % 8 == 0:
            packed += bytes([0x20 | 0x40 | 0x80 | (row // 8 % 4), 0x40 + row // 16, 1, 48, 0x01 + row // 8 % 6, 0x10])
        packed += b"\0"
    pattern = struct.pack("<H", len(packed) + 2) + packed
    smp_at = pat_at + (len(pattern) + 15) // 16
    inst = bytearray([1]) + b"sine.raw".ljust(12, b"\0")
    inst += bytes([smp_at >> 16]) + struct.pack("<H", smp_at & 0xFFFF)
    inst += struct.pack("<IIIBBBB I", len(smp), 0, len(smp), 64, 0, 0, 1, 8363)
    inst += bytes(12) + b"sine".ljust(28, b"\0") + b"SCRS"
    out = bytearray(header + orders + struct.pack("<HH", inst_at, pat_at))
    out += bytes(inst_at * 16 - len(out)) + inst
    out += bytes(pat_at * 16 - len(out)) + pattern
    out += bytes(smp_at * 16 - len(out)) + smp
    return bytes(out)


def xm():
    smp = sample()
    delta = bytearray()
    prev = 0
    for b in smp:
        delta.append((b - prev) & 0xFF)
        prev = b
    out = bytearray(b"Extended Module: " + b"tovo seed".ljust(20, b" ") + b"\x1A" + b"tovo".ljust(20, b" "))
    out += struct.pack("<HIHHHHHHHH", 0x0104, 276, 2, 0, 2, 1, 1, 1, 6, 125)
    out += bytes([0, 0] + [0] * 254)
    packed = bytearray()
    for row in range(16):
        for ch in range(2):
            if (row + ch) % 4 == 0:
                packed += bytes([0x80 | 0x1F, 49 + row % 12, 1, 0x40, 0x0A if ch else 0x00, 0x12])
            else:
                packed += bytes([0x80])
    out += struct.pack("<IBHH", 9, 0, 16, len(packed)) + packed
    inst = bytearray(b"sine".ljust(22, b"\0")) + bytes([0]) + struct.pack("<H", 1)
    inst += struct.pack("<I", 40) + bytes(96)
    inst += struct.pack("<12H", 0, 64, 10, 32, 20, 0, 0, 0, 0, 0, 0, 0) + bytes(48)
    inst += bytes([3, 0, 1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0]) + struct.pack("<H", 256) + bytes(22)
    out += struct.pack("<I", 4 + len(inst)) + inst
    out += struct.pack("<IIIBbBBbB", len(smp), 0, len(smp), 64, 0, 1, 128, 0, 0) + b"sine".ljust(22, b"\0")
    out += delta
    return bytes(out)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in (("seed.mod", mod()), ("seed.s3m", s3m()), ("seed.xm", xm())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
