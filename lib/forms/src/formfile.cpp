// The form file: opening and checking its directory, finding a form by name, and loading it with
// every place checked.
#include "forms/formfile.h"

#include "forms/formsource.h"
#include "qel/error.h"
#include "qel/message.h"
#include "qel/shell.h"
#include "state.h"
#include "sys/heap.h"
#include "sys/stylelib.h"
#include "sys/support.h"
#include "sys/vmheap.h"
#include "sys/vmsort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fcntl.h>
#include <messages/forms.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::uint16_t U16(std::span<const std::byte> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                      std::to_integer<unsigned>(bytes[at + 1]) << 8);
}

std::uint32_t U32(std::span<const std::byte> bytes, std::size_t at)
{
    return U16(bytes, at) | static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

void PutU16(std::span<std::byte> bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::byte>(value & 0xFF);
    bytes[at + 1] = static_cast<std::byte>(value >> 8);
}

/// Closes a descriptor at the end of its scope.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

bool ReadAt(int fd, std::uint64_t offset, std::span<std::byte> out)
{
    return pread(fd, out.data(), out.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(out.size());
}

/// True when every directory entry is a named form lying between the header and the directory.
bool DirectoryFits(std::span<const std::byte> directory, std::uint32_t directoryAt)
{
    for (std::size_t at = 0; at < directory.size(); at += kFormEntrySize) {
        const auto entry = directory.subspan(at, kFormEntrySize);
        const std::uint64_t offset = U32(entry, kFormEntryOffsetAt);
        const std::uint64_t length = U16(entry, kFormEntryLengthAt);
        const auto name = entry.subspan(kFormEntryNameAt, kFormEntryNameSize);
        if (offset < kFormFileHeaderSize || offset + length > directoryAt ||
            std::find(name.begin(), name.end(), std::byte{0}) == name.end())
            return false;
    }
    return true;
}

bool IsText(std::uint8_t type)
{
    return type == FormType::kText || type == FormType::kTextB || type == FormType::kTextC ||
           type == FormType::kTextD || type == FormType::kTextE;
}

std::size_t StorageWidth(std::uint8_t storage)
{
    switch (static_cast<FormStorage>(storage)) {
    case FormStorage::Byte:
        return 1;
    case FormStorage::Double:
        return 8;
    case FormStorage::Float:
    case FormStorage::Int32:
        return 4;
    case FormStorage::Int16:
    case FormStorage::UInt16:
        return 2;
    case FormStorage::Text:
        break;
    }
    return 0;
}

/// The bytes of the record that an item's value takes.
std::size_t ValueWidth(const FormItem& item)
{
    switch (item.type) {
    case FormType::kVmList:
        return sizeof(VmAddress);
    case FormType::kFill:
    case FormType::kLine:
    case FormType::kSymbol:
    case FormType::kCoded:
        return item.storage == 0 ? 1 : 2;
    case FormType::kNamed:
        return item.storage == static_cast<std::uint8_t>(FormStorage::Int32) ? 4
                                                                             : (item.storage == 0 ? 1 : 2);
    case FormType::kByteList:
        return std::max<std::size_t>(item.length, 1);
    default:
        break;
    }
    if (IsText(item.type))
        return std::max<std::size_t>(item.length, 1);
    return std::max<std::size_t>(item.length, StorageWidth(item.storage));
}

/// The end of a field descriptor that starts at `at`: the place after its pair 253, 255; 0 when it
/// does not end inside the form.
std::size_t DescriptorEnd(std::span<const std::byte> form, std::size_t at)
{
    for (; at + 1 < form.size(); at += 2)
        if (std::to_integer<std::uint8_t>(form[at]) == kVmFieldEnd &&
            std::to_integer<std::uint8_t>(form[at + 1]) == kVmDescriptorEnd)
            return at + 2;
    return 0;
}

/// Checks that the item's name, extra data and value lie inside the form and its record.
bool ItemFits(const LoadedForm& form, const FormItem& item, std::size_t namePlace)
{
    const std::size_t size = form.bytes.size();
    if (namePlace != 0 && namePlace >= size)
        return false;
    if (item.name.empty())
        return true;
    if (item.valueOffset + ValueWidth(item) > form.recordSize)
        return false;
    if (item.type == FormType::kVmList)
        return item.extra != 0 && item.extra + kVmListHeaderSize <= size &&
               DescriptorEnd(form.bytes, item.extra + kVmListHeaderSize) != 0;
    if (FormTypeIsClamped(item.type) && item.extra != 0)
        return item.extra + kFormLimitsSize <= size;
    return true;
}

/// Decodes the items of the form's bytes; false when anything lies outside the form or record.
bool DecodeItems(LoadedForm& form)
{
    const std::span<const std::byte> bytes = form.bytes;
    if (bytes.size() < kFormHeadSize)
        return false;
    form.recordSize = U16(bytes, kFormRecordSizeAt);
    const std::size_t count = U16(bytes, kFormItemCountAt);
    const std::size_t itemsAt = U16(bytes, kFormItemsAt);
    if (U16(bytes, kFormSecondaryAt) > bytes.size() || itemsAt + count * kFormItemSize > bytes.size())
        return false;
    form.items.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto raw = bytes.subspan(itemsAt + i * kFormItemSize, kFormItemSize);
        FormItem& item = form.items[i];
        item.storage = std::to_integer<std::uint8_t>(raw[kItemStorageAt]);
        item.type = std::to_integer<std::uint8_t>(raw[kItemTypeAt]);
        item.valueOffset = U16(raw, kItemValueAt);
        item.length = std::to_integer<std::uint8_t>(raw[kItemLengthAt]);
        item.choices = std::to_integer<std::uint8_t>(raw[kItemChoicesAt]);
        item.extra = U16(raw, kItemExtraAt);
        const std::size_t namePlace = U16(raw, kItemNameAt);
        if (namePlace != 0 && namePlace < bytes.size()) {
            const auto tail = bytes.subspan(namePlace);
            const auto end = std::find(tail.begin(), tail.end(), std::byte{0});
            if (end == tail.end())
                return false;
            item.name.assign(reinterpret_cast<const char*>(tail.data()),
                             static_cast<std::size_t>(end - tail.begin()));
        }
        if (!ItemFits(form, item, namePlace))
            return false;
    }
    return true;
}

std::uint8_t ClampedCount(int count)
{
    return static_cast<std::uint8_t>(std::clamp(count, 0, 255));
}

/// The load-time fields: the choice counts of the style pickers and the reset word.
void FillLoadFields(LoadedForm& form)
{
    const std::size_t itemsAt = U16(form.bytes, kFormItemsAt);
    const StyleLibrary& styles = StyleCurrentLibrary();
    for (std::size_t i = 0; i < form.items.size(); ++i) {
        FormItem& item = form.items[i];
        const std::size_t at = itemsAt + i * kFormItemSize;
        std::optional<std::uint8_t> choices;
        if (item.type == FormType::kFill)
            choices = ClampedCount(styles.fills.UserCount());
        else if (item.type == FormType::kLine)
            choices = ClampedCount(styles.lines.UserCount());
        else if (item.type == FormType::kSymbol)
            choices = ClampedCount(styles.symbols.UserCount());
        else if (item.type == FormType::kReset && item.extra != 0 && item.extra + 4u <= form.bytes.size())
            PutU16(form.bytes, item.extra + 2u, 0xFFFF);
        if (choices) {
            item.choices = *choices;
            form.bytes[at + kItemChoicesAt] = static_cast<std::byte>(*choices);
        }
    }
}

FormFileResult Refuse(FormFileResult why)
{
    FormsS().open = false;
    return why;
}

} // namespace

