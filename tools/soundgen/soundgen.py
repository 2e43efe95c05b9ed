#!/usr/bin/env python3
"""Synthesises the game's packaged sounds into assets/Sound/.

Every sound is built from a few oscillators, noise, simple filters and envelopes, seeded so that
two runs write the same bytes. Effects are short mono 22050 Hz 16-bit WAV files; the two music
loops are written as WAV and, when sox is on the PATH, converted to Ogg Vorbis (much smaller).
The loops wrap their note tails around the end of the buffer, so they repeat without a click.

    python3 tools/soundgen/soundgen.py            # writes into assets/Sound/
    python3 tools/soundgen/soundgen.py --out DIR  # somewhere else
    python3 tools/soundgen/soundgen.py --wav-only # keep the music as WAV too

Only the standard library is used; sox is optional.
"""

import argparse
import array
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import wave

RATE = 22050
TWO_PI = 2.0 * math.pi


# ----------------------------------------------------------------------------------------------
# Building blocks

def buf(seconds):
    return [0.0] * int(round(seconds * RATE))


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def env_adsr(n, attack, decay, sustain, release, total):
    """Linear attack, exponential-ish decay to sustain, linear release over the last `release` s."""
    a = max(1, int(attack * RATE))
    d = max(1, int(decay * RATE))
    r = max(1, int(release * RATE))
    length = int(total * RATE)
    if n < a:
        return n / a
    if n < a + d:
        t = (n - a) / d
        return 1.0 - (1.0 - sustain) * (1.0 - math.exp(-5.0 * t)) / (1.0 - math.exp(-5.0))
    if n < length - r:
        return sustain
    if n < length:
        return sustain * (length - n) / r
    return 0.0


def env_perc(n, attack, decay):
    """Fast attack, exponential decay with time constant `decay` seconds."""
    t = n / RATE
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


class OnePole:
    """One-pole low-pass; cutoff may change per sample."""

    def __init__(self):
        self.y = 0.0

    def __call__(self, x, cutoff):
        k = 1.0 - math.exp(-TWO_PI * min(cutoff, RATE * 0.45) / RATE)
        self.y += k * (x - self.y)
        return self.y


class SVF:
    """State-variable filter (trapezoidal form, stable at any cutoff): returns (low, band, high)."""

    def __init__(self):
        self.ic1 = 0.0
        self.ic2 = 0.0

    def __call__(self, x, cutoff, q):
        g = math.tan(math.pi * min(cutoff, RATE * 0.45) / RATE)
        k = 1.0 / max(q, 0.5)
        a1 = 1.0 / (1.0 + g * (g + k))
        a2 = g * a1
        a3 = g * a2
        v3 = x - self.ic2
        v1 = a1 * self.ic1 + a2 * v3
        v2 = self.ic2 + a2 * self.ic1 + a3 * v3
        self.ic1 = 2.0 * v1 - self.ic1
        self.ic2 = 2.0 * v2 - self.ic2
        return v2, v1, x - k * v1 - v2


def soft_clip(x):
    return math.tanh(x)


def normalise(samples, peak):
    top = max((abs(s) for s in samples), default=0.0)
    if top <= 0:
        return samples
    g = peak / top
    return [s * g for s in samples]


def fade_edges(samples, fade_in=0.002, fade_out=0.01):
    n = len(samples)
    fi = min(n, int(fade_in * RATE))
    fo = min(n, int(fade_out * RATE))
    for i in range(fi):
        samples[i] *= i / fi
    for i in range(fo):
        samples[n - 1 - i] *= i / fo
    return samples


def write_wav(path, samples):
    data = array.array("h", (max(-32767, min(32767, int(round(s * 32767.0)))) for s in samples))
    if sys.byteorder != "little":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


# ----------------------------------------------------------------------------------------------
# Effects

def sfx_button():
    """A soft rising 'pip' with a touch of click: a UI tap."""
    out = buf(0.09)
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        f = 900.0 + 700.0 * min(1.0, t / 0.03)
        phase += TWO_PI * f / RATE
        e = env_perc(n, 0.002, 0.022)
        out[n] = e * (math.sin(phase) + 0.25 * math.sin(2 * phase))
    return fade_edges(normalise(out, 0.6))


