// The records that workspace files keep of open files and of layers, stored control by control in
// dialog-state form (dlgstate.h) through their dialogs' schemas.
//
// Their control names are the file format: a record written by one version reads in another, and
// names a version no longer has are passed over. Texts are NUL-terminated within their fields;
// doubles are written in their shortest exact form, so they read back bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

/// The templates through which the records are stored.
inline constexpr std::uint16_t kWksTableAttrDialog = 1701; // a table's settings file
inline constexpr std::uint16_t kWksDataFileDialog = 1703;  // an entry of a workspace's file list
inline constexpr std::uint16_t kWksLayerSettingsDialog = 1704;
inline constexpr std::uint16_t kWksTableColumnDialog = 1700; // a column of a table's settings file
inline constexpr std::uint16_t kWksColumnDialog = 1702;      // a column in a project or companion file

/// Paths are kept whole: a record's path field holds any path a file system gives.
inline constexpr std::size_t kWksPathMax = 4096;

/// One open file's attributes. Only the flags, path, access and link kind are filled for
/// geographic files; the rest for tables and point tables.
struct WksFileAttrRecord
{
    std::uint16_t flags = 0; // becomes the file's role origin; readers preset it (4 list, 16 table)
    char path[kWksPathMax] = {};
    char access[2] = {};    // "r" read-only, "u" update, "w"
    char linkKind[10] = {}; // "Layer", "Fields", "Geo" or "None"
    char keyColumn[11] = {};
    char latColumn[11] = {};
    char lonColumn[11] = {};
    char linkLayer[32] = {}; // the full name of the layer the table is linked to
    char description[81] = {};
    char layerText[32] = {};
    char layerDescription[65] = {};
    char coordSys[10] = {};
};

/// One layer's settings as a workspace file keeps them. Its styles travel beside it in the block
/// (the object and label graphic attributes), since they have a text form of their own.
struct WksLayerSettingsRecord
{
    char name[32] = {};      // full name in a project file, else without the file-name prefix
    char type[10] = {};      // "Region", "Line", "Point", "Dpoint" or "Notype"
    std::int16_t layer = -1; // while reading: the layer found for the name
    std::uint8_t readOnly = 0;
    std::uint8_t visible = 0;
    std::uint8_t labelsOn = 0;
    std::uint8_t selectedOnly = 0; // bit 0 of the layer's state word
    std::uint16_t drawPos = 0;
    std::uint16_t displayMode = 0;
    double drawZoomMin = 0;
    double drawZoomMax = 0;
    double labelZoomMin = 0;
    double labelZoomMax = 0;
    char description[65] = {};
    char shortName[32] = {};
    char label1[256] = {};
    char picture1[32] = {};
    char label2[256] = {};
    char picture2[32] = {};
    double labelHeight = 0;
    std::uint16_t labelPosition = 0;
};

/// One column's display settings, found again by the column's name.
struct WksColumnSettingsRecord
{
    char fileName[kWksPathMax] = {}; // the path of the column's file
    char column[11] = {};
    char description[65] = {};  // column property 20
    char secondText[65] = {};   // 21
    std::uint8_t byte8 = 0;     // 8
    std::uint8_t twoBit = 0;    // 13
    std::uint8_t readOnly = 0;  // 14
    std::uint8_t flag11 = 0;    // 11
    std::uint8_t hidden = 0;    // 9 inverted: 1 when the column is not shown
    std::uint8_t flag12 = 0;    // 12
    std::uint16_t position = 0; // 10
    std::uint16_t code17 = 0;   // 17
    std::uint16_t code18 = 0;   // 18
    char related[11] = {};      // 27
};

/// Registers the schemas of the templates (their Designer files show the records' fields), and
/// those of the style records (WksRegisterAttrDialogs).
void WksRegisterRecordDialogs();
