#!/usr/bin/env python3
"""Writes the hand-made seed inputs under fuzz/corpus/ (run from anywhere).

state:   one choice byte (entry, seekable, read size; see state_fuzzer.cpp),
         then the state bytes: "KORVAX", version, count, (id, value) records,
         and from version 2 the custom-state length.
process: scripts in process_fuzzer.cpp's format.
text:    operations in text_fuzzer.cpp's format.
pixfmt:  a header in pixfmt_fuzzer.cpp's format, then pixels.
art:     a selector byte (art_fuzzer.cpp), then the committed atlas or dial
         strip, small ones of the same formats, or an entry: column, caret,
         anchor, pointer x and text.
lv2:     steps in lv2_fuzzer.cpp's format.
"""
import gzip
import os
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    os.makedirs(os.path.join(root, target), exist_ok=True)
    with open(os.path.join(root, target, name), "wb") as f:
        f.write(data)


def state(version, records, custom=b"\0\0\0\0"):
    body = b"KORVAX" + struct.pack("<II", version, len(records))
    body += b"".join(struct.pack("<Id", i, v) for i, v in records)
    return body + (custom if version >= 2 else b"")


# The effect's default state as the plug-in saves it (90 bytes; values read off getState).
DEFAULT = [(0, 0.3334154506719389), (1, 0.5), (2, 0.13913913677182776), (3, 0.0), (4, 0.0), (5, 0.0)]
default = state(2, DEFAULT)
assert len(default) == 90

# Choice byte: bits 0-1 entry (0 component, 1 setComponentState, 2 controller
# setState), bit 2 not seekable, bits 3-7 read size.
write("state", "default_component", b"\x00" + default)
write("state", "default_controller_nonseekable_3byte_reads", bytes([1 | 4 | 3 << 3]) + default)
write("state", "default_controller_state", b"\x02" + default)
write("state", "version1_no_custom_length", b"\x00" + state(1, DEFAULT[:3]))
write("state", "bad_magic", b"\x00" + b"KORVAY" + default[6:])
write("state", "unknown_version", b"\x00" + state(7, DEFAULT))
write("state", "huge_count_few_bytes", b"\x00" + b"KORVAX" + struct.pack("<II", 2, 0xFFFFFFF0) + b"\0" * 12)
write("state", "truncated_record", b"\x04" + default[:31])
write("state", "unknown_id_and_nan", b"\x00" + state(2, [(99, 0.5), (0, float("nan")), (1, float("inf"))]))
write("state", "custom_length_over_limit", b"\x00" + state(2, DEFAULT, struct.pack("<I", 67108865)))
write("state", "custom_block_without_loader", b"\x00" + state(2, DEFAULT, struct.pack("<I", 5) + b"hello"))


def u16(v):
    return struct.pack("<H", v)


def stereo_block(samples, points=b"\x00", events=b"\x00", context=b"\x00"):
    """One process operation (kind 5): a stereo in, stereo out block."""
    s = bytes([5, 3]) + u16(samples)
    s += bytes([1, 1]) + bytes([1, 1])            # one stereo input bus, one stereo output bus
    s += bytes([2, 20, 2, 30]) + bytes([1, 1])    # two fresh input channels, bus kept, not silent
    s += bytes([2, 40, 2, 50]) + bytes([1, 1])    # two fresh output channels
    s += bytes([1, 1, 1, 0])                      # inputs, outputs, 32-bit, real-time
    s += points + b"\x01" + b"\x01"               # input changes attached, output changes attached
    s += events + b"\x01" + b"\x01"               # input events attached, output events attached
    return s + context


# Header: no arrangement, a setup of its own: 48000 Hz, maximum block 512, real-time.
header = bytes([0, 1, 0, 3, 0])
write("process", "one_block_512", header + stereo_block(512))
automation = bytes([3]) + bytes([0, 2]) + u16(100) + bytes([60]) \
    + bytes([1, 2]) + u16(200) + bytes([8]) + bytes([2, 2]) + u16(300) + bytes([9])