def bell(out, start, note, length, gain, bright=1.0):
    """Adds a glockenspiel-like note: inharmonic partials with their own decays."""
    f = midi_hz(note)
    partials = [(1.0, 1.0, 0.9), (2.0, 0.45 * bright, 0.45), (3.01, 0.2 * bright, 0.25),
                (4.2, 0.12 * bright, 0.12)]
    s0 = int(start * RATE)
    for i in range(int(length * RATE)):
        idx = s0 + i
        if idx >= len(out):
            break
        t = i / RATE
        v = 0.0
        for mult, amp, dec in partials:
            v += amp * math.sin(TWO_PI * f * mult * t) * math.exp(-t / (dec * length))
        v *= min(1.0, t / 0.003)
        out[idx] += gain * v


def sfx_win():
    """A bright rising arpeggio that lands on a shimmering major chord: level won."""
    out = buf(1.9)
    notes = [72, 76, 79, 84]
    for i, note in enumerate(notes):
        bell(out, i * 0.11, note, 0.6, 0.55)
    for note in (72, 76, 79, 84, 88):
        bell(out, 0.48, note, 1.4, 0.35)
    # A soft sparkle on top.
    rng = random.Random(11)
    for i in range(6):
        bell(out, 0.55 + i * 0.12, 96 + rng.choice([0, 4, 7]), 0.3, 0.12)
    return fade_edges(normalise(out, 0.75), fade_out=0.08)


def sfx_screech():
    """Tyres skidding: a squealing tone that wobbles and falls, over hissy band-passed noise."""
    rng = random.Random(21)
    out = buf(0.85)
    svf = SVF()
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        f = 2300.0 - 700.0 * t + 120.0 * math.sin(TWO_PI * 13.0 * t) + 60.0 * math.sin(TWO_PI * 31.0 * t)
        phase += TWO_PI * f / RATE
        tone = math.sin(phase) + 0.3 * math.sin(2.0 * phase + 0.5)
        _, band, _ = svf(rng.uniform(-1, 1), f * 1.2, 4.0)
        e = env_adsr(n, 0.02, 0.1, 0.8, 0.3, 0.85)
        out[n] = e * (0.9 * tone + 0.5 * band)
    return fade_edges(normalise(out, 0.55))


def sfx_spring():
    """A cartoon 'boing': a tone whose pitch bounces around a rising centre and settles."""
    out = buf(0.7)
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        centre = 220.0 + 260.0 * (1.0 - math.exp(-t / 0.12))
        wobble = 0.35 * math.exp(-t / 0.22) * math.sin(TWO_PI * 14.0 * t)
        f = centre * (1.0 + wobble)
        phase += TWO_PI * f / RATE
        e = env_perc(n, 0.004, 0.2)
        out[n] = e * (math.sin(phase) + 0.35 * math.sin(2 * phase) + 0.1 * math.sin(3 * phase))
    return fade_edges(normalise(out, 0.7), fade_out=0.05)


def sfx_wolf():
    """A cartoon howl: slides up, holds with vibrato, falls away; vowel-ish through two formants."""
    rng = random.Random(31)
    out = buf(1.7)
    f1, f2 = SVF(), SVF()

    def hold(t):
        return 630.0 + 20.0 * math.sin(TWO_PI * 0.8 * (t - 0.35))

    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        if t < 0.35:
            base = 330.0 + 300.0 * (t / 0.35) ** 0.7
        elif t < 1.1:
            base = hold(t)
        else:
            base = hold(1.1) - 330.0 * ((t - 1.1) / 0.6) ** 1.5
        vib = 1.0 + 0.018 * math.sin(TWO_PI * 5.5 * t) * min(1.0, t / 0.4)
        phase += TWO_PI * base * vib / RATE
        saw = 0.0
        for k in range(1, 7):
            saw += math.sin(k * phase) / k
        x = saw + 0.05 * rng.uniform(-1, 1)
        _, b1, _ = f1(x, 800.0, 5.0)
        _, b2, _ = f2(x, 1150.0, 6.0)
        e = env_adsr(n, 0.12, 0.2, 0.85, 0.45, 1.7)
        out[n] = e * (b1 + 0.6 * b2 + 0.15 * math.sin(phase))
    return fade_edges(normalise(out, 0.6), fade_out=0.06)