std::optional<std::pair<float, float>> LoadedForm::Limits(const FormItem& item) const
{
    if (item.extra == 0 || item.extra + kFormLimitsSize > bytes.size())
        return std::nullopt;
    return std::pair{std::bit_cast<float>(U32(bytes, item.extra)),
                     std::bit_cast<float>(U32(bytes, item.extra + 4u))};
}

std::span<const std::byte> LoadedForm::ListDescription(const FormItem& item) const
{
    if (item.extra == 0 || item.extra + kVmListHeaderSize > bytes.size())
        return {};
    const std::size_t end = DescriptorEnd(bytes, item.extra + kVmListHeaderSize);
    if (end == 0)
        return {};
    return std::span<const std::byte>(bytes).subspan(item.extra, end - item.extra);
}

FormFileResult FormFileOpen()
{
    return FormFileOpenPath(SupSysPath(MsgText(kMsgFormFile), SupMode::Required).path);
}

FormFileResult FormFileOpenPath(const std::string& path)
{
    FormsState& s = FormsS();
    s.open = false;
    std::array<std::byte, kFormFileHeaderSize> header{};
    std::vector<std::byte> directory;
    {
        Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.Get() < 0 || flock(file.Get(), LOCK_SH | LOCK_NB) != 0)
            return Refuse(FormFileResult::Missing);
        struct stat info
        {
        };
        if (fstat(file.Get(), &info) != 0 || !ReadAt(file.Get(), 0, header))
            return Refuse(FormFileResult::BadHeader);
        const std::uint64_t count = U16(header, kFormFileCountAt);
        const std::uint64_t directoryAt = U32(header, kFormFileDirectoryAt);
        if (directoryAt < kFormFileHeaderSize ||
            directoryAt + count * kFormEntrySize > static_cast<std::uint64_t>(info.st_size))
            return Refuse(FormFileResult::BadHeader);
        directory.resize(count * kFormEntrySize);
        if (!ReadAt(file.Get(), directoryAt, directory) ||
            !DirectoryFits(directory, static_cast<std::uint32_t>(directoryAt)))
            return Refuse(FormFileResult::BadHeader);
    }
    // The first file mapped lies at address 0, so success shows in the heap start moving on.
    const VmAddress heapBefore = VmHeapStart();
    const VmAddress base = vmmapfile(path, 0, true);
    if (VmHeapStart() == heapBefore)
        return Refuse(FormFileResult::NotMapped);
    s.base = base;
    s.directory = base + U32(header, kFormFileDirectoryAt);
    s.entries = U16(header, kFormFileCountAt);
    s.open = true;
    return FormFileResult::Ok;
}

