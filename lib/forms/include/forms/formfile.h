// The system form file MERO.MNU: the program's named forms, item lists that describe how a record
// of settings is laid out in a form-state block of a token file.
//
// The file is opened once at start-up and mapped read-only into virtual memory; forms are looked up
// by name in its sorted directory and copied out on demand, with the choice counts of style-picker
// items filled in from the style library of this run. Invariants: every place, count and length
// of the file is checked before it is used, at opening for the directory and at loading for a
// form, so a damaged file gives errors and never a read outside it; a loaded form's items and
// names all lie inside the form and its values inside its record.
#pragma once

#include "forms/formlayout.h"
#include "sys/vmpage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Error numbers of the form file.
inline constexpr std::uint16_t kErrFormNotFound = 101; // argument: the name
inline constexpr std::uint16_t kErrFormDamaged = 114;  // argument: the name
inline constexpr std::uint16_t kErrFormNoMemory = 404; // argument: the size

/// The bytes that a loaded form keeps in front of the form's own, counted in the size that an
/// out-of-memory error reports.
inline constexpr std::size_t kLoadedFormHeader = 76;

/// One item of a loaded form.
struct FormItem
{
    std::uint8_t storage = 0;
    std::uint8_t type = 0;
    std::uint16_t valueOffset = 0; // in the record
    std::uint8_t length = 0;       // bytes of the value in the record
    std::string name;              // empty: the item is not stored
    std::uint8_t choices = 0;
    std::uint16_t extra = 0; // place of the extra data in the form, 0 for none
};

/// A form copied out of the form file, owned by whoever loaded it.
struct LoadedForm
{
    std::vector<std::byte> bytes; // the form as the file holds it, with the load-time fields set
    std::uint16_t recordSize = 0;
    std::vector<FormItem> items;

    /// The limits of a number item; nullopt when it has none.
    std::optional<std::pair<float, float>> Limits(const FormItem& item) const;
    /// The list description of a list item (header and field descriptor); empty when it has none.
    std::span<const std::byte> ListDescription(const FormItem& item) const;
};

/// Why the form file was refused; the shell reports every failure as its fatal error 7.
enum class FormFileResult
{
    Ok,
    Missing,   // not in the system directory
    BadHeader, // shorter than its header, or its directory lies outside the file
    NotMapped, // virtual memory could not map it
};

/// Opens the form file (named by the system text file) in the system directory. Must run after
/// vminit and before vmswapinit, since the file is mapped into the virtual space.
FormFileResult FormFileOpen();

/// Opens the form file at a path (tests, and FormFileOpen).
FormFileResult FormFileOpenPath(const std::string& path);

/// The form with the name (any case; a name longer than 9 characters is looked up by its first 9).
/// A name the directory lacks records error 101 with the name (and in debug mode first shows the
/// "menu not found" text); a damaged form records error 114 with the name; no memory records 404
/// with the size. All three give null.
std::unique_ptr<LoadedForm> FormFind(std::string_view name);

/// Loads the form of length bytes at the virtual address; null with the errors of FormFind.
std::unique_ptr<LoadedForm> FormLoad(std::uint16_t length, VmAddress address, std::string_view name = {});

/// Compares two directory entries by their names in byte order (the directory's sort order).
int FormNameCompare(const void* a, const void* b);