def sfx_bee():
    """A bee buzzing past: a fast-wobbling saw that swells in and out and dips in pitch."""
    rng = random.Random(41)
    out = buf(1.1)
    lp = OnePole()
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        pass_by = math.exp(-((t - 0.5) / 0.28) ** 2)
        f = 235.0 * (1.0 + 0.06 * (0.5 - t)) * (1.0 + 0.025 * math.sin(TWO_PI * 23.0 * t))
        phase += TWO_PI * f / RATE
        saw = 2.0 * ((phase / TWO_PI) % 1.0) - 1.0
        trem = 0.75 + 0.25 * math.sin(TWO_PI * 37.0 * t)
        x = lp(saw + 0.1 * rng.uniform(-1, 1), 1400.0 + 1600.0 * pass_by)
        out[n] = (0.25 + 0.75 * pass_by) * trem * x
    return fade_edges(normalise(out, 0.5), fade_in=0.03, fade_out=0.08)


def sfx_ballon():
    """A balloon popping: a sharp bright crack, a short rubbery squeak and a little thump."""
    rng = random.Random(51)
    out = buf(0.35)
    hp = SVF()
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        _, _, high = hp(rng.uniform(-1, 1), 1800.0, 0.9)
        crack = high * env_perc(n, 0.0005, 0.025)
        phase += TWO_PI * (180.0 - 90.0 * min(1.0, t / 0.08)) / RATE
        thump = math.sin(phase) * env_perc(n, 0.001, 0.05)
        squeak = math.sin(TWO_PI * (1300.0 - 2500.0 * t) * t) * env_perc(n, 0.002, 0.03) * 0.25
        out[n] = 1.3 * crack + 0.6 * thump + squeak
    return fade_edges(normalise(out, 0.8))


def sfx_gas():
    """A gas jet: hiss that swells in, sways in colour and tails off."""
    rng = random.Random(61)
    out = buf(1.0)
    svf = SVF()
    for n in range(len(out)):
        t = n / RATE
        cutoff = 3500.0 + 1200.0 * math.sin(TWO_PI * 2.5 * t)
        _, band, high = svf(rng.uniform(-1, 1), cutoff, 1.2)
        e = env_adsr(n, 0.08, 0.2, 0.7, 0.45, 1.0)
        out[n] = e * (0.7 * band + 0.3 * high)
    return fade_edges(normalise(out, 0.45))


def sfx_boom():
    """An explosion: a deep falling thud under a rumble of low-passed noise."""
    rng = random.Random(71)
    out = buf(1.4)
    lp1, lp2 = OnePole(), OnePole()
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        phase += TWO_PI * (90.0 * math.exp(-t / 0.25) + 32.0) / RATE
        thud = math.sin(phase) * env_perc(n, 0.003, 0.3)
        noise = lp2(lp1(rng.uniform(-1, 1), 1800.0 * math.exp(-t / 0.2) + 220.0), 900.0)
        rumble = 3.0 * noise * env_perc(n, 0.002, 0.38)
        crack = rng.uniform(-1, 1) * env_perc(n, 0.0005, 0.012)
        out[n] = soft_clip(1.6 * (thud + rumble + 0.5 * crack))
    return fade_edges(normalise(out, 0.85), fade_out=0.1)


