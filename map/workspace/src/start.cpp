// Start-up and shutdown of the workspace files' services. See start.h.
#include "workspace/start.h"

#include "tok/blocks.h"
#include "workspace/dlgstate.h"
#include "workspace/layernaming.h"

void WksStart()
{
    WksInstallDialogServices();
    WksSetLayerNaming(WksLayerManagerNaming());
}

void WksStop()
{
    TokWorkspaceServices services = TokGetWorkspaceServices();
    services.dialogReader = nullptr;
    services.dialogWriter = nullptr;
    services.dialogStateSize = nullptr;
    TokSetWorkspaceServices(services);
    WksSetLayerNaming({});
}
