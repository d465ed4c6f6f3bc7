#!/usr/bin/python3
"""Measures the built songs and sound effects of a data folder.

Per song (data/sound/*.ogg): length, integrated loudness (LUFS, K-weighted
and gated), loudness range (LU, spread of the 3 s short-term loudness), the level at 80 Hz, 1 kHz and 10 kHz (third-octave bands of the
average spectrum, dB against the loudest of the three), stereo width (side
against mid energy, dB; -inf for mono), and the loop seam: the step from the
last sample to the first against the 99.9th percentile of all steps within
the song, per channel (the seam is clean when below half of it).

Per effect (data/sound/*.wav): length, peak, the level of its loudest 50 ms
(RMS, dBFS), the loss of energy through a 500 Hz high-pass (dB; a small loss
means the effect is heard on small speakers), and the share of its energy in
200-800 Hz.

Needs sox (to decode Ogg Vorbis), python3-numpy and python3-scipy
(scripts/install-deps.sh with TOVO_MEASURE_DEPS=1).

Usage: scripts/measure-audio.py [data folder, default build/demo/data]
"""
import glob
import math
import os
import subprocess
import sys
import wave

import numpy as np
from scipy import signal


def decode(path):
    """Samples as float frames x channels, and the rate."""
    if path.endswith(".wav"):
        with wave.open(path) as w:
            rate, channels = w.getframerate(), w.getnchannels()
            data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, channels).astype(np.float64) / 32768.0, rate
    info = subprocess.run(["soxi", "-r", path], capture_output=True, text=True, check=True)
    rate = int(info.stdout.strip())
    raw = subprocess.run(["sox", path, "-t", "f32", "-e", "floating-point", "-c", "2", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<f4").reshape(-1, 2).astype(np.float64), rate


def k_weighted(x, rate):
    """The two K-weighting stages (a high shelf near 1.7 kHz, a high-pass near 38 Hz)."""
    def shelf(f0, gain, q):
        a = 10 ** (gain / 40)
        w = 2 * math.pi * f0 / rate
        alpha = math.sin(w) / (2 * q)
        cw = math.cos(w)
        b = [a * ((a + 1) + (a - 1) * cw + 2 * math.sqrt(a) * alpha),
             -2 * a * ((a - 1) + (a + 1) * cw),
             a * ((a + 1) + (a - 1) * cw - 2 * math.sqrt(a) * alpha)]
        d = [(a + 1) - (a - 1) * cw + 2 * math.sqrt(a) * alpha,
             2 * ((a - 1) - (a + 1) * cw),
             (a + 1) - (a - 1) * cw - 2 * math.sqrt(a) * alpha]
        return b, d

    b1, a1 = shelf(1681.97, 3.99984, 0.7071752)
    b2, a2 = signal.butter(2, 38.1355, "highpass", fs=rate)
    return signal.lfilter(b2, a2, signal.lfilter(b1, a1, x, axis=0), axis=0)


def loudness(x, rate):
    k = k_weighted(x, rate)
    block, hop = int(0.4 * rate), int(0.1 * rate)
    power = (k ** 2).sum(axis=1)
    csum = np.concatenate([[0], np.cumsum(power)])
    starts = np.arange(0, len(k) - block + 1, hop)
    z = (csum[starts + block] - csum[starts]) / block
    lufs = lambda p: -0.691 + 10 * np.log10(np.maximum(p, 1e-12))
    z = z[lufs(z) > -70]
    if len(z) == 0:
        return -70.0
    z = z[lufs(z) > lufs(z.mean()) - 10]
    return float(lufs(z.mean()))


def loudness_range(x, rate):
    """Loudness range (LU): the spread between the 10th and 95th percentile of
    the short-term (3 s) loudness, gated at -70 LUFS and 20 LU under the mean."""
    k = k_weighted(x, rate)
    block, hop = int(3 * rate), int(1 * rate)
    power = (k ** 2).sum(axis=1)
    csum = np.concatenate([[0], np.cumsum(power)])
    starts = np.arange(0, max(len(k) - block + 1, 1), hop)
    z = (csum[np.minimum(starts + block, len(k))] - csum[starts]) / block
    lufs = lambda p: -0.691 + 10 * np.log10(np.maximum(p, 1e-12))
    z = z[lufs(z) > -70]
    if len(z) == 0:
        return 0.0
    st = lufs(z[lufs(z) > lufs(z.mean()) - 20])
    return float(np.percentile(st, 95) - np.percentile(st, 10))


def bands(x, rate):
    """Third-octave band levels of the average spectrum at 80 Hz, 1 kHz, 10 kHz."""
    mono = x.mean(axis=1)
    f, p = signal.welch(mono, rate, nperseg=8192)
    levels = []
    for centre in (80, 1000, 10000):
        lo, hi = centre / 2 ** (1 / 6), centre * 2 ** (1 / 6)
        sel = (f >= lo) & (f < hi)
        levels.append(10 * math.log10(p[sel].sum() + 1e-30))
    top = max(levels)
    return [level - top for level in levels]


def width(x):
    mid = (x[:, 0] + x[:, 1]) / 2
    side = (x[:, 0] - x[:, 1]) / 2
    s, m = (side ** 2).sum(), (mid ** 2).sum()
    return 10 * math.log10(s / m) if s > 0 else float("-inf")


def seam(x):
    """Per channel: the seam step and the 99.9th percentile step."""
    out = []
    for c in range(x.shape[1]):
        steps = np.abs(np.diff(x[:, c]))
        out.append((abs(x[0, c] - x[-1, c]), float(np.percentile(steps, 99.9))))
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/demo/data"
    sound = os.path.join(folder, "sound")
    print("song       length  LUFS   LRA   80Hz  1kHz 10kHz  width   seam/p99.9 (L, R)")
    for path in sorted(glob.glob(os.path.join(sound, "*.ogg"))):
        x, rate = decode(path)
        b = bands(x, rate)
        s = seam(x)
        ratio = " ".join("%.2f" % (step / p) for step, p in s)
        verdict = "ok" if all(step < 0.5 * p for step, p in s) else "JUMP"
        print("%-10s %5.1fs %6.1f %4.1f %5.1f %5.1f %5.1f %5.1fdB  %s %s" % (
            os.path.basename(path)[:-4], len(x) / rate, loudness(x, rate),
            loudness_range(x, rate), b[0], b[1], b[2],
            width(x), ratio, verdict))
    print()
    print("effect     length  peak  loudest 50 ms  loss through 500 Hz high-pass  200-800 Hz")
    for path in sorted(glob.glob(os.path.join(sound, "*.wav"))):
        x, rate = decode(path)
        mono = x.mean(axis=1)
        sos = signal.butter(4, 500, "highpass", fs=rate, output="sos")
        high = signal.sosfilt(sos, mono)
        loss = 10 * math.log10((mono ** 2).sum() / max((high ** 2).sum(), 1e-30))
        band = signal.sosfilt(signal.butter(4, [200, 800], "bandpass", fs=rate, output="sos"), mono)
        share = (band ** 2).sum() / max((mono ** 2).sum(), 1e-30)
        peak = 20 * math.log10(max(np.abs(mono).max(), 1e-9))
        window = min(len(mono), int(0.05 * rate))
        power = np.convolve(mono ** 2, np.ones(window) / window, mode="valid")
        loudest = 10 * math.log10(max(power.max(), 1e-12))
        print("%-10s %5.2fs %5.1f  %6.1f dB      %5.1f dB %-7s                %4.0f%%" % (
            os.path.basename(path)[:-4], len(mono) / rate, peak, loudest, loss,
            "ok" if loss < 10 else "TOO LOW", 100 * share))


if __name__ == "__main__":
    main()