def sfx_axe():
    """An axe: a quick whoosh through the air and a woody chop."""
    rng = random.Random(81)
    out = buf(0.55)
    svf = SVF()
    whoosh_len = 0.18
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        v = 0.0
        if t < whoosh_len:
            x = t / whoosh_len
            _, band, _ = svf(rng.uniform(-1, 1), 600.0 + 2400.0 * x, 2.5)
            v += 1.2 * band * math.sin(math.pi * x) ** 2
        tc = t - whoosh_len
        if tc >= 0:
            k = int(tc * RATE)
            phase += TWO_PI * (210.0 - 60.0 * min(1.0, tc / 0.05)) / RATE
            body = (math.sin(phase) + 0.5 * math.sin(2.7 * phase)) * env_perc(k, 0.001, 0.06)
            click = rng.uniform(-1, 1) * env_perc(k, 0.0003, 0.008)
            v += 0.9 * body + 0.8 * click
        out[n] = v
    return fade_edges(normalise(out, 0.8))


def sfx_shot():
    """A cartoon shot: a punchy pop with a short bright tail and a quick falling 'pew'."""
    rng = random.Random(91)
    out = buf(0.4)
    lp = OnePole()
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        noise = lp(rng.uniform(-1, 1), 6000.0 * math.exp(-t / 0.05) + 400.0)
        bang = 1.8 * noise * env_perc(n, 0.0005, 0.04)
        phase += TWO_PI * (1400.0 * math.exp(-t / 0.05) + 150.0) / RATE
        pew = 0.45 * math.sin(phase) * env_perc(n, 0.001, 0.07)
        out[n] = soft_clip(bang + pew)
    return fade_edges(normalise(out, 0.8))


def sfx_boomerang():
    """A spinning boomerang flying out and back: whirring noise pulses that speed up, then slow."""
    rng = random.Random(101)
    out = buf(1.2)
    svf = SVF()
    spin = 0.0
    for n in range(len(out)):
        t = n / RATE
        x = t / 1.2
        rate_hz = 9.0 + 9.0 * math.sin(math.pi * x)
        spin += TWO_PI * rate_hz / RATE
        pulse = 0.5 + 0.5 * math.cos(spin)
        pulse = pulse ** 3
        cutoff = 900.0 + 1500.0 * math.sin(math.pi * x)
        _, band, _ = svf(rng.uniform(-1, 1), cutoff, 3.0)
        level = 0.35 + 0.65 * math.sin(math.pi * x) ** 0.8
        out[n] = level * pulse * band
    return fade_edges(normalise(out, 0.6), fade_in=0.02, fade_out=0.06)


def sfx_wind():
    """A gust of wind: low noise that swells and fades while its colour drifts."""
    rng = random.Random(111)
    out = buf(2.2)
    svf = SVF()
    lp = OnePole()
    for n in range(len(out)):
        t = n / RATE
        swell = math.sin(math.pi * t / 2.2) ** 1.5
        cutoff = 350.0 + 650.0 * swell + 150.0 * math.sin(TWO_PI * 0.9 * t)
        low, band, _ = svf(rng.uniform(-1, 1), cutoff, 2.0)
        whistle = 0.08 * math.sin(TWO_PI * (700.0 + 200.0 * swell) * t) * swell
        out[n] = swell * lp(0.6 * low + 1.2 * band, 2500.0) + whistle
    return fade_edges(normalise(out, 0.55), fade_in=0.05, fade_out=0.1)


# ----------------------------------------------------------------------------------------------
# Music

class Loop:
    """A mono loop buffer; everything added past the end wraps to the start."""

    def __init__(self, seconds):
        self.samples = [0.0] * int(round(seconds * RATE))

    def add(self, start_s, voice):
        n0 = int(round(start_s * RATE))
        size = len(self.samples)
        for i, v in enumerate(voice):
            self.samples[(n0 + i) % size] += v


def voice_lead(note, dur):
    """A soft square-ish lead: odd harmonics, gentle vibrato, rounded envelope."""
    f = midi_hz(note)
    total = dur + 0.12
    out = [0.0] * int(total * RATE)
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        vib = 1.0 + 0.004 * math.sin(TWO_PI * 5.0 * t) * min(1.0, t / 0.25)
        phase += TWO_PI * f * vib / RATE
        v = math.sin(phase) + 0.28 * math.sin(3 * phase) + 0.1 * math.sin(5 * phase)
        out[n] = v * env_adsr(n, 0.01, 0.12, 0.6, 0.12, total)
    return out


