// Writes the layer defaults file DEFAULT.LAY through the token-file writer, so the shipped file is
// exactly what the program reads: a layer-settings file whose template layers keep the built-in
// settings of new layers.
//
//   laydefaults OUTPUT
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: laydefaults OUTPUT\n";
        return 2;
    }
    TokBlkTable none;
    if (!TokFileWrite(argv[1], TokKindMask(TokKind::LayerSettings), none, nullptr, kTokAllBlocks)) {
        std::cerr << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
