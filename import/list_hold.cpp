// The contact list held while a big import runs.
#include "import/list_hold.h"

#include "host/link.h"
#include "host/names.h"
#include "ui/progress_window.h"

namespace {

// At most this many ms for what the list posted while it was held.
constexpr DWORD ReleaseTime = 60000;

}  // namespace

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
    // What the list posted itself for the contacts added is handled while it
    // holds few of them: in the whole list each would cost a search of it.
    if (hold->hidOffline) {
        HandlePostedMessages(ReleaseTime);
        CallHost(SvcSetHideOffline, 0, 0);
    }
    hold->hidOffline = false;
    CallHost(SvcListEndRebuild, 0, 0);
}