def voice_marimba(note, gain=1.0):
    f = midi_hz(note)
    out = [0.0] * int(0.5 * RATE)
    for n in range(len(out)):
        t = n / RATE
        v = math.sin(TWO_PI * f * t) * math.exp(-t / 0.16)
        v += 0.3 * math.sin(TWO_PI * f * 4.0 * t) * math.exp(-t / 0.03)
        out[n] = gain * v * min(1.0, t / 0.002)
    return out


def voice_bass(note, dur):
    """A round plucked bass: triangle-like with a short decay."""
    f = midi_hz(note)
    total = dur + 0.05
    out = [0.0] * int(total * RATE)
    phase = 0.0
    for n in range(len(out)):
        phase += TWO_PI * f / RATE
        v = math.sin(phase) + 0.2 * math.sin(2 * phase) + 0.08 * math.sin(3 * phase)
        t = n / RATE
        e = min(1.0, t / 0.005) * (0.45 + 0.55 * math.exp(-t / 0.09))
        if t > dur:
            e *= max(0.0, 1.0 - (t - dur) / 0.05)
        out[n] = v * e
    return out


def voice_kick():
    out = [0.0] * int(0.25 * RATE)
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        phase += TWO_PI * (50.0 + 90.0 * math.exp(-t / 0.03)) / RATE
        out[n] = math.sin(phase) * math.exp(-t / 0.08)
    return out


def voice_snare(rng):
    out = [0.0] * int(0.2 * RATE)
    svf = SVF()
    for n in range(len(out)):
        t = n / RATE
        _, band, high = svf(rng.uniform(-1, 1), 2500.0, 0.9)
        tone = math.sin(TWO_PI * 190.0 * t) * math.exp(-t / 0.03)
        out[n] = (0.8 * (band + 0.5 * high) * math.exp(-t / 0.05) + 0.4 * tone)
    return out


def voice_hat(rng, open_hat=False):
    out = [0.0] * int((0.12 if open_hat else 0.05) * RATE)
    svf = SVF()
    decay = 0.04 if open_hat else 0.012
    for n in range(len(out)):
        t = n / RATE
        _, _, high = svf(rng.uniform(-1, 1), 7000.0, 0.8)
        out[n] = high * math.exp(-t / decay)
    return out


def voice_shaker(rng):
    out = [0.0] * int(0.06 * RATE)
    svf = SVF()
    for n in range(len(out)):
        t = n / RATE
        _, band, _ = svf(rng.uniform(-1, 1), 5000.0, 1.5)
        out[n] = band * math.sin(math.pi * min(1.0, t / 0.06)) ** 2
    return out


CHORDS = {
    "C": [60, 64, 67], "G": [55, 59, 62], "Am": [57, 60, 64], "F": [53, 57, 60],
    "Em": [52, 55, 59], "Dm": [50, 53, 57], "Bb": [58, 62, 65], "C7": [60, 64, 67, 70],
}
ROOTS = {"C": 36, "G": 43, "Am": 45, "F": 41, "Em": 40, "Dm": 38, "Bb": 46, "C7": 36}


