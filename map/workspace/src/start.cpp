// Start-up and shutdown of the workspace files' services. See start.h.
#include "workspace/start.h"

#include "dbf/sidefile.h"
#include "tok/blocks.h"
#include "workspace/dlgstate.h"
#include "workspace/fileblocks.h"
#include "workspace/layerblocks.h"
#include "workspace/layernaming.h"
#include "workspace/records.h"
#include "workspace/sidefile.h"

namespace {

/// Sets or clears the side files' handlers, keeping the table layer's others.
void SetSideHandlers(bool on)
{
    // The setter returns the handlers it replaces, so installing an empty set is how the current
    // ones are read. Until the closing call puts the edited set back, no handlers are installed.
    DbfSideFileHandlers handlers = DbfSetSideFileHandlers({});
    handlers.fieldInfoReader = on ? TOKBLK_RFED : nullptr;
    handlers.fieldInfoWriter = on ? TOKBLK_WFED : nullptr;
    handlers.indexFilesReader = on ? TOKBLK_RFEDI : nullptr;
    handlers.fileAttrReader = on ? TOKBLKREADFILEATTR : nullptr;
    handlers.fileAttrWriter = on ? TOKBLKWRITEFILEATTR : nullptr;
    handlers.fileAttrPeekReader = on ? TOKBLKPEEKFILEATTR : nullptr;
    handlers.layerSettingsReader = on ? WksReadTableLyrSett : nullptr;
    handlers.layerSettingsWriter = on ? WksWriteTableLyrSett : nullptr;
    DbfSetSideFileHandlers(handlers);
}

} // namespace

void WksStart()
{
    // The previous services and naming that these calls return are dropped, so WksStop clears the
    // hooks and does not restore earlier ones.
    WksInstallDialogServices();
    WksSetLayerNaming(WksLayerManagerNaming());
    WksRegisterRecordDialogs();
    SetSideHandlers(true);
}

void WksStop()
{
    // Clearing three members of the current set and writing it back leaves the other installed
    // services in place.
    TokWorkspaceServices services = TokGetWorkspaceServices();
    services.dialogReader = nullptr;
    services.dialogWriter = nullptr;
    services.dialogStateSize = nullptr;
    TokSetWorkspaceServices(services);
    WksSetLayerNaming({});
    SetSideHandlers(false);
}
