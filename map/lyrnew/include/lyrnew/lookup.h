// Finding layers: walks of the layer table by property mask, lookups by name through the sorted
// name index, and dialog lists of layers.
//
// A full name is the file's short name, the separator ':' and the layer's own text; names compare
// without regard to the case of ASCII letters. A plain mask walk shows a linked pair once, by its
// geographic layer; the hidden table layer of a pair is reached only with kWalkHidden.
#pragma once

#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct MapDatabase;
struct FileSlot;

/// LayerMask: a layer's property bits; it matches when all of them lie within the mask.
namespace LayerMask {
inline constexpr std::uint16_t kRegion = 0x0001;
inline constexpr std::uint16_t kLine = 0x0002;
inline constexpr std::uint16_t kPoint = 0x0004;
inline constexpr std::uint16_t kDpoint = 0x0008;
inline constexpr std::uint16_t kNotype = 0x0010;
inline constexpr std::uint16_t kLinked = 0x0020;
inline constexpr std::uint16_t kNotLinked = 0x0040;
inline constexpr std::uint16_t kReadOnly = 0x0080;
inline constexpr std::uint16_t kWritable = 0x0100;
inline constexpr std::uint16_t kVisible = 0x0200;
inline constexpr std::uint16_t kHidden = 0x0400;
inline constexpr std::uint16_t kAll = 0x07FF;
inline constexpr std::uint16_t kDpointsOnly = 0x07E8; // every state of Dpoint layers
} // namespace LayerMask

/// LayerKindMask: a layer matches when the mask holds one of its kind bits, one of its type bits
/// and its visibility bit.
namespace LayerKindMask {
inline constexpr std::uint16_t kGeoFile = 0x0001;
inline constexpr std::uint16_t kTableFile = 0x0002;
inline constexpr std::uint16_t kNotype = 0x0010;
inline constexpr std::uint16_t kRegion = 0x0020;
inline constexpr std::uint16_t kLine = 0x0040;
inline constexpr std::uint16_t kPoint = 0x0080;  // Point and Dpoint
inline constexpr std::uint16_t kHidden = 0x0200; // not visible
inline constexpr std::uint16_t kVisible = 0x0800;
inline constexpr std::uint16_t kOneLayer = 0x1000; // the rest of the mask is one LayerId
inline constexpr std::uint16_t kTakeHidden = 0x2000;
} // namespace LayerKindMask

/// Flags of LyrNextByMask.
inline constexpr int kWalkHidden = 0x0001;

LayerId LyrNextByMask(MapDatabase& db, std::uint16_t mask, LayerId after, int flags = 0);
int LyrCountByMask(MapDatabase& db, std::uint16_t mask);
/// The next id 0 to 251 with a record, hidden ones too; -1 at the end.
LayerId LyrNextId(MapDatabase& db, LayerId after);
LayerId LyrNextByKind(MapDatabase& db, std::uint16_t mask, LayerId after);
/// The matching ids in order.
std::vector<std::uint8_t> LyrCollectByKind(MapDatabase& db, std::uint16_t mask);

// Names.

/// Rebuilds the name index; 0.
int LyrSortNames(MapDatabase& db);
void LyrMarkNamesStale(MapDatabase& db);
/// The layer of a full name, templates included; -2 when absent.
LayerId LyrFindInNameIndex(MapDatabase& db, std::string_view name);
/// The same with -1 when absent.
LayerId LyrFindByFullName(MapDatabase& db, std::string_view name);

/// Kinds of names.
inline constexpr int kNameShort = 1;
inline constexpr int kNameDescription = 2;
inline constexpr int kNameFull = 3;

/// Kind 1 compares short names of layers 0 to 251 (-1 when none); kind 3 is LyrLookup with no
/// file; another kind -1.
LayerId LyrFindByName(MapDatabase& db, std::string_view text, int kind);

/// No file and a bare text: the first layer after `after` whose name part (or whose linked
/// layer's name part) is the text. No file and a full name, after -1: the name index (-2 when
/// absent). A file and no text: the first layer of the file (or linked to it). A file and a text,
/// after -1: the full name built from the file's short name and the text's name part. -1 else.
LayerId LyrLookup(MapDatabase& db, const FileSlot* file, std::optional<std::string_view> text, LayerId after);

/// Names from older settings: a bare text carries one leading marker character; "Datapoint" is
/// the first Dpoint layer. -1 when absent or for an empty text.
LayerId LyrFindNamed(MapDatabase& db, std::string_view text);

/// The full name from a short name and a layer text, or none (error 41479 with the name) when it
/// does not fit in size - 1 characters.
std::optional<std::string> LyrNameBuild(std::string_view shortName, std::string_view text, std::size_t size);

/// Copies of a layer's full name, description, and type digit with name; none for a missing layer.
std::optional<std::string> LyrNameCopy(MapDatabase& db, LayerId id);
std::optional<std::string> LyrDescriptionCopy(MapDatabase& db, LayerId id);
std::optional<std::string> LyrTypedNameCopy(MapDatabase& db, LayerId id);

// Layer lists: two columns, the full name tagged with the LayerId and the description tagged 65535.

/// Flags of the list walks.
inline constexpr int kListTakeDisabled = 0x0001;
inline constexpr int kListSelectedOnly = 0x0002;

/// A list of one layer (id not -1), or of every layer matching the mask in walk order; 0 when the
/// list or a row cannot be made.
DlgListHandle LyrListCreate(MapDatabase& db, LayerId id, std::uint16_t mask);
int LyrListPutRow(MapDatabase& db, DlgListHandle list, LayerId id, int row);
int LyrListAddRow(MapDatabase& db, DlgListHandle list, LayerId id);
/// A list of the ids (0 for none).
DlgListHandle LyrListFromBytes(MapDatabase& db, std::span<const std::uint8_t> ids);
/// The rows that pass the flags, with their disabled and selected states.
DlgListHandle LyrListCopy(MapDatabase& db, DlgListHandle list, int flags);
/// The next row after `after` (-1 starts) that passes the flags; -2 at the end.
int LyrListNextItem(MapDatabase& db, DlgListHandle list, int after, int flags);
/// The row of the layer; -2 when absent or filtered out.
int LyrListFindLayer(MapDatabase& db, DlgListHandle list, LayerId id, int flags);
LayerId LyrListItemLayer(MapDatabase& db, DlgListHandle list, int row);
/// The row's first-column text; none when it cannot be read.
std::optional<std::string> LyrListItemText(MapDatabase& db, DlgListHandle list, int row);
/// The row's second-column text (only when the list has rows).
std::optional<std::string> LyrListColumnText(MapDatabase& db, DlgListHandle list, int row);
/// Puts each row's draw position on its second column's tag.
void LyrListTagOrder(MapDatabase& db, DlgListHandle list);
/// How LyrListSort sorts.
inline constexpr int kSortByTag = 1;
inline constexpr int kSortByName = 2;
inline constexpr int kSortByNameDescending = 3;
inline constexpr int kSortByDrawOrder = 4; // top layer first
void LyrListSort(MapDatabase& db, DlgListHandle list, int how, std::uint32_t extraKeys);
/// The rows' LayerIds.
std::vector<std::uint8_t> LyrListToBytes(MapDatabase& db, DlgListHandle list);