def music_bgm():
    """The in-game loop: 120 BPM in C major, 12 bars (24 s), lead + marimba stabs + bass + drums."""
    bpm = 120.0
    step = 60.0 / bpm / 4.0          # a sixteenth note
    bar = step * 16
    bars = ["C", "G", "Am", "F", "C", "G", "F", "G", "Am", "Em", "F", "G"]
    # (start sixteenth, length in sixteenths, MIDI note) for each bar.
    melody = [
        [(0, 2, 76), (2, 2, 79), (4, 2, 76), (6, 2, 72), (8, 2, 74), (10, 2, 76), (12, 4, 79)],
        [(0, 2, 71), (2, 2, 74), (4, 4, 79), (8, 2, 77), (10, 2, 76), (12, 4, 74)],
        [(0, 2, 72), (2, 2, 76), (4, 4, 81), (8, 2, 79), (10, 2, 76), (12, 4, 72)],
        [(0, 2, 72), (2, 2, 69), (4, 2, 72), (6, 2, 77), (8, 4, 76), (12, 4, 74)],
        [(0, 2, 76), (2, 2, 79), (4, 4, 84), (8, 2, 83), (10, 2, 79), (12, 4, 76)],
        [(0, 2, 74), (2, 2, 79), (4, 2, 83), (6, 2, 81), (8, 6, 79), (14, 2, 74)],
        [(0, 3, 77), (3, 1, 76), (4, 2, 77), (6, 2, 81), (8, 2, 79), (10, 2, 77), (12, 2, 76),
         (14, 2, 74)],
        [(0, 4, 74), (4, 2, 71), (6, 2, 74), (8, 8, 79)],
        [(0, 2, 81), (2, 2, 79), (4, 2, 76), (6, 2, 79), (8, 4, 81), (12, 4, 84)],
        [(0, 2, 83), (2, 2, 79), (4, 4, 76), (8, 2, 79), (10, 2, 83), (12, 4, 79)],
        [(0, 2, 81), (2, 2, 77), (4, 2, 72), (6, 2, 77), (8, 2, 81), (10, 2, 79), (12, 4, 77)],
        [(0, 4, 79), (4, 2, 74), (6, 2, 71), (8, 4, 74)],
    ]
    rng = random.Random(201)
    total = bar * len(bars)
    lead, keys, bass, drums = Loop(total), Loop(total), Loop(total), Loop(total)
    kick = voice_kick()
    snare = voice_snare(rng)
    hats = [voice_hat(rng) for _ in range(4)]
    open_hat = voice_hat(rng, True)
    for b, chord in enumerate(bars):
        t0 = b * bar
        for s, length, note in melody[b]:
            lead.add(t0 + s * step, voice_lead(note, length * step * 0.92))
        # Off-beat chord stabs on the "and" of each beat.
        for beat in range(4):
            for note in CHORDS[chord]:
                keys.add(t0 + (beat * 4 + 2) * step, voice_marimba(note + 12, 0.5))
        # Bouncing eighth-note bass: root and octave.
        root = ROOTS[chord]
        for e in range(8):
            note = root + (12 if e % 2 else 0)
            if e == 7:
                note = root + 7
            bass.add(t0 + e * 2 * step, voice_bass(note, step * 1.7))
        for beat in range(4):
            if beat in (0, 2):
                drums.add(t0 + beat * 4 * step, kick)
            else:
                drums.add(t0 + beat * 4 * step, snare)
            for half in range(2):
                hat = open_hat if (beat == 3 and half == 1 and b % 4 == 3) else hats[(beat * 2 + half) % 4]
                drums.add(t0 + (beat * 4 + half * 2) * step, [0.35 * v for v in hat])
        if b % 4 == 3:
            drums.add(t0 + 14 * step, [0.7 * v for v in kick])
    mix = [0.30 * l + 0.24 * k + 0.26 * bs + 0.45 * d
           for l, k, bs, d in zip(lead.samples, keys.samples, bass.samples, drums.samples)]
    return normalise(mix, 0.7)