write("process", "automation_nan_inf", header + stereo_block(512, points=automation))
notes = bytes([2]) + bytes([2]) + u16(10) + bytes([0, 60, 1, 0]) + struct.pack("<i", -1) + bytes([1]) \
    + bytes([2]) + u16(20) + bytes([0, 60, 1, 1]) + struct.pack("<i", -1) + bytes([1])
write("process", "notes", header + stereo_block(256, events=notes))
# A block of 4096 after a setup that announced 64, processing switched off and
# on, setupProcessing between blocks, null ProcessData.
write("process", "longer_than_max_block",
      bytes([0, 1, 0, 2, 0]) + stereo_block(4096) + bytes([0, 0, 0, 1]) + bytes([2, 1, 1, 0])
      + stereo_block(1000) + bytes([3]))


def utf16(text):
    return text.encode("utf-16-le")


def parse(pid, text):
    units = utf16(text)
    return bytes([0, pid, 0, len(units) // 2]) + units


def display(pid, pick):
    return bytes([1, pid, pick])


write("text", "frequency_texts", parse(0, "1000") + parse(0, "2e+04") + parse(0, "-inf") + display(0, 2))
write("text", "order_texts", parse(1, "4") + parse(1, "3.5") + parse(1, "nan") + display(1, 8))
write("text", "bandwidth_and_controllers", parse(2, "1.4") + parse(3, "0.50") + display(2, 9) + display(4, 10))
write("text", "unterminated_128", bytes([0, 0, 1]) + utf16("9" * 128))
write("text", "conversions", bytes([2, 0, 8, 2, 1, 9, 2, 2, 10, 2, 6, 3]))


def pixfmt(bits, pad, masks, width, height, y0, y1, dst, src_w, src_h, pixels):
    v = bytes([24, 1, bits, 1, pad, 0]) + b"".join(bytes([m]) for m in masks)
    frame = bytes([1, width, 1, height, 1, y0, 1, y1 - y0]) + u16(dst)
    src = bytes([1, 0, 1, 0, 1, src_w, 1, src_h, 1, 0])
    return v + frame + src + pixels


rgba = bytes(range(64))
# Mask picks 0-2 are 0xFF0000, 0x00FF00, 0x0000FF; 3-5 the 565 masks.
write("pixfmt", "bgrx32_4x4", pixfmt(3, 2, [0, 1, 2], 4, 4, 0, 4, 64, 4, 4, rgba))
write("pixfmt", "rgb565_scaled", pixfmt(2, 2, [3, 4, 5], 7, 3, 1, 3, 64, 4, 4, rgba))
write("pixfmt", "depth8_msb", pixfmt(0, 0, [8, 9, 10], 5, 2, 0, 2, 32, 2, 2, rgba[:16]))


art = os.path.join(os.path.dirname(root), "..", "plugins", "filter", "velmor", "art")
with open(os.path.join(art, "caption_atlas.bin"), "rb") as f:
    write("art", "embedded_atlas", b"\x00" + f.read())
with open(os.path.join(art, "dial_strip.png"), "rb") as f:
    write("art", "embedded_strip", b"\x01" + f.read())
# Small inputs of the same formats mutate and decode faster and, with the
# expansions from grey and from a palette, reach more of the decoders.
def glyph(code, advance, left, top, width, height):
    return bytes([code, advance, left & 0xFF, top & 0xFF, width, height]) + bytes(range(1, width * height + 1))


records = bytes([16, 2]) + glyph(ord("1"), 5, 0, 8, 2, 3) + glyph(ord("0"), 6, 1, 8, 3, 2) \
    + bytes([64, 1]) + glyph(ord("1"), 20, -1, 40, 4, 4)
write("art", "small_atlas", b"\x00" + b"s\0" + gzip.compress(records, mtime=0))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def blank_strip(colour_type, bytes_per_pixel, extra=b""):
    """The dial strip's size (65 frames of 36 x 36), every pixel zero."""
    width, height = 65 * 36, 36
    rows = b"".join(b"\0" + bytes(width * bytes_per_pixel) for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return b"\x01\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra \
        + png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b"")


write("art", "small_strip_grey", blank_strip(0, 1))
write("art", "small_strip_rgba", blank_strip(6, 4))
write("art", "small_strip_palette", blank_strip(3, 1, png_chunk(b"PLTE", b"\x10\x20\x30") + png_chunk(b"tRNS", b"\x80")))
write("art", "entry_selected", bytes([2, 1, 6, 0, 16]) + b"200 Hz")
write("art", "entry_long_out_of_range", bytes([2, 0, 0x7F, 0x80, 0x7F]) + b"1234567890" * 6 + b"12345")


# lv2: an opcode byte per step, then its operands (lv2_fuzzer.cpp, Step).
def lv2_control(port, value):
    # 200: a double of its own follows; 0: taken as it is.
    return bytes([0, port, 200]) + struct.pack("<d", value) + b"\0"


def lv2_run(frames, sequence=b"\0"):
    return bytes([2]) + u16(frames) + sequence


def lv2_controller(time, channel, controller, value):
    # Frame time, a MIDI event, three bytes, built as a control change.
    return b"\0" + u16(time) + bytes([0, 3, 1, 1, channel, controller - 70, value])


def lv2_events(*events):
    # Structured events in frames (unit 0), not stretched afterwards.
    return bytes([3, 0, len(events)]) + b"".join(events) + b"\1"


def lv2_restore(component, ports, fresh=True):
    # Each property: kept, its saved type and flags, then how its value is made.
    prop = lambda value: bytes([1, 0, 1]) + value
    return bytes([4, 0 if fresh else 1]) + prop(component) + prop(ports) + bytes([1, 1])


write("lv2", "controls_and_runs", lv2_control(0, 1000.0) + lv2_control(1, 3.0) + lv2_control(2, 0.5)
      + lv2_run(512) + lv2_run(4096) + lv2_run(0))
# NaN, infinity and minus infinity, each taken as it is.
write("lv2", "nan_and_infinite_controls", bytes([0, 0, 8, 0, 0, 1, 9, 0, 0, 2, 10, 0]) + lv2_run(64))
write("lv2", "midi_controllers", lv2_run(256, lv2_events(lv2_controller(0, 0, 70, 100),
                                                         lv2_controller(128, 1, 71, 20),
                                                         lv2_controller(300, 15, 72, 127))))
write("lv2", "raw_sequence", lv2_run(64, bytes([2]) + u16(24) + struct.pack("<qII", 10, 0xFFFFFFFF, 7) + b"\xb0\x46\x40"))
# Frequency's record (its value at byte 18) patched to 0.75: accepted.
write("lv2", "restore_patched_frequency",
      lv2_restore(bytes([1]) + u16(18) + bytes([7]) + struct.pack("<d", 0.75), bytes([3, 8, 9, 2])) + lv2_run(128))
# Component state patched at byte 10 (its record count), port values NaN, infinity and 0.5.
write("lv2", "restore_patched_and_any_floats",
      lv2_restore(bytes([1]) + u16(10) + bytes([3, 0xFF, 0xFF, 0xFF, 0xFF]), bytes([3, 8, 9, 2])) + lv2_run(128))
write("lv2", "restore_cut_short_and_raw", lv2_restore(bytes([2]) + u16(20), bytes([4]) + u16(6) + b"\4\0\0\0ab"))
write("lv2", "restore_current_state", lv2_restore(b"\0", b"\0", fresh=False))
write("lv2", "in_place_deactivated_reactivated",
      bytes([1, 1, 0, 3]) + lv2_run(100) + bytes([3]) + lv2_run(1000) + bytes([5, 0, 5, 1, 6, 9, 0]))
