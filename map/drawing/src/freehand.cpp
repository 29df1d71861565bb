// The free-hand text form of a drawing: the writer, and the reader of the current and the older
// form. See freehand.h.
//
// The reader never reads past the end of its block: a line that starts (after blanks) with "}"
// is the block's close, left in the stream for the block reader. When a drawing cannot be read
// whole, the reader keeps the block's whole text; while that drawing is not changed afterwards,
// the writer writes the kept text again, so saving a project with a damaged drawing loses none of
// it.
#include "drawing/freehand.h"

#include "db/database.h"
#include "drawing/draw.h"
#include "drawing/transform.h"
#include "freehandkeep.h"
#include "geometry/coordsys.h"
#include "geometry/numeric.h"
#include "graf/transform.h"
#include "lyrnew/lookup.h"
#include "platform/colour.h"
#include "platform/numparse.h"
#include "qel/error.h"
#include "qel/message.h"
#include "storestate.h"
#include "sys/stylelib.h"
#include "sys/textattr.h"
#include "tok/scanner.h"
#include "workspace/grafattr.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <messages/drawing.h>
#include <sstream>
#include <vector>

namespace {

constexpr std::string_view kHeaderComment = "/ FREEHAND FILE - Version 2.0\n";
constexpr std::uint16_t kGeographicLayerMask = 1007;
// The longest text line read: a text of the longest length with every character escaped.
constexpr std::size_t kFreehandMaxTextLine = kDobjMaxText * 4 + 2;
constexpr ColourValue kOlderLineDefault{0x20000000};
constexpr ColourValue kOlderSymbolDefault{0x01000000};

// ---- Writing --------------------------------------------------------------------------------

std::string Format(const char* format, auto... values)
{
    char buffer[160];
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return n < 0 ? std::string{}
                 : std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

std::string_view KeywordOf(DobjKind kind)
{
    switch (kind) {
    case DobjKind::Polyline:
        return "POLYLINE\n";
    case DobjKind::Polygon:
        return "POLYGON\n";
    case DobjKind::Rectangle:
        return "RECTANGLE\n";
    case DobjKind::Symbol:
        return "SYMBOL\n";
    case DobjKind::Text:
        return "TEXTSTR\n";
    default:
        return {};
    }
}

bool WritePoint(TokStream& out, MapPoint p)
{
    return out.Write(Format("\t%ld\t%ld\n", static_cast<long>(p.x), static_cast<long>(p.y)));
}

bool WriteObject(TokStream& out, DobjId id)
{
    const DrawObject& record = DobjRecord(id);
    const DobjKind kind = record.kind;
    const std::string_view keyword = KeywordOf(kind);
    if (keyword.empty())
        return out.Write("UNKNOWN\n");
    const DobjPointList list = DobjGetPoints(id);
    if (!out.Write(keyword) || !WksWriteGraphicAttr(out, DobjRead(id).attr, DobjPartMask(kind)))
        return false;
    switch (kind) {
    case DobjKind::Symbol:
        if (!out.Write(
                Format("%.2f %d\n", static_cast<double>(record.symbolSize), static_cast<int>(record.north))))
            return false;
        return WritePoint(out, list.points.empty() ? MapPoint{} : list.points[0]);
    case DobjKind::Text:
        if (!out.Write(Format("%.2f\n", static_cast<double>(record.textHeight))) ||
            !WritePoint(out, list.points.empty() ? MapPoint{} : list.points[0]))
            return false;
        return out.Write(TokQuote(list.text) + "\n");
    default:
        if (!out.Write(Format("%d\n", static_cast<int>(list.points.size()))))
            return false;
        for (const MapPoint p : list.points)
            if (!WritePoint(out, p))
                return false;
        return true;
    }
}

bool WriteChildren(TokStream& out, DobjId parent, bool selectedOnly)
{
    for (const DobjId child : DobjChildren(parent)) {
        const DobjFlags& flags = DobjRecord(child).flags;
        if (flags.hidden || (selectedOnly && !flags.selected))
            continue;
        if (DobjIsGroup(child)) {
            if (!out.Write("BGROUP\n") || !WriteChildren(out, child, false) || !out.Write("EGROUP\n"))
                return false;
        } else if (!WriteObject(out, child)) {
            return false;
        }
    }
    return true;
}

bool WriteHeader(TokStream& out, DobjDrawing drawing)
{
    if (!out.Write(kHeaderComment) || !out.Write(drawing == DobjDrawing::Map ? "MAP\n" : "PAGE\n"))
        return false;
    if (!out.Write(DobjState().visibility != 0 ? "VISIBLE\n" : "HIDDEN\n"))
        return false;
    if (drawing == DobjDrawing::Map) {
        const std::string& name = MapProjection().def.name;
        if (!name.empty() && (!out.Write("PROJECTION\n") || !out.Write(name + "\n")))
            return false;
        return true;
    }
    const MapRect& page = SGrafGetViewport(kElemVirtualPage);
    return out.Write("PAGESIZE\n") &&
           out.Write(Format("%ld %ld %ld %ld\n", static_cast<long>(page.xmin), static_cast<long>(page.xmax),
                            static_cast<long>(page.ymin), static_cast<long>(page.ymax)));
}

// ---- Reading --------------------------------------------------------------------------------

enum class Keyword
{
    None,
    Page,
    Map,
    EndFile,
    BeginGroup,
    EndGroup,
    Visible,
    Hidden,
    PageSize,
    Polyline,
    Polygon,
    Text,
    Symbol,
    Projection,
    Rectangle,
};

struct KeywordName
{
    std::string_view name;
    Keyword keyword;
};
constexpr std::array<KeywordName, 14> kKeywords{{{"PAGE", Keyword::Page},
                                                 {"MAP", Keyword::Map},
                                                 {"ENDFILE", Keyword::EndFile},
                                                 {"BGROUP", Keyword::BeginGroup},
                                                 {"EGROUP", Keyword::EndGroup},
                                                 {"VISIBLE", Keyword::Visible},
                                                 {"HIDDEN", Keyword::Hidden},
                                                 {"PAGESIZE", Keyword::PageSize},
                                                 {"POLYLINE", Keyword::Polyline},
                                                 {"POLYGON", Keyword::Polygon},
                                                 {"TEXTSTR", Keyword::Text},
                                                 {"SYMBOL", Keyword::Symbol},
                                                 {"PROJECTION", Keyword::Projection},
                                                 {"RECTANGLE", Keyword::Rectangle}}};

Keyword KeywordOfLine(std::string_view line)
{
    for (const KeywordName& k : kKeywords) {
        if (k.name.size() != line.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < line.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(line[i])) == k.name[i];
        if (same)
            return k.keyword;
    }
    return Keyword::None;
}

DobjKind KindOf(Keyword keyword)
{
    switch (keyword) {
    case Keyword::Polyline:
        return DobjKind::Polyline;
    case Keyword::Polygon:
        return DobjKind::Polygon;
    case Keyword::Rectangle:
        return DobjKind::Rectangle;
    case Keyword::Symbol:
        return DobjKind::Symbol;
    case Keyword::Text:
        return DobjKind::Text;
    default:
        return DobjKind::None;
    }
}

/// A failure of the reader: the message it ends with.
struct ReadFault
{
    MessageNumber message;
};

class FreehandReader
{
public:
    FreehandReader(TokStream& in, int drawing) : in_(in), older_(drawing >= kFreehandOlderPage)
    {
        if (drawing == static_cast<int>(DobjDrawing::Page) || drawing == kFreehandOlderPage)
            target_ = DobjDrawing::Page;
        else if (drawing == static_cast<int>(DobjDrawing::Map) || drawing == kFreehandOlderMap)
            target_ = DobjDrawing::Map;
    }

    /// Reads to ENDFILE; the fault's message, if any.
    std::optional<MessageNumber> Run();

    /// Everything read, and (after a fault) the rest of the block up to its ENDFILE or close.
    std::string KeepRest();
    DobjDrawing Drawing() const { return target_; }
    /// Links the groups still open (a read that stopped inside them) into the drawing, so that
    /// nothing read is lost.
    void CloseOpenGroups()
    {
        while (!groups_.empty()) {
            const DobjId group = groups_.back();
            groups_.pop_back();
            DobjAppendChild(OpenParent(), group);
        }
    }

private:
    /// The next line without its line end; nothing at the end of the input or at the block's close
    /// (which stays unread). Lines longer than limit are cut.
    std::optional<std::string> ReadLine(std::size_t limit = kFreehandMaxLine);
    GraphicAttr ReadStyleBlock(std::uint16_t mask);
    std::string NeedLine(std::size_t limit = kFreehandMaxLine);
    void ReadObject(Keyword keyword);
    void ReadOlderStyle(DobjKind kind, DrawObject& scratch);
    MapPoint ReadPoint();
    void MakeObject(DobjKind kind, const DrawObject& scratch, const DobjPointList& list);
    // The keywords' steps; each throws a ReadFault with its message where the block is wrong.
    /// PAGE or MAP: the drawing that the objects after it go to, outside any group.
    void StartDrawing(DobjDrawing drawing);
    void BeginGroup();
    /// Links the group just read into its parent; an end with no group open is passed over.
    void EndGroup();
    /// PAGESIZE: the page the drawing was made on, which maps it onto the page now shown.
    void ReadPageSize();
    /// PROJECTION: the system the map drawing's points are in, when not the map's.
    void ReadProjection();
    DobjId OpenParent() const { return groups_.empty() ? DobjRootOf(target_) : groups_.back(); }

    TokStream& in_;
    bool older_;
    // The drawing read into: the one asked for, else the one the file's PAGE or MAP line names.
    DobjDrawing target_ = DobjDrawing::None;
    bool hitEnd_ = false;
    int depth_ = 0; // style blocks open
    std::string raw_;
    std::vector<DobjId> groups_;
    std::optional<DobjTransform> pageMapping_;
    DobjProjectionPtr sourceProjection_;
};

std::optional<std::string> FreehandReader::ReadLine(std::size_t limit)
{
    if (hitEnd_)
        return std::nullopt;
    std::string line;
    int c = in_.Get();
    while (c == ' ' || c == '\t') {
        line.push_back(static_cast<char>(c));
        c = in_.Get();
    }
    // Braces open and close the style blocks; a close with none open is the workspace block's.
    if (c == '{') {
        ++depth_;
    } else if (c == '}') {
        if (depth_ == 0) {
            in_.Unget(c);
            hitEnd_ = true;
            return std::nullopt;
        }
        --depth_;
    }
    if (c == kTokEnd) {
        hitEnd_ = true;
        if (line.empty())
            return std::nullopt;
        raw_ += line;
        return line.size() > limit ? line.substr(0, limit) : line;
    }
    while (c != '\n' && c != kTokEnd) {
        line.push_back(static_cast<char>(c));
        c = in_.Get();
    }
    raw_ += line;
    if (c == '\n')
        raw_ += '\n';
    else
        hitEnd_ = true;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > limit)
        line.resize(limit);
    return line;
}

std::string FreehandReader::NeedLine(std::size_t limit)
{
    std::optional<std::string> line = ReadLine(limit);
    if (!line)
        throw ReadFault{kMsgFreehandReadFailed};
    return *line;
}

std::string FreehandReader::KeepRest()
{
    for (std::optional<std::string> line = ReadLine(kDobjMaxText * 2); line;
         line = ReadLine(kDobjMaxText * 2))
        if (KeywordOfLine(*line) == Keyword::EndFile)
            break;
    if (!raw_.empty() && raw_.back() != '\n')
        raw_ += '\n';
    // The block's own line end after its "{" is written by the block writer.
    raw_.erase(0, raw_.find_first_not_of('\n'));
    return raw_;
}

// The style block is its "{" line with the draw flags, one line a part and the "}" line; it is
// taken line by line (so that a damaged block cannot run into the next workspace block) and then
// parsed as a whole.
GraphicAttr FreehandReader::ReadStyleBlock(std::uint16_t mask)
{
    std::string text = NeedLine() + "\n";
    for (std::uint16_t part = mask; part != 0; part &= static_cast<std::uint16_t>(part - 1))
        text += NeedLine(kWksPartLineMax) + "\n";
    text += NeedLine() + "\n";
    TokStream style(text);
    GraphicAttr attr;
    if (!WksReadGraphicAttr(style, attr, mask))
        throw ReadFault{kMsgFreehandReadFailed};
    return attr;
}

MapPoint FreehandReader::ReadPoint()
{
    const std::string line = NeedLine();
    // A coordinate that no drawing holds (out of 32 bits) fails the read: the file is damaged.
    MapPoint point;
    NumFields fields(line);
    fields >> point.x >> point.y;
    if (fields.Count() != 2)
        throw ReadFault{kMsgFreehandReadFailed};
    return point;
}

/// An older file's rotation in degrees as the 16.16 turn of a style; a turn of many whole circles
/// is first taken round to less than one, and one that is no number is none.
std::int32_t OlderRotation(float degrees)
{
    const double turn = static_cast<double>(degrees) * 65536.0;
    if (const auto fixed = DblToInt32(turn))
        return *fixed;
    return DblToInt32(std::fmod(static_cast<double>(degrees), 360.0) * 65536.0).value_or(0);
}

ColourValue ColourNamed(const std::string& name, ColourValue fallback)
{
    return ClrFromName(name).value_or(fallback);
}

void FreehandReader::ReadOlderStyle(DobjKind kind, DrawObject& scratch)
{
    const std::string line = NeedLine();
    GraphicAttr& attr = scratch.attr;
    std::string colour1;
    std::string colour2;
    std::string ignored;
    // Fields past the first that does not read keep their defaults.
    NumFields fields(line);
    switch (kind) {
    case DobjKind::Polyline: {
        int style = 0, width = 0, flag = 0;
        fields >> style >> colour1 >> width >> flag;
        attr.line = {ColourNamed(colour1, kOlderLineDefault), static_cast<std::int16_t>(style & 0xFF),
                     static_cast<std::int16_t>(width), static_cast<std::uint16_t>(flag & 0xFF)};
        break;
    }
    case DobjKind::Polygon:
    case DobjKind::Rectangle: {
        int style = 0, width = 0, pattern = 0, density = 0;
        std::string colour3;
        fields >> style >> colour1 >> width >> pattern >> colour2 >> density >> colour3;
        attr.line = {ColourNamed(colour1, kOlderLineDefault), static_cast<std::int16_t>(style & 0xFF),
                     static_cast<std::int16_t>(width), 0};
        attr.fill = {ColourNamed(colour2, kOlderLineDefault), ColourNamed(colour3, kOlderLineDefault),
                     static_cast<std::int16_t>(pattern), static_cast<std::int16_t>(density)};
        attr.drawFlags = kDrawFill | kDrawOutline;
        break;
    }
    case DobjKind::Symbol: {
        int index = 0, north = 0;
        float size = 0, rotation = 0;
        fields >> index >> size >> colour1 >> rotation >> north;
        attr.symbol.number = StyleSymbolCode(index);
        attr.symbol.colour = ColourNamed(colour1, kOlderSymbolDefault);
        attr.symbol.rotation = OlderRotation(rotation);
        scratch.north = static_cast<std::int16_t>(north);
        scratch.symbolSize = target_ == DobjDrawing::Page ? size * 1000.0f / 72.0f : size;
        break;
    }
    case DobjKind::Text: {
        int style = 0, flag1 = 0, flag2 = 0, skip = 0, before = 0, align = 0;
        float height = 0, rotation = 0, number = 0;
        fields >> style >> height >> colour1 >> flag1 >> flag2 >> skip >> before >> align >> rotation >>
            ignored >> number;
        attr.drawFlags = 0;
        attr.line = {kOlderSymbolDefault, 1, 1, 0};
        attr.fill = {ColourValue{0x01FFFFFF}, kOlderLineDefault, 1, kDensityFull};
        attr.text =
            TextAttrInit(style, 0, ColourNamed(colour1, kOlderSymbolDefault).value, flag1 != 0, flag2 != 0);
        attr.text.horizontal = static_cast<std::uint8_t>(before);
        attr.text.vertical = static_cast<std::uint8_t>(align);
        attr.text.rotation = OlderRotation(rotation);
        scratch.textHeight = target_ == DobjDrawing::Page ? height * 100.0f : height;
        break;
    }
    default:
        break;
    }
}

void FreehandReader::ReadObject(Keyword keyword)
{
    if (target_ == DobjDrawing::None)
        throw ReadFault{kMsgFreehandBadStructure};
    const DobjKind kind = KindOf(keyword);
    DrawObject scratch;
    scratch.kind = kind;
    scratch.drawing = target_;
    if (older_) {
        ReadOlderStyle(kind, scratch);
    } else {
        scratch.attr = ReadStyleBlock(DobjPartMask(kind));
        if (kind == DobjKind::Symbol) {
            float size = 0;
            int north = 0;
            NumFields fields(NeedLine());
            fields >> size >> north;
            if (fields.Count() < 1)
                throw ReadFault{kMsgFreehandReadFailed};
            scratch.symbolSize = size;
            scratch.north = static_cast<std::int16_t>(north);
        } else if (kind == DobjKind::Text) {
            float height = 0;
            NumFields fields(NeedLine());
            if ((fields >> height).Count() != 1)
                throw ReadFault{kMsgFreehandReadFailed};
            scratch.textHeight = height;
        }
    }
    DobjPointList list;
    if (kind == DobjKind::Symbol) {
        list.points.push_back(ReadPoint());
    } else if (kind == DobjKind::Text) {
        list.points.push_back(ReadPoint());
        // The written form may be longer than the text (quotes, escapes): it is read whole and the
        // text cut to its limit afterwards.
        std::string text = NeedLine(kFreehandMaxTextLine);
        // The older form's text stands as it is, without its line end.
        list.text = older_ ? text : TokReadTokenText(text);
        if (list.text.size() > kDobjMaxText)
            list.text.resize(kDobjMaxText);
    } else {
        int count = 0;
        NumFields fields(NeedLine());
        if ((fields >> count).Count() != 1 || count < 1 || count > kDobjMaxPoints)
            throw ReadFault{kMsgFreehandReadFailed};
        for (int i = 0; i < count; ++i)
            list.points.push_back(ReadPoint());
    }
    MakeObject(kind, scratch, list);
}

void FreehandReader::MakeObject(DobjKind kind, const DrawObject& scratch, const DobjPointList& list)
{
    const DobjId id = DobjNewId();
    if (!id)
        throw ReadFault{kMsgFreehandReadFailed};
    // The sizes are in their stored form already: the record takes them as they stand.
    DrawObject& record = DobjRecord(id);
    record = scratch;
    record.kind = kind;
    record.drawing = target_;
    record.box = kDobjEmptyBox;
    DobjAppendChild(OpenParent(), id);
    DobjSetPoints(id, list);
    if (sourceProjection_)
        DobjConvertProjection(id, *sourceProjection_, 1);
    if (pageMapping_)
        DobjTransformObject(id, *pageMapping_);
}

void FreehandReader::StartDrawing(DobjDrawing drawing)
{
    if (drawing == DobjDrawing::Page && target_ == DobjDrawing::Map)
        throw ReadFault{kMsgFreehandPageInMap};
    if (drawing == DobjDrawing::Map) {
        if (target_ == DobjDrawing::Page)
            throw ReadFault{kMsgFreehandMapInPage};
        MapDatabase* db = DbCurrentDatabase();
        if (db == nullptr || LyrCountByMask(*db, kGeographicLayerMask) == 0)
            ErrShowText(MsgText(kMsgFreehandNoMapLayer));
    }
    if (!groups_.empty())
        throw ReadFault{kMsgFreehandBadStructure};
    target_ = drawing;
    DobjSetCurrentDrawing(target_);
}

void FreehandReader::BeginGroup()
{
    if (target_ == DobjDrawing::None)
        throw ReadFault{kMsgFreehandBadStructure};
    if (static_cast<int>(groups_.size()) >= kFreehandMaxGroups)
        throw ReadFault{kMsgFreehandTooDeep};
    const DobjId group = DobjNewId();
    if (!group)
        throw ReadFault{kMsgFreehandBadStructure};
    DobjRecord(group).kind = DobjKind::Group;
    DobjRecord(group).drawing = target_;
    groups_.push_back(group);
}

void FreehandReader::EndGroup()
{
    if (target_ == DobjDrawing::None)
        throw ReadFault{kMsgFreehandBadStructure};
    if (groups_.empty())
        return;
    const DobjId group = groups_.back();
    groups_.pop_back();
    DobjAppendChild(OpenParent(), group);
}

void FreehandReader::ReadPageSize()
{
    if (target_ == DobjDrawing::Map)
        throw ReadFault{kMsgFreehandPageInMap};
    long xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    NumFields fields(NeedLine());
    if ((fields >> xmin >> xmax >> ymin >> ymax).Count() != 4)
        throw ReadFault{kMsgFreehandReadFailed};
    const MapRect& page = SGrafGetViewport(kElemVirtualPage);
    const bool same = xmin == page.xmin && xmax == page.xmax && ymin == page.ymin && ymax == page.ymax;
    if (same || xmax == xmin || ymax == ymin)
        return;
    DobjTransform t;
    t.a = (static_cast<double>(page.xmax) - page.xmin) / (static_cast<double>(xmax) - xmin);
    t.c = page.xmin - t.a * static_cast<double>(xmin);
    t.e = (static_cast<double>(page.ymax) - page.ymin) / (static_cast<double>(ymax) - ymin);
    t.f = page.ymin - t.e * static_cast<double>(ymin);
    t.mode = kDobjTransformScaleSizes;
    pageMapping_ = t;
}

void FreehandReader::ReadProjection()
{
    if (target_ == DobjDrawing::Page)
        throw ReadFault{kMsgFreehandMapInPage};
    const std::string name = NeedLine();
    if (name == MapProjection().def.name)
        return;
    DobjProjectionPtr projection;
    if (DobjMakeProjection(name, projection) < 0)
        throw ReadFault{kMsgFreehandReadFailed};
    sourceProjection_ = std::move(projection);
}

std::optional<MessageNumber> FreehandReader::Run()
{
    try {
        for (;;) {
            if (hitEnd_)
                return std::nullopt;
            const std::optional<std::string> line = ReadLine();
            if (!line)
                return kMsgFreehandReadFailed;
            const Keyword keyword = KeywordOfLine(*line);
            switch (keyword) {
            case Keyword::None:
                break;
            case Keyword::Page:
                StartDrawing(DobjDrawing::Page);
                break;
            case Keyword::Map:
                StartDrawing(DobjDrawing::Map);
                break;
            case Keyword::EndFile:
                return std::nullopt;
            case Keyword::BeginGroup:
                BeginGroup();
                break;
            case Keyword::EndGroup:
                EndGroup();
                break;
            case Keyword::Visible:
            case Keyword::Hidden:
                DobjState().visibility = keyword == Keyword::Visible ? 1 : 0;
                break;
            case Keyword::PageSize:
                ReadPageSize();
                break;
            case Keyword::Projection:
                ReadProjection();
                break;
            default:
                ReadObject(keyword);
                break;
            }
        }
    } catch (const ReadFault& fault) {
        return fault.message;
    }
}

DrawingKeep& Keep(DobjDrawing drawing)
{
    static std::array<DrawingKeep, 3> kept;
    return kept[static_cast<std::size_t>(drawing) & 3];
}

} // namespace

