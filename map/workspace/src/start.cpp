// Start-up and shutdown of the workspace files' services. See start.h.
#include "workspace/start.h"

#include "dbf/sidefile.h"
#include "tok/blocks.h"
#include "workspace/dlgstate.h"
#include "workspace/layernaming.h"
#include "workspace/sidefile.h"

namespace {

/// Sets or clears the field side file's handlers, keeping the table layer's others.
void SetFieldSideHandlers(bool on)
{
    DbfSideFileHandlers handlers = DbfSetSideFileHandlers({});
    handlers.fieldInfoReader = on ? TOKBLK_RFED : nullptr;
    handlers.fieldInfoWriter = on ? TOKBLK_WFED : nullptr;
    handlers.indexFilesReader = on ? TOKBLK_RFEDI : nullptr;
    DbfSetSideFileHandlers(handlers);
}

} // namespace

void WksStart()
{
    WksInstallDialogServices();
    WksSetLayerNaming(WksLayerManagerNaming());
    SetFieldSideHandlers(true);
}

void WksStop()
{
    TokWorkspaceServices services = TokGetWorkspaceServices();
    services.dialogReader = nullptr;
    services.dialogWriter = nullptr;
    services.dialogStateSize = nullptr;
    TokSetWorkspaceServices(services);
    WksSetLayerNaming({});
    SetFieldSideHandlers(false);
}
