// The state of the forms module: the open form file, the one cached form of the form-state code
// and the time stamp of the loaded key-macro file. FormsStart creates it, FormsStop destroys it.
#pragma once

#include "forms/config.h"
#include "forms/formfile.h"
#include "sys/vmpage.h"

#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FormNameIndexEntry
{
    std::string name; // the item's name
    int item = 0;
};

struct FormsState
{
    // The form file.
    bool open = false;
    VmAddress base = 0;      // the mapped file's byte 0
    VmAddress directory = 0; // its directory
    std::uint16_t entries = 0;

    // The cached form.
    std::unique_ptr<LoadedForm> form;
    std::string formName;
    bool hold = false;
    std::vector<FormNameIndexEntry> index; // sorted by name ignoring case; empty below 4 items

    // The unit catalogue: the record of the "Units" block (nine kinds' lists and the wording
    // list).
    std::array<VmAddress, kUnitKindCount + 1> units{};

    // The key-macro file last loaded.
    std::optional<timespec> macroTime;
};

FormsState& FormsS();
