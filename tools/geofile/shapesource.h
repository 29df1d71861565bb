// The features of a shapefile and its attribute table, read for conversion into a geographic
// file set with a linked table.
//
// Coordinates become millionths of a degree through the checked conversion (a value within 1e-6
// of a whole number snaps to it). Attribute values stay the table's own texts; a null (an empty
// numeric field, or one of asterisks) becomes a blank. A feature of more points and parts than a
// geographic file holds is refused by its name and record number, and so is a shapefile whose
// coordinates are not longitude and latitude in degrees. The id of a numeric column is the
// number's shortest text ("1825" for a field of 1825.000), since a key is text. The texts of a
// table whose .cpg names UTF-8 become Windows-1252, the system's data bytes, where every one fits.
#pragma once

#include "bfnew/gfformat.h"
#include "geometry/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SourceColumn
{
    std::string name;
    char type = 'C'; // 'C', 'N', 'F', 'D' or 'L'
    int width = 0;
    int decimals = 0;
};

struct SourceFeature
{
    std::string key;
    std::string name;
    ShapeList shape;
    /// One per column; nothing for a null.
    std::vector<std::optional<std::string>> values;
};

struct ShapeSource
{
    LayerType type = LayerType::Region;
    std::vector<SourceColumn> columns;
    int keyColumn = -1;
    int nameColumn = -1; // -1 when no name column was asked for
    std::vector<SourceFeature> features;
    /// The dBASE language byte of the source's text (0x57 for Windows-1252), 0 when unknown.
    std::uint8_t languageDriver = 0;
};

/// Checks that every feature's id can be its key: present, at most kGeoIdMax characters, and
/// unique. False, with an error that names the column, the limit, the first offending values
/// with their record numbers and how many there are, when one is not.
bool CheckKeys(const ShapeSource& source, const std::string& path, std::string& error);

/// Reads IN.shp (with its .shx and .dbf). The key and name columns are looked up by name,
/// ignoring case. On failure nothing is returned and `error` says why: a file that cannot be
/// opened, a shape type other than polygon, line or point, a missing column, a file in a
/// projected system (its .prj, or coordinates beyond ±180 and ±90), a feature without
/// coordinates, or one over the point limit (named by its record number and its name or key).
std::optional<ShapeSource> ReadShapeSource(const std::string& path, const std::string& keyColumn,
                                           const std::string& nameColumn, std::string& error);

/// Reads a text table of points (IN.csv): a header line of column names, then one row a line,
/// fields separated by commas and quoted with '"' where they hold one ("" is a quote inside). Each
/// row is a point feature at the latitude and longitude columns (degrees). A column whose every
/// value is a number is numeric, with the width and decimals of its longest values; the others are
/// text; an empty field is a null. On failure nothing is returned and `error` says why, with the
/// line: a file that cannot be read, a missing column, a row with another number of fields, or a
/// position that is not a number within range.
std::optional<ShapeSource> ReadPointSource(const std::string& path, const std::string& keyColumn,
                                           const std::string& nameColumn, const std::string& latColumn,
                                           const std::string& lonColumn, std::string& error);
