#!/usr/bin/env python3
"""Writes the program's two alert sounds into a folder (the run folder's res/): "ruri.wav", the
keyword-filter alarm, and "messenger_new_msg.wav", the new chat message. Short sine chimes drawn here,
so that no recording has to be kept in the repository.

Usage: make-sounds.py --out DIR
"""
import argparse
import math
import os
import struct
import wave

RATE = 22050


def chime(notes, length):
    """Notes as (frequency, start second); each fades out over `length` seconds."""
    total = int(RATE * (max(start for _, start in notes) + length))
    samples = [0.0] * total
    for frequency, start in notes:
        first = int(RATE * start)
        for i in range(int(RATE * length)):
            if first + i >= total:
                break
            t = i / RATE
            envelope = math.exp(-5.0 * t / length) * min(1.0, t / 0.005)
            samples[first + i] += 0.35 * envelope * math.sin(2 * math.pi * frequency * t)
    return samples


def write(path, samples):
    temp = path + ".tmp"
    with wave.open(temp, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
    os.replace(temp, path)


def main():
    parser = argparse.ArgumentParser(description="Writes the program's alert sounds")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    write(os.path.join(args.out, "ruri.wav"), chime([(988, 0.0), (1319, 0.12)], 0.45))
    write(os.path.join(args.out, "messenger_new_msg.wav"), chime([(784, 0.0), (1047, 0.09)], 0.35))


if __name__ == "__main__":
    main()
