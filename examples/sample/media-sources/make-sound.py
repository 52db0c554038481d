#!/usr/bin/env python3
"""Writes the sample's two sounds, 16-bit mono at 12 kHz: the background music, theme.wav, eight
seconds of soft sine chords (C, A minor, F, G, two seconds each, a slow arpeggio over a held root)
that loop without a click; and the first step's voice-over, welcome.wav, a rising three-note chime
of two and a half seconds. Every sample is computed here; no outside material."""
import math, struct, sys, wave

RATE = 12000
CHORD_SECONDS = 2.0
# Root and arpeggio of each chord, in Hz.
CHORDS = [
    (130.81, (261.63, 329.63, 392.00, 523.25)),  # C
    (110.00, (220.00, 261.63, 329.63, 440.00)),  # A minor
    (87.31, (174.61, 220.00, 261.63, 349.23)),   # F
    (98.00, (196.00, 246.94, 293.66, 392.00)),   # G
]

def envelope(t, length, attack=0.04):
    """Rises over `attack` seconds and falls away to silence at `length`: no step at either end."""
    if t < 0 or t >= length:
        return 0.0
    rise = min(1.0, t / attack)
    return rise * (1.0 - t / length) ** 2

def theme_at(i):
    t = i / RATE
    chord = int(t // CHORD_SECONDS)
    root, notes = CHORDS[chord]
    local = t - chord * CHORD_SECONDS
    value = 0.25 * math.sin(2 * math.pi * root * t) * envelope(local, CHORD_SECONDS, 0.2)
    note_length = CHORD_SECONDS / len(notes)
    for n, frequency in enumerate(notes):
        value += 0.35 * math.sin(2 * math.pi * frequency * t) * envelope(local - n * note_length, CHORD_SECONDS - n * note_length)
    return value

CHIME_SECONDS = 2.5
# Each note: start (s), frequency (Hz); a bell-like tone with a quieter octave above it.
CHIME = [(0.0, 523.25), (0.35, 659.25), (0.7, 783.99)]

def chime_at(i):
    t = i / RATE
    value = 0.0
    for start, frequency in CHIME:
        local = t - start
        shape = envelope(local, CHIME_SECONDS - start, 0.01)
        value += 0.3 * shape * (math.sin(2 * math.pi * frequency * t) + 0.3 * math.sin(4 * math.pi * frequency * t))
    return value

def write(path, seconds, sample_at):
    count = int(RATE * seconds)
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, sample_at(i))) * 12000)) for i in range(count))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)

if __name__ == "__main__":
    write(sys.argv[1] if len(sys.argv) > 1 else "theme.wav", CHORD_SECONDS * len(CHORDS), theme_at)
    write(sys.argv[2] if len(sys.argv) > 2 else "welcome.wav", CHIME_SECONDS, chime_at)
