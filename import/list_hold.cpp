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
    // Noted first: whatever ends the messenger from here on, its next start
    // shows the offline contacts again.
    WriteByteSetting(nullptr, ModuleName, ListHeldSetting, 1);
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
        WriteByteSetting(nullptr, ModuleName, ListHeldSetting, 0);
    }
    hold->hidOffline = false;
    CallHost(SvcListEndRebuild, 0, 0);
}

void ShowListLeftHeld()
{
    DWORD held = 0;
    if (ReadNumberSetting(nullptr, ModuleName, ListHeldSetting, &held) != 0 || (held & 0xff) == 0 ||
        !HostLink->ServiceExists(SvcSetHideOffline))
        return;
    CallHost(SvcSetHideOffline, 0, 0);
    WriteByteSetting(nullptr, ModuleName, ListHeldSetting, 0);
}