int FormNameCompare(const void* a, const void* b)
{
    return std::memcmp(static_cast<const char*>(a) + kFormEntryNameAt,
                       static_cast<const char*>(b) + kFormEntryNameAt, kFormEntryNameSize);
}

std::unique_ptr<LoadedForm> FormFind(std::string_view name)
{
    const FormsState& s = FormsS();
    std::array<std::byte, kFormEntrySize> key{};
    const std::string upper = FormDirectoryName(name);
    std::memcpy(key.data() + kFormEntryNameAt, upper.data(), upper.size());
    const std::int64_t found =
        s.open ? vmfindrec(s.directory, key.data(), s.entries, kFormEntrySize, FormNameCompare) : -1;
    if (found < 0) {
        if (ShellDebugLevel() != 0)
            ErrShowText(MsgFormat(kMsgFormNotFoundDebug, std::string(name)));
        ErrSet(ErrorCode{kErrFormNotFound}, std::string(name), ErrArgKind::Text);
        return nullptr;
    }
    std::array<std::byte, kFormEntrySize> entry{};
    vmread(entry.data(), s.directory + static_cast<VmAddress>(found) * kFormEntrySize, kFormEntrySize);
    return FormLoad(U16(entry, kFormEntryLengthAt), s.base + U32(entry, kFormEntryOffsetAt), name);
}

std::unique_ptr<LoadedForm> FormLoad(std::uint16_t length, VmAddress address, std::string_view name)
{
    std::unique_ptr<LoadedForm> form;
    try {
        form = std::make_unique<LoadedForm>();
        form->bytes.resize(length);
    } catch (const std::bad_alloc&) {
        ErrSet(ErrorCode{kErrFormNoMemory}, static_cast<std::int32_t>(kLoadedFormHeader + length),
               ErrArgKind::ShortWithMinusOne);
        return nullptr;
    }
    vmread(form->bytes.data(), address, length);
    if (!DecodeItems(*form)) {
        ErrSet(ErrorCode{kErrFormDamaged}, std::string(name), ErrArgKind::Text);
        return nullptr;
    }
    FillLoadFields(*form);
    return form;
}
