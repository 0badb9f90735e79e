#!/usr/bin/python3
"""Writes the bundle's sounds (resources/*.mp3, resources/MuteChecker.caf): pure tones synthesised at
their stated frequencies and short silences, encoded by libsndfile (MP3 through its MPEG writer).

Run it again after changing a sound and commit the files:  /usr/bin/python3 scripts/gen_sounds.py
Needs libsndfile 1.1 or later (MP3 writing). Only the standard library is used (ctypes).
"""
import ctypes
import ctypes.util
import math
import os

RATE = 44100
AMPLITUDE = 0.5

SF_WRITE = 0x20
SF_FORMAT_CAF = 0x180000
SF_FORMAT_MPEG = 0x230000
SF_FORMAT_PCM_16 = 0x0002
SF_FORMAT_MPEG_LAYER_III = 0x0082


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


lib = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
lib.sf_open.restype = ctypes.c_void_p
lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
lib.sf_writef_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
lib.sf_writef_float.restype = ctypes.c_int64
lib.sf_close.argtypes = [ctypes.c_void_p]
lib.sf_strerror.restype = ctypes.c_char_p
lib.sf_strerror.argtypes = [ctypes.c_void_p]


def tone(frequency, seconds):
    n = int(RATE * seconds)
    # Short fades keep the start and end free of clicks.
    fade = int(RATE * 0.005)
    out = []
    for i in range(n):
        gain = min(1.0, i / fade, (n - 1 - i) / fade) if fade else 1.0
        out.append(AMPLITUDE * gain * math.sin(2 * math.pi * frequency * i / RATE))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples, fmt):
    info = SfInfo(0, RATE, 1, fmt, 0, 0)
    handle = lib.sf_open(path.encode(), SF_WRITE, ctypes.byref(info))
    if not handle:
        raise SystemExit("%s: %s" % (path, lib.sf_strerror(None).decode()))
    data = (ctypes.c_float * len(samples))(*samples)
    written = lib.sf_writef_float(handle, data, len(samples))
    lib.sf_close(handle)
    if written != len(samples):
        raise SystemExit("%s: short write" % path)
    print(path)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III
    write(os.path.join(out, "hz2000.mp3"), tone(2000, 2.0), mp3)
    write(os.path.join(out, "audio1000.mp3"), tone(1000, 3.0), mp3)
    write(os.path.join(out, "1KHZ-10s.mp3"), tone(1000, 10.0), mp3)
    write(os.path.join(out, "mute.mp3"), silence(1.0), mp3)
    write(os.path.join(out, "MuteChecker.caf"), silence(0.2), SF_FORMAT_CAF | SF_FORMAT_PCM_16)


if __name__ == "__main__":
    main()
