#!/usr/bin/env python3
"""Writes the seed corpora, fuzz/corpus/keys/ and fuzz/corpus/viewer/.

Markers (see keys_fuzz.cpp and viewer_fuzz.cpp): 0xFE n is a pause of n ms
(n <= 200), 0xFD k a known-key check (keys) or a resize (viewer); for the
keys, 0xFC k a known answer to the kitty keyboard protocol's query and
0xFB k the terminal's modes (signal characters, Enter as LF); the viewer's first byte picks the
window size (0: 80x25, 9: 100x30, 12: 132x43, 15: 50x10).
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
E = b"\x1b"

# How many known keys and answers keys_fuzz.cpp's tables hold, so that the
# seeds that check them all follow the tables.
with open(os.path.join(HERE, "keys_fuzz.cpp")) as f:
    KEYS_FUZZ = f.read()
KEY_COUNT = len(re.findall(r"^\s+(?:KEY|TYPED)\(", KEYS_FUZZ, re.M))
ANSWER_COUNT = len(re.findall(r"^\s+ANSWER\(", KEYS_FUZZ, re.M))
SIGNAL_SET_COUNT = 5  # keys_fuzz.cpp's SIGNAL_SETS


def known_key(k):
    return bytes([0xFD, k])


def known_answer(k, split=0):
    return bytes([0xFC, k + ANSWER_COUNT * split])


def modes(signal_set, enter_as_line_feed=False):
    return bytes([0xFB, signal_set + SIGNAL_SET_COUNT * enter_as_line_feed])


def gap(ms):
    return bytes([0xFE, ms])


def typed(*keys, ms=90):
    """Keys as a person types them: one read each, a pause between."""
    return gap(ms).join(keys)


UP, DOWN, RIGHT, LEFT = E + b"[A", E + b"[B", E + b"[C", E + b"[D"
UP_APP, DOWN_APP = E + b"OA", E + b"OB"
PGUP, PGDN = E + b"[5~", E + b"[6~"
HOME_FORMS = [E + b"[H", E + b"OH", E + b"[1~", E + b"[7~", E + b"[1;2H"]
END_FORMS = [E + b"[F", E + b"OF", E + b"[4~", E + b"[8~", E + b"[1;2F"]
FKEYS = [E + b"OP", E + b"OQ", E + b"OR", E + b"OS"] + [E + b"[%d~" % n for n in (15, 17, 18, 19, 20, 21, 23, 24)]
LINUX_F = [E + b"[[" + bytes([c]) for c in b"ABCDE"]
MODIFIED = [E + b"[1;5A", E + b"[1;2B", E + b"[1;3C", E + b"[1;6D", E + b"[5;5~", E + b"[6;2~",
            E + b"[a", E + b"[b", E + b"Oa", E + b"Ob", E + b"[5$", E + b"[6^", E + b"[2@",
            E + b"[Z", E + b"O5A", E + b"[1;8P", E + b"[15;3~"]
REPLIES = [E + b"[12;40R", E + b"[?1;2c", E + b"[I", E + b"[O", E + b"[>41;354;0c",
           E + b"[?62;1;6;22c", E + b"]11;rgb:0000/0000/0000" + E + b"\\",
           E + b"P1$r0m" + E + b"\\", E + b"[<0;10;5M", E + b"[<0;10;5m", E + b"[M !!",
           E + b"[8;25;80t", E + b"[?2004;1$y"]
# The kitty keyboard protocol's keys (flag 1) and the answers to its query.
KITTY = [E + b"[27u", E + b"[99;5u", E + b"[120;3u", E + b"[57419u", E + b"[57420;5u", E + b"[57414u",
         E + b"[P", E + b"[1;5Q", E + b"[13~", E + b"[233;3u", E + b"[108;5u", E + b"[27;3u"]
KITTY_ANSWERS = [E + b"[?0u", E + b"[?62;22c", E + b"[?1u", E + b"[?1;2c"]
PASTE = b"Quillabentrox: 3 + 4 = 7\r\nThe quick brown fox jumps over the lazy dog.\t~`!@#$%^&*()"
UTF8 = "café über naïve façade £5 ¿qué? αβ ±½".encode()

keys_seeds = {
    "paging": typed(PGDN, PGDN, PGUP, PGDN, PGUP),
    "arrows_cursor_mode": typed(UP, DOWN, RIGHT, LEFT, DOWN, DOWN),
    "arrows_application_mode": typed(UP_APP, DOWN_APP, E + b"OC", E + b"OD"),
    "arrows_one_read": UP + DOWN + UP_APP + DOWN_APP + PGDN + PGUP,
    "home_end_forms": typed(*(HOME_FORMS + END_FORMS)),
    "function_keys": typed(*FKEYS),
    "function_keys_linux": typed(*LINUX_F),
    "modified_keys": typed(*MODIFIED),
    "paste_text": PASTE,
    "paste_utf8": UTF8,
    "bracketed_paste": E + b"[200~" + PASTE + E + b"[201~",
    "replies": typed(*REPLIES),
    "replies_one_read": b"".join(REPLIES),
    "kitty_keys": typed(*KITTY),
    "kitty_answers": typed(*KITTY_ANSWERS) + b"".join(KITTY_ANSWERS + KITTY),
    "focus_in_out": typed(E + b"[I", E + b"[O", E + b"[I"),
    "lone_esc": E + gap(60) + E + E + gap(60) + E + E + E + gap(51),
    "esc_split": E + gap(10) + b"[A" + gap(30) + E + b"[" + gap(49) + b"6~" + E + b"[" + gap(50) + b"5~",
    "alt_letters": E + b"a" + E + b"x" + E + E + b"[A" + E + b"\r" + E + b"\x7f",
    "control_bytes": bytes(range(0, 32)) + b"\x7f",
    "high_bytes": bytes(range(0x80, 0xFD)) + b"\xc3" + b"\xe2\x82" + b"\xf0\x9f\x98\x80",
    "long_params": E + b"[99999999A" + E + b"[1;2;3;4;5;6A" + E + b"[" + b"1" * 80 + b"~",
    "cut_off": E + b"[1;5" + b"a" + E + b"[\x1b[A" + E + b"O\r" + E + b"[5\x80~",
    # Known keys after garbage: 0xFD k picks key k of keys_fuzz.cpp's table.
    "known_after_garbage": E + b"[1;" + bytes([0xFD, 0]) + E + bytes([0xFD, 7]) + b"\xc3" + bytes([0xFD, 19])
                           + E + b"[[" + bytes([0xFD, 45]) + E + E + bytes([0xFD, 33]) + E + b"[?1;2" + bytes([0xFD, 6]),
    "known_all": b"".join(b"x" + E + b"[" + known_key(k) for k in range(KEY_COUNT)),
    # Every known key under each set of signal characters: the protocol's
    # Ctrl-C, Ctrl-\\ and Ctrl-Z are signals only where named.
    "known_all_modes": b"".join(modes(s, lf) + b"".join(E + known_key(k) for k in range(KEY_COUNT))
                                for s in range(SIGNAL_SET_COUNT) for lf in (False, True)),
    "signal_keys": E + b"[99;5u" + E + b"[92;5u" + E + b"[122;5u" + b"\x03\x1c\x1a" + modes(1)
                   + E + b"[99;5u" + E + b"[92;5u" + modes(2) + E + b"[120;5u" + E + b"[99;5u"
                   + modes(4) + E + b"[127;3u" + b"\x7f",
    # Each answer after a stray one that came before the query, whole and
    # cut after its first bytes.
    "known_answers": b"".join(E + b"[?1u" + E + b"[?62c" + known_answer(k, split)
                              for split in range(3) for k in range(ANSWER_COUNT)),
    "early_esc_then_answers": E + E + b"[?0u" + E + b"[?62;22c" + gap(60) + E + E + b"[?62c" + gap(60)
                              + E + gap(20) + E + b"[?0u" + E + b"[?1;2c",
    # CSI u forms that are no key: none or too many parameters, a
    # surrogate, past Unicode, past the keypad.
    "kitty_no_keys": E + b"[u" + E + b"[1;2;3u" + E + b"[55296u" + E + b"[1114112u" + E + b"[57428u" + E + b"[0u",
    # Answers with more parameters than a key has, as flags and as device
    # attributes, after the query's flags (ANSWERS[12] of keys_fuzz.cpp).
    "answers_overflow": known_answer(12) + E + b"[?1;2;3;4;5u" + E + b"[?62;1;2;6;7;8;9;15;18;21;22c" + E + b"[?0;1;2;3;4;5;6;7c"
                        + E + b"[1;2;3;4;5u" + E + b"[99;5;1;1;1u",
}

V80, V100, V132, VSMALL = b"\x00", b"\x09", b"\x0c", b"\x0f"


def resize(k):
    return bytes([0xFD, k])


viewer_seeds = {
    "paging": V80 + typed(PGDN, PGDN, PGDN, PGUP, PGDN, PGUP, PGUP),
    "to_the_end_and_back": V80 + typed(*([PGDN] * 26 + [DOWN, DOWN, UP, PGUP, DOWN] + [PGUP] * 26)),
    "arrows_cursor_mode": V80 + typed(DOWN, DOWN, DOWN, UP, DOWN, UP, UP, UP, UP),
    "arrows_application_mode": V80 + typed(DOWN_APP, DOWN_APP, UP_APP, DOWN_APP, UP_APP, UP_APP),
    "arrows_held": V80 + DOWN * 40 + gap(30) + UP * 10 + gap(30) + DOWN_APP * 30,
    "home_end_forms": V80 + typed(*[k for pair in zip(END_FORMS, HOME_FORMS) for k in pair]),
    "end_then_up": V80 + typed(E + b"[F", UP, UP, DOWN, DOWN, DOWN, PGUP, E + b"[H", UP),
    "function_keys": V80 + typed(*(FKEYS + LINUX_F + [PGDN])),
    "modified_keys": V80 + typed(*(MODIFIED + [DOWN])),
    "paste_text": V80 + PGDN + gap(80) + PASTE + gap(80) + DOWN + UTF8,
    "replies": V80 + typed(*(REPLIES + [DOWN, PGDN])),
    "kitty_keys": V80 + typed(*(KITTY_ANSWERS + [PGDN, E + b"[57420u", E + b"[57421;5u", E + b"[108;5u",
                                                 E + b"[57423u", E + b"[27u"])),
    "focus": V80 + typed(E + b"[O", PGDN, E + b"[I", DOWN),
    # Alt+] is 0 then 27: an Esc code that is only ever a second code.
    "esc_as_second_code": V80 + E + b"]" + gap(60) + PGDN + E + b"]" + gap(60) + b"a" + E + b"]" + DOWN,
    "split_keys": V80 + E + gap(20) + b"[6~" + gap(80) + E + b"[" + gap(40) + b"B" + gap(80) + E + b"[" + gap(55) + b"B",
    "larger_window": V100 + typed(PGDN, DOWN, DOWN, UP, E + b"[F", UP, E + b"[H"),
    "wide_window": V132 + typed(PGDN, DOWN, UP, E + b"[F", DOWN, UP),
    "small_window": VSMALL + typed(PGDN, DOWN, resize(0), DOWN, UP, resize(15), PGDN, resize(9), UP, DOWN),
    "resizes": V80 + typed(PGDN, resize(9), DOWN, resize(12), UP, resize(13), PGDN, resize(0), DOWN, resize(11), UP),
    "sessions": V80 + typed(PGDN, DOWN, E, ms=60) + gap(60) + typed(E + b"[F", UP, E, ms=60) + gap(60) + typed(DOWN, PGDN),
}

for name, seeds in (("keys", keys_seeds), ("viewer", viewer_seeds)):
    d = os.path.join(HERE, "corpus", name)
    os.makedirs(d, exist_ok=True)
    for fname, data in seeds.items():
        with open(os.path.join(d, fname), "wb") as f:
            f.write(data)