bool DobjKeptDrawingStands(DobjDrawing drawing)
{
    const DrawingKeep& kept = Keep(drawing);
    return !kept.text.empty() && kept.changes == DobjState().changes[static_cast<std::size_t>(drawing)];
}

void DobjForgetKeptDrawings()
{
    Keep(DobjDrawing::Page) = {};
    Keep(DobjDrawing::Map) = {};
}

std::optional<std::string> DobjWriteFreehand(int root, TokStream& out, bool header)
{
    const DobjDrawing drawing =
        std::abs(root) == static_cast<int>(DobjDrawing::Map) ? DobjDrawing::Map : DobjDrawing::Page;
    if (header && root > 0 && DobjKeptDrawingStands(drawing)) {
        if (!out.Write(Keep(drawing).text))
            return MsgText(kMsgFreehandWriteFailed);
        return std::nullopt;
    }
    if (header && !WriteHeader(out, drawing))
        return MsgText(kMsgFreehandWriteFailed);
    const DobjId start = root < 0 ? DobjRootOf(drawing) : DobjId{static_cast<std::int16_t>(root)};
    if (!WriteChildren(out, start, root < 0))
        return MsgText(kMsgFreehandWriteFailed);
    if (header && !out.Write("ENDFILE\n"))
        return MsgText(kMsgFreehandWriteFailed);
    return std::nullopt;
}

std::optional<std::string> DobjReadFreehand(TokStream& in, int drawing)
{
    auto& s = DobjState();
    const DobjDrawing before = s.current;
    FreehandReader reader(in, drawing);
    if (reader.Drawing() != DobjDrawing::None)
        s.current = reader.Drawing();
    s.boundsComputed = {};
    const std::optional<MessageNumber> fault = reader.Run();
    reader.CloseOpenGroups();
    const DobjDrawing read = reader.Drawing();
    if (read != DobjDrawing::None) {
        DrawingKeep& kept = Keep(read);
        kept = {};
        if (fault && drawing < kFreehandOlderPage) {
            kept.text = reader.KeepRest();
            kept.changes = s.changes[static_cast<std::size_t>(read)];
        }
    }
    s.current = before;
    if (fault)
        return MsgText(*fault);
    return std::nullopt;
}
