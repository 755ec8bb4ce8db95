#!/usr/bin/env python3
"""Binds each character of the arguments that the X keyboard map lacks to a
keycode of its own (one the map leaves empty), so that xdotool can press it
as a plain key. Typing such characters with `xdotool type` remaps one spare
key per character while the application is still reading the earlier
presses, and a loaded machine then reads some of them as the wrong letter.
Exits 1 when no display can be opened or too few keycodes are empty."""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("bind_keys: no X display")
low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
count = high.value - low.value + 1
mapping = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
bound = {mapping[i * per.value + j] for i in range(count) for j in range(per.value)}
empty = [low.value + i for i in range(count) if all(mapping[i * per.value + j] == 0 for j in range(per.value))]
x11.XFree(mapping)
wanted = sorted({0x1000000 + ord(c) for c in "".join(sys.argv[1:]) if ord(c) > 0x7E} - bound)
if len(wanted) > len(empty):
    sys.exit("bind_keys: too few empty keycodes")
for keycode, keysym in zip(reversed(empty), wanted):
    syms = (ctypes.c_ulong * 1)(keysym)
    x11.XChangeKeyboardMapping(display, keycode, 1, syms, 1)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
