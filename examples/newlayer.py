#!/usr/bin/env python3
"""newlayer.py: a script client in Python through ctypes.

It starts libtavor.so without a window, builds a geographic file with a layer of regions from
scratch (a grid of squares, each with a name and coordinates), reads everything back, opens the
file again, styles the layer (fill colour and line width) and prints the page into a PDF file,
naming the file through the file hook.

    newlayer.py [FOLDER]     squares.zgx and squares.pdf are made in FOLDER (the current folder
                             by default)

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
    _fields_ = [("data", ctypes.c_void_p), ("size", ctypes.c_int32)]


class Bounds(ctypes.Structure):
    _fields_ = [("lower", ctypes.c_int32), ("upper", ctypes.c_int32)]


class Array(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("elementSize", ctypes.c_int32), ("dimensions", ctypes.c_int32),
                ("bounds", Bounds * MAX_DIMENSIONS)]


FILE_HOOK = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(Text),
                             ctypes.c_void_p)
PRINT_COMMAND = 1108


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
        self.declare("KVOOPENFILE", i32, [text, p32, array])
        self.declare("KVOQUERYLAYERINT", i32, [p32, p32])
        self.declare("KVOCLOSEFILE", i32, [p32, p32])
        self.declare("TavorSetFileHook", None, [FILE_HOOK, ctypes.c_void_p])
        self.declare("KVOSEXECMENUA", i32, [p32])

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
            self.TavorLastErrorText(ctypes.byref(Text(ctypes.cast(buffer, ctypes.c_void_p), TEXT_SIZE)))
            raise RuntimeError(f"{what}: host error {number}: {buffer.value.decode()}")


def ref(value):
    return ctypes.byref(ctypes.c_int32(value))


def doubles(values):
    data = (ctypes.c_double * len(values))(*values)
    array = Array(ctypes.cast(data, ctypes.c_void_p), ctypes.sizeof(ctypes.c_double), 1)
    array.bounds[0] = Bounds(0, len(values) - 1)
    return array, data


def longs(values):
    data = (ctypes.c_int32 * len(values))(*values)
    array = Array(ctypes.cast(data, ctypes.c_void_p), ctypes.sizeof(ctypes.c_int32), 1)
    array.bounds[0] = Bounds(0, len(values) - 1)
    return array, data


# Layer properties by number (docs/scripting.md).
RECORDS, FILL_COLOUR, LINE_WIDTH = 0, 11, 15
STEEL_BLUE = 0x014682B4  # an explicit colour: 0x01RRGGBB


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
        # Every square reads back as written.
        for feature, (name, coords) in written.items():
            back, data = doubles([0.0] * 64)
            size = tavor.KVOGETCOORDS(ref(feature), ctypes.byref(back))
            buffer = ctypes.create_string_buffer(TEXT_SIZE)
            tavor.KVOGETSTRING(ref(feature), b"_NAME", ctypes.byref(Text(ctypes.cast(buffer, ctypes.c_void_p),
                                                                        TEXT_SIZE)))
            tavor.check(name)
            if list(data[:size]) != coords or buffer.value.decode() != name:
                raise RuntimeError(f"{name} does not read back")
        print(f"{len(written)} squares written to {path.decode()} and read back")

        # Open the file again: the map zooms to it. Then give the layer its style.
        tavor.KVOCLOSEFILE(ref(file), ref(0))
        layers, layer_ids = longs([-1, -1])
        file = tavor.KVOOPENFILE(path, ref(0), ctypes.byref(layers))
        tavor.check("OpenFile")
        layer = layer_ids[0]
        tavor.KVOSETLAYERINT(ref(layer), ref(FILL_COLOUR), ref(STEEL_BLUE))
        tavor.KVOSETLAYERINT(ref(layer), ref(LINE_WIDTH), ref(2))
        tavor.check("SetLayerInt")
        if (tavor.KVOQUERYLAYERINT(ref(layer), ref(FILL_COLOUR)) != STEEL_BLUE or
                tavor.KVOQUERYLAYERINT(ref(layer), ref(RECORDS)) != len(written)):
            raise RuntimeError("the layer's properties do not read back")

        # Print the page: the print command asks for the PDF file's name, which the hook gives.
        pdf = os.path.join(folder, "squares.pdf")
        if os.path.exists(pdf):
            os.remove(pdf)

        def name_the_file(_folder, _suggested, text, _context):
            name = pdf.encode()
            if len(name) >= text.contents.size:
                return 0
            ctypes.memmove(text.contents.data, name + b"\0", len(name) + 1)
            return 1

        hook = FILE_HOOK(name_the_file)
        tavor.TavorSetFileHook(hook, None)
        tavor.KVOSEXECMENUA(ref(PRINT_COMMAND))
        tavor.check("Print")
        tavor.TavorSetFileHook(FILE_HOOK(), None)
        with open(pdf, "rb") as printed:
            if not printed.read(5) == b"%PDF-":
                raise RuntimeError(f"{pdf} is not a PDF file")
        print(f"the page printed to {pdf}")
        tavor.KVOCLOSEFILE(ref(file), ref(0))
        tavor.check("CloseFile")
    finally:
        tavor.SDLLTERM()


if __name__ == "__main__":
    main()
