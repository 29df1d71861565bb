// Writes the layer defaults file DEFAULT.LAY through the program's own layer-settings writer, so
// the shipped file is exactly what the program reads: one entry for each template layer, whose
// settings every new layer of its type copies. The shipped defaults draw: regions in a pale fill
// with a grey outline, lines in blue, points as small dark red symbols, all visible; a label box,
// once turned on, is white with a thin black outline. The plain-table template carries the point
// symbol too: a table opens as a plain layer and becomes a point layer when it is shown at its
// coordinates, keeping the settings it was made with.
//
//   laydefaults SYSTEM_DIRECTORY OUTPUT
#include "db/database.h"
#include "labelbox.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "platform/colour.h"
#include "qel/error.h"
#include "qel/message.h"
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"
#include "workspace/layerblocks.h"
#include "workspace/start.h"

#include <iostream>

namespace {

/// The symbol of points: a filled circle of the symbol set, an eighth of an inch high.
constexpr std::int16_t kPointSymbol = 47;
constexpr std::uint16_t kPointSymbolSize = 125;
/// The line-style table's solid line.
constexpr std::int16_t kSolidLine = 1;

/// The label box of every template.
bool SetLabelBoxes(MapDatabase& db)
{
    constexpr std::uint16_t kBoxParts = LabelMask::kLine | LabelMask::kFill | LabelMask::kDrawFlags;
    for (const LayerId layer : {kTemplateRegion, kTemplateLine, kTemplatePoint, kTemplateNotype}) {
        LabelSettings labels;
        if (LyrGetLabelAttr(db, layer, LabelMask::kAll, labels) < 0)
            return false;
        SetLabelBox(labels.attr);
        if (LyrSetLabelAttr(db, layer, kBoxParts, labels) < 0)
            return false;
    }
    return true;
}

bool SetDefaults(MapDatabase& db)
{
    const FillAttr pale{ClrExplicit(248, 236, 204), ClrExplicit(248, 236, 204), 1, kDensityFull};
    const LineAttr outline{ClrExplicit(128, 128, 128), kSolidLine, 0, 0};
    const LineAttr river{ClrExplicit(40, 90, 200), kSolidLine, 0, 0};
    const SymbolAttr point{ClrExplicit(160, 20, 20), 0, kPointSymbol, kPointSymbolSize};
    return LyrSetFillAttr(db, kTemplateRegion, kStyleAll, pale) >= 0 &&
           LyrSetLineAttr(db, kTemplateRegion, kStyleAll, outline) >= 0 &&
           LyrSetLineAttr(db, kTemplateLine, kStyleAll, river) >= 0 &&
           LyrSetSymbolAttr(db, kTemplatePoint, kStyleAll, point) >= 0 &&
           LyrSetSymbolAttr(db, kTemplateNotype, kStyleAll, point) >= 0 && SetLabelBoxes(db);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: laydefaults SYSTEM_DIRECTORY OUTPUT\n";
        return 2;
    }
    // The template layers are named by the system text file.
    if (MsgFileOpen(std::string(argv[1]) + "/MERO.LTX") != MsgFileResult::Ok) {
        std::cerr << argv[1] << "/MERO.LTX: cannot be read\n";
        return 1;
    }
    ErrSetSilent(ErrSilence::Silent);
    std::unique_ptr<MapDatabase> db = DbCreateDatabase(nullptr);
    if (!db || !SetDefaults(*db)) {
        std::cerr << "laydefaults: the template layers cannot be set\n";
        return 1;
    }
    WksStart();
    TokBlkTable table;
    TokBlockSpec spec;
    spec.name = "LyrSett";
    spec.writer = TOKBLKWRITETEMPLATES;
    spec.mask = kTokAllBlocks;
    spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
    TokBlkAdd(table, spec);
    const bool written =
        TokFileWrite(argv[2], TokKindMask(TokKind::LayerSettings), table, db.get(), kTokAllBlocks);
    WksStop();
    DbDestroyDatabase(nullptr, std::move(db));
    if (!written) {
        std::cerr << argv[2] << ": cannot be written: " << ErrGetInfo().mainText << "\n";
        return 1;
    }
    return 0;
}
