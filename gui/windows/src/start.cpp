// Start-up of the File-menu dialogs. See start.h.
#include "windows/start.h"

#include "project/project.h"
#include "windows/closefiles.h"
#include "windows/compress.h"
#include "windows/import.h"
#include "windows/merge.h"
#include "windows/saveas.h"

// Registers the dialogs of four modules, then installs the workspace's two file prompts, which the
// stop function replaces with an empty set.
void FdlgStart()
{
    FdlgRegisterDialogs();
    ImpRegisterDialogs();
    CompressRegisterDialogs();
    MergeRegisterDialogs();
    WksSetFilePrompts({[] { return FdlgRunSaveAs(true); }, FdlgConfirmOverwrite});
}

void FdlgStop()
{
    WksSetFilePrompts({});
}