def music_bgm_calm():
    """A gentler loop for menus: 100 BPM in F major, 8 bars (19.2 s), marimba arpeggios, bass, shaker."""
    bpm = 100.0
    step = 60.0 / bpm / 4.0
    bar = step * 16
    bars = ["F", "Dm", "Bb", "C", "F", "Dm", "Bb", "C7"]
    chord_notes = {"F": [65, 69, 72, 77], "Dm": [62, 65, 69, 74], "Bb": [62, 65, 70, 74],
                   "C": [64, 67, 72, 76], "C7": [64, 67, 70, 76]}
    roots = {"F": 41, "Dm": 38, "Bb": 46, "C": 36, "C7": 36}
    # A motif over the arpeggio: sixteenth index -> offset into the chord (high notes).
    pattern = [0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 2, 1]
    tune = [
        [(0, 4, 81), (4, 2, 79), (6, 2, 77), (8, 8, 81)],
        [(0, 4, 77), (4, 2, 76), (6, 2, 74), (8, 8, 77)],
        [(0, 2, 74), (2, 2, 77), (4, 4, 82), (8, 4, 81), (12, 4, 79)],
        [(0, 8, 79), (8, 4, 76), (12, 4, 72)],
        [(0, 4, 81), (4, 2, 84), (6, 2, 81), (8, 8, 79)],
        [(0, 4, 77), (4, 2, 81), (6, 2, 77), (8, 8, 74)],
        [(0, 2, 74), (2, 2, 77), (4, 2, 82), (6, 2, 86), (8, 4, 84), (12, 4, 82)],
        [(0, 6, 79), (6, 2, 77), (8, 8, 76)],
    ]
    rng = random.Random(301)
    total = bar * len(bars)
    arp, lead, bass, perc = Loop(total), Loop(total), Loop(total), Loop(total)
    kick = voice_kick()
    shakers = [voice_shaker(rng) for _ in range(4)]
    for b, chord in enumerate(bars):
        t0 = b * bar
        notes = chord_notes[chord]
        for s in range(16):
            gain = 0.55 if s % 4 == 0 else 0.35
            arp.add(t0 + s * step, voice_marimba(notes[pattern[s]], gain))
        for s, length, note in tune[b]:
            lead.add(t0 + s * step, voice_lead(note, length * step * 0.95))
        root = roots[chord]
        for q, (s, note) in enumerate([(0, root), (6, root + 7), (8, root + 12), (14, root + 7)]):
            bass.add(t0 + s * step, voice_bass(note, step * (5.5 if q % 2 == 0 else 1.6)))
        for beat in range(4):
            if beat in (0, 2):
                perc.add(t0 + beat * 4 * step, [0.6 * v for v in kick])
            for s in range(2):
                perc.add(t0 + (beat * 4 + s * 2 + 1) * step, [0.4 * v for v in shakers[(beat + s) % 4]])
    mix = [0.32 * a + 0.26 * l + 0.28 * bs + 0.45 * p
           for a, l, bs, p in zip(arp.samples, lead.samples, bass.samples, perc.samples)]
    return normalise(mix, 0.65)


# Feedback on the number: gate pings in six steps of pitch, a thud for a loss, a pop for each
# meeting in the war, a coin chime for the winnings and a sting for a lost run.

PING_NOTES = [72, 74, 76, 79, 81, 84]  # a major pentatonic climb, C5 up to C6


def sfx_ping(step):
    """A bright two-partial ping with a quick upward flick; higher for a bigger number."""
    def make():
        note = PING_NOTES[step]
        out = buf(0.32)
        f = midi_hz(note)
        phase = 0.0
        for n in range(len(out)):
            t = n / RATE
            bend = 1.0 + 0.06 * math.exp(-t / 0.012)  # starts a touch sharp, settles
            phase += TWO_PI * f * bend / RATE
            e = env_perc(n, 0.002, 0.09)
            out[n] = e * (math.sin(phase) + 0.35 * math.sin(2.0 * phase) + 0.12 * math.sin(3.0 * phase))
        return fade_edges(normalise(out, 0.55), fade_out=0.04)
    return make


def sfx_thud():
    """A dull knock of the number against something hard: low sine drop and a muffled click."""
    rng = random.Random(23)
    out = buf(0.3)
    lp = OnePole()
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        phase += TWO_PI * (150.0 * math.exp(-t / 0.05) + 55.0) / RATE
        body = math.sin(phase) * env_perc(n, 0.001, 0.08)
        knock = lp(rng.uniform(-1, 1), 1200.0) * env_perc(n, 0.0005, 0.02)
        out[n] = soft_clip(1.4 * (body + 1.5 * knock))
    return fade_edges(normalise(out, 0.75), fade_out=0.05)


def sfx_pop():
    """A tiny soft pop for two figures meeting in the war (many of them overlap)."""
    rng = random.Random(5)
    out = buf(0.09)
    phase = 0.0
    lp = OnePole()
    for n in range(len(out)):
        t = n / RATE
        phase += TWO_PI * (900.0 * math.exp(-t / 0.015) + 300.0) / RATE
        out[n] = (math.sin(phase) * env_perc(n, 0.001, 0.018)
                  + 0.4 * lp(rng.uniform(-1, 1), 3000.0) * env_perc(n, 0.0005, 0.006))
    return fade_edges(normalise(out, 0.4))


