#!/usr/bin/env python3
"""newlayer.py: a script client in Python through ctypes.

It starts libtavor.so without a window, builds a geographic file with a layer of regions from
scratch (a grid of squares, each with a name and coordinates), reads everything back, opens the
file again, styles the layer (fill colour and line width), defines a table with a number for each
square and links it to the layer, themes the layer by that number in two ranges (light and dark
blue) and prints the page into a PDF file, naming the file through the file hook.

    newlayer.py [FOLDER]     squares.zgx, values.dbf and squares.pdf are made in FOLDER (the
                             current folder by default)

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
        self.declare("KVOPUTREAL", i32, [p32, text, ctypes.POINTER(ctypes.c_double)])
        self.declare("KVOLINKTABLE", i32, [p32, p32])
        self.declare("KVOSETLAYERLIST", i32, [p32, p32, p32])
        self.declare("KVOKVONEWTABLE", i32, [p32, text])
        self.declare("KVOKVOADDCOLUMN", i32, [p32, text, text, p32])
        self.declare("KVOKVOSETCOLUMNINT", i32, [p32, text, p32, p32])
        self.declare("KVOKVOSETCOLUMNSTRING", i32, [p32, text, p32, text])
        self.declare("KVOKVOACCEPTTABLESTRUCT", i32, [p32, p32])
        self.declare("KVOKVOCANCELTABLESTRUCT", i32, [p32])
        self.declare("KVOSPUTDLGLONG", i32, [p32, text, p32])
        self.declare("KVOSPUTDLGSTRING", i32, [p32, text, text])
        self.declare("KVOSGETDLGLONG", i32, [p32, text, p32])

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
# The two ranges' colours; tests look for them in the printed page.
LIGHT_BLUE, DARK_BLUE = 0x01C6DBEF, 0x0108519C
BLACK = 0x01000000

# Table definitions: the first session list names the one structure; column positions and
# properties (docs/scripting.md).
STRUCTURE = 0x01000000
FIRST, LAST = 0, 1
TYPE, NUMBER, KEY_COLUMN = 2, 5, 26
TABLE_PART = 2
# The theme settings of a layer are reached through a reference of one layer: item 1 of list 2.
THEMED_LIST, THEMED_LAYER = 0x02000000, 0x02000001
RANGED_FILL, EQUAL_RANGES = 0, 2
FILL_AND_OUTLINE, SOLID, FULL = 3, 1, -1
FIRST_LEGEND_FRAME = 7


def square(x, y, size):
    """One part of five points, closed: the script form of a square's coordinates."""
    corners = [(x, y), (x + size, y), (x + size, y + size), (x, y + size), (x, y)]
    return [1, len(corners)] + [c for corner in corners for c in corner]


def value_of(row, column):
    """The number of a square: 1 to 9, counted along the rows."""
    return row * 3 + column + 1


def make_values_table(tavor, folder):
    """Defines a table of a key and a number, fills it with one row a square, and opens it; its
    layer."""
    path = os.path.join(folder, "values.dbf").encode()
    if os.path.exists(path):
        os.remove(path)
    tavor.KVOKVONEWTABLE(ref(STRUCTURE), path)
    tavor.KVOKVOADDCOLUMN(ref(STRUCTURE), b"ID", b"", ref(FIRST))  # the first text column is the key
    tavor.KVOKVOADDCOLUMN(ref(STRUCTURE), b"VALUE", b"", ref(LAST))
    tavor.KVOKVOSETCOLUMNINT(ref(STRUCTURE), b"VALUE", ref(TYPE), ref(NUMBER))
    tavor.KVOKVOSETCOLUMNSTRING(ref(STRUCTURE), b"ID", ref(KEY_COLUMN), b"ID")
    created = ctypes.c_int32(-1)
    tavor.KVOKVOACCEPTTABLESTRUCT(ref(STRUCTURE), ctypes.byref(created))
    tavor.check("table definition")
    tavor.KVOKVOCANCELTABLESTRUCT(ref(STRUCTURE))
    tavor.KVOCLOSEFILE(ref(created.value), ref(0))
    layers, layer_ids = longs([-1])
    tavor.KVOOPENFILE(path, ref(0), ctypes.byref(layers))
    tavor.check("OpenFile")
    table = layer_ids[0]
    for row in range(3):
        for column in range(3):
            record = tavor.KVOADDROW(ref(table), f"S{row}{column}".encode(), ref(TABLE_PART))
            tavor.KVOPUTREAL(ref(record), b"VALUE", ctypes.byref(ctypes.c_double(value_of(row, column))))
            tavor.check("the values table")
    return table


def theme(tavor, layer):
    """A ranged fill of the layer by VALUE: two equal ranges, light and dark blue, with its legend
    in the first theme-legend frame of the page."""
    tavor.KVOSETLAYERLIST(ref(THEMED_LIST), ref(layer), ref(1))
    tavor.check("SetLayerList")
    themed = ref(THEMED_LAYER)
    settings = [(b"thematic.x.LyrThLeg.Themes", 1),
                (b"thematic.x.LyrThLeg.Kind1", RANGED_FILL),
                (b"thematic.x.LyrTheme1.Ranged.Ranges", 2),
                (b"thematic.x.LyrTheme1.Ranged.Method", EQUAL_RANGES),
                (b"thematic.x.LyrTheme1.Legend.LegendFrame", FIRST_LEGEND_FRAME),
                (b"thematic.x.LyrTheme1.Legend.ShowOthers", 0),
                (b"thematic.x.LyrTheme1.Legend.ShowNoData", 0),
                (b"thematic.x.LyrTheme1.Legend.TitleAttr.Colour", BLACK),
                (b"thematic.x.LyrTheme1.Legend.DescAttr.Colour", BLACK)]
    # Each range's style: a solid fill of its colour with an outline.
    for number, colour in enumerate([LIGHT_BLUE, DARK_BLUE]):
        style = f"thematic.x.LyrThXtra.Rng{number}.Attrs.".encode()
        settings += [(style + b"DrawFlags", FILL_AND_OUTLINE), (style + b"FillColour", colour),
                     (style + b"FillBackColour", colour), (style + b"FillPattern", SOLID),
                     (style + b"FillDensity", FULL)]
    for path, number in settings:
        tavor.KVOSPUTDLGLONG(themed, path, ref(number))
        tavor.check(path.decode())
    tavor.KVOSPUTDLGSTRING(themed, b"thematic.x.LyrThLeg.Field1", b"VALUE")
    tavor.KVOSPUTDLGSTRING(themed, b"thematic.x.LyrTheme1.Legend.Title", b"Square values")
    tavor.check("the theme's field")
    colour = ctypes.c_int32(0)
    tavor.KVOSGETDLGLONG(themed, b"thematic.x.LyrThXtra.Rng1.Attrs.FillColour", ctypes.byref(colour))
    if colour.value != DARK_BLUE:
        raise RuntimeError("the theme's settings do not read back")


def main():
    # The library makes the user directory the current one: the paths it is given are absolute.
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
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

        # A number for every square, in a table linked to the layer by key; the theme shows it.
        table = make_values_table(tavor, folder)
        tavor.KVOLINKTABLE(ref(layer), ref(table))
        tavor.check("LinkTable")
        theme(tavor, layer)
        print("the layer is themed by the values of its linked table")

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
