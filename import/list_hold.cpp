// The contact list held while a big import runs.
#include "import/list_hold.h"

#include "host/link.h"
#include "host/names.h"

void HoldContactList(ListHold* hold, DWORD fileSize)
{
    hold->hidOffline = false;
    CallHost(SvcListBeginRebuild, 0, 0);
    if (fileSize < ListHoldFileSize || !HostLink->ServiceExists(SvcSetHideOffline))
        return;
    DWORD hiding = 0;
    if (ReadNumberSetting(nullptr, ClistModule, HideOfflineSetting, &hiding) == 0 && (hiding & 0xff) != 0)
        return;   // the list shows no offline contact already
    CallHost(SvcSetHideOffline, 1, 0);
    hold->hidOffline = true;
}

void ReleaseContactList(ListHold* hold)
{
    if (hold->hidOffline)
        CallHost(SvcSetHideOffline, 0, 0);
    hold->hidOffline = false;
    CallHost(SvcListEndRebuild, 0, 0);
}