def sfx_coin():
    """Coins for the winnings: two quick bright bells, a fifth apart, and a shimmer."""
    out = buf(0.7)
    bell(out, 0.0, 88, 0.35, 0.5, bright=1.3)
    bell(out, 0.07, 95, 0.55, 0.45, bright=1.3)
    bell(out, 0.16, 100, 0.4, 0.2)
    return fade_edges(normalise(out, 0.6), fade_out=0.05)


def sfx_fail():
    """A lost run: two falling 'wah' notes and a low, sagging last one."""
    out = buf(1.2)
    lp = OnePole()
    phase = 0.0
    for n in range(len(out)):
        t = n / RATE
        if t < 0.28:
            note, local = 67, t
        elif t < 0.56:
            note, local = 66, t - 0.28
        else:
            note, local = 65, t - 0.56
        sag = 1.0 - (0.06 * (local / 0.64) if t >= 0.56 else 0.0)
        f = midi_hz(note - 12) * sag
        phase += TWO_PI * f / RATE
        wah = 700.0 + 1400.0 * math.sin(math.pi * min(1.0, local / (0.64 if t >= 0.56 else 0.28)))
        saw = 2.0 * ((phase / TWO_PI) % 1.0) - 1.0
        e = min(1.0, local / 0.01) * (math.exp(-local / 0.5) if t >= 0.56 else 1.0 - 0.4 * local / 0.28)
        out[n] = lp(saw, wah) * e
    return fade_edges(normalise(out, 0.6), fade_out=0.1)


# ----------------------------------------------------------------------------------------------

EFFECTS = {
    "button": sfx_button,
    "win": sfx_win,
    "screech": sfx_screech,
    "spring": sfx_spring,
    "wolf": sfx_wolf,
    "bee": sfx_bee,
    "ballon": sfx_ballon,
    "gas": sfx_gas,
    "boom": sfx_boom,
    "axe": sfx_axe,
    "shot": sfx_shot,
    "boomerang": sfx_boomerang,
    "wind": sfx_wind,
    "ping0": sfx_ping(0),
    "ping1": sfx_ping(1),
    "ping2": sfx_ping(2),
    "ping3": sfx_ping(3),
    "ping4": sfx_ping(4),
    "ping5": sfx_ping(5),
    "thud": sfx_thud,
    "pop": sfx_pop,
    "coin": sfx_coin,
    "fail": sfx_fail,
}

MUSIC = {
    "BGM": music_bgm,
    "bgm": music_bgm_calm,
}


def remove_stale(out_dir, name, keep_ext):
    for ext in (".wav", ".ogg"):
        path = os.path.join(out_dir, name + ext)
        if ext != keep_ext and os.path.exists(path):
            os.remove(path)


def main():
    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(repo, "assets", "Sound"))
    parser.add_argument("--wav-only", action="store_true", help="do not convert the music to Ogg")
    parser.add_argument("--only", nargs="*", help="names to generate (default: all)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    sox = None if args.wav_only else shutil.which("sox")

    for name, make in EFFECTS.items():
        if args.only and name not in args.only:
            continue
        path = os.path.join(args.out, name + ".wav")
        write_wav(path, make())
        remove_stale(args.out, name, ".wav")
        print("wrote", path)

    for name, make in MUSIC.items():
        if args.only and name not in args.only:
            continue
        samples = make()
        if sox:
            with tempfile.TemporaryDirectory() as tmp:
                wav = os.path.join(tmp, name + ".wav")
                write_wav(wav, samples)
                ogg = os.path.join(args.out, name + ".ogg")
                subprocess.run([sox, wav, "-C", "3", ogg], check=True)
            remove_stale(args.out, name, ".ogg")
            print("wrote", ogg)
        else:
            path = os.path.join(args.out, name + ".wav")
            write_wav(path, samples)
            remove_stale(args.out, name, ".wav")
            print("wrote", path)


if __name__ == "__main__":
    main()
