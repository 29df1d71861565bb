#!/usr/bin/env python3
"""newlayer.py: a script client in Python through ctypes.

It starts libtavor.so without a window, builds a geographic file with a layer of regions from
scratch (a grid of squares, each with a name and coordinates), styles the layer and reads
everything back.

    newlayer.py [FOLDER]     the file squares.zgx is made in FOLDER (the current folder by default)

The library is found through the environment variable TAVOR_LIBRARY, else as libtavor.so on the
library path.
"""
import ctypes
import os
import sys

TEXT_SIZE = 256
MAX_DIMENSIONS = 4
WHOLE_ARRAY = -8
END_OF_WALK = 21000


class Text(ctypes.Structure):
    _fields_ = [("data", ctypes.c_char_p), ("size", ctypes.c_int32)]


class Bounds(ctypes.Structure):
    _fields_ = [("lower", ctypes.c_int32), ("upper", ctypes.c_int32)]


class Array(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("elementSize", ctypes.c_int32), ("dimensions", ctypes.c_int32),
                ("bounds", Bounds * MAX_DIMENSIONS)]


class Library:
    """The script interface with its calls' argument types declared."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        i32 = ctypes.c_int32
        p32 = ctypes.POINTER(ctypes.c_int32)
        text = ctypes.c_char_p
        array = ctypes.POINTER(Array)
        self.declare("SDLLINIT", ctypes.c_void_p,
                     [ctypes.c_uint32] * 5 + [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p)])
        self.declare("SDLLTERM", i32, [])
        self.declare("TavorLastError", i32, [])
        self.declare("TavorLastErrorText", i32, [ctypes.POINTER(Text)])
        self.declare("KVONEWGEOFILE", i32, [text, text, text])
        self.declare("KVONEWGEOLAYER", i32, [p32, p32, text, text])
        self.declare("KVOADDROW", i32, [p32, text, p32])
        self.declare("KVOPUTCOORDS", i32, [p32, p32, array])
        self.declare("KVOGETCOORDS", i32, [p32, array])
        self.declare("KVOPUTSTRING", i32, [p32, text, text])
        self.declare("KVOGETSTRING", i32, [p32, text, ctypes.POINTER(Text)])
        self.declare("KVOSETLAYERINT", i32, [p32, p32, p32])
        self.declare("KVOQUERYLAYERINT", i32, [p32, p32])
        self.declare("KVOCLOSEFILE", i32, [p32, p32])

    def declare(self, name, result, arguments):
        function = getattr(self.lib, name)
        function.restype = result
        function.argtypes = arguments
        setattr(self, name, function)

    def check(self, what):
        """Raises an error with the host error's number and text when the last call failed."""
        number = self.TavorLastError()
        if number != 0:
            buffer = ctypes.create_string_buffer(TEXT_SIZE)
            self.TavorLastErrorText(ctypes.byref(Text(ctypes.cast(buffer, ctypes.c_char_p), TEXT_SIZE)))
            raise RuntimeError(f"{what}: host error {number}: {buffer.value.decode()}")


def ref(value):
    return ctypes.byref(ctypes.c_int32(value))


def doubles(values):
    data = (ctypes.c_double * len(values))(*values)
    array = Array(ctypes.cast(data, ctypes.c_void_p), ctypes.sizeof(ctypes.c_double), 1)
    array.bounds[0] = Bounds(0, len(values) - 1)
    return array, data


def square(x, y, size):
    """One part of five points, closed: the script form of a square's coordinates."""
    corners = [(x, y), (x + size, y), (x + size, y + size), (x, y + size), (x, y)]
    return [1, len(corners)] + [c for corner in corners for c in corner]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    tavor = Library(os.environ.get("TAVOR_LIBRARY", "libtavor.so"))
    argv = (ctypes.c_char_p * 2)(b"newlayer", None)
    if not tavor.SDLLINIT(0, 0, 0, 0, 1, 1, argv):
        raise RuntimeError("the library did not start")
    try:
        path = os.path.join(folder, "squares.zgx").encode()
        file = tavor.KVONEWGEOFILE(path, b"A grid of squares", b"")
        tavor.check("NewGeoFile")
        region = 0
        layer = tavor.KVONEWGEOLAYER(ref(file), ref(region), b"Squares", b"Made by newlayer.py")
        tavor.check("NewGeoLayer")
        written = {}
        for row in range(3):
            for column in range(3):
                name = f"Square {row}{column}"
                feature = tavor.KVOADDROW(ref(layer), f"S{row}{column}".encode(), ref(1))
                coords = square(column * 2.0, row * 2.0, 1.5)
                array, _ = doubles(coords)
                tavor.KVOPUTCOORDS(ref(feature), ref(WHOLE_ARRAY), ctypes.byref(array))
                tavor.KVOPUTSTRING(ref(feature), b"_NAME", name.encode())
                tavor.check(name)
                written[feature] = (name, coords)
        # Style: a first fill colour (property 11) and a line width (property 15).
        blue = 0x00C08040
        tavor.KVOSETLAYERINT(ref(layer), ref(11), ref(blue))
        tavor.KVOSETLAYERINT(ref(layer), ref(15), ref(2))
        tavor.check("SetLayerInt")
        if tavor.KVOQUERYLAYERINT(ref(layer), ref(11)) != blue or tavor.KVOQUERYLAYERINT(ref(layer), ref(0)) != 9:
            raise RuntimeError("the layer's properties do not read back")
        # Every square reads back as written.
        for feature, (name, coords) in written.items():
            back, data = doubles([0.0] * 64)
            size = tavor.KVOGETCOORDS(ref(feature), ctypes.byref(back))
            buffer = ctypes.create_string_buffer(TEXT_SIZE)
            tavor.KVOGETSTRING(ref(feature), b"_NAME", ctypes.byref(Text(ctypes.cast(buffer, ctypes.c_char_p),
                                                                        TEXT_SIZE)))
            tavor.check(name)
            if list(data[:size]) != coords or buffer.value.decode() != name:
                raise RuntimeError(f"{name} does not read back")
        print(f"{len(written)} squares written to {path.decode()} and read back")
        tavor.KVOCLOSEFILE(ref(file), ref(0))
        tavor.check("CloseFile")
    finally:
        tavor.SDLLTERM()


if __name__ == "__main__":
    main()
