// The dialog model's windows: plain windows, dialogs created from the
// plug-in's templates and their controls, the focus, and what the user does.
#include "win32/window_model.h"

#include <cstring>

#include <map>

#include "win32/resources.h"

// Keeps the windows of a simulated desktop in one map from handle to Window, shared along with the
// focus through M(). Creating a dialog parses its template, adds the controls as windows of their
// own and then runs the dialog's procedure; the calls that stand for the user change a control and
// send its WM_COMMAND straight to that procedure. Nothing is queued, so a notification has been
// handled by the time the call returns. A procedure may create or destroy windows meanwhile, so
// code that runs one must look its handles up again with Find before touching a window.
#define WM_DESTROY 0x0002

namespace window_model {

namespace {

struct Model {
    std::map<UINT_PTR, Window> windows;
    // Raised by 4 for each window and never lowered, so the handle of a destroyed window finds
    // nothing rather than a newer window.
    UINT_PTR nextHandle = 0x10010;
    // Null when no control has the focus; ModelDestroyWindow clears it before the window it names
    // is erased.
    HWND focus = nullptr;
};

}  // namespace

// The model is built on the first call, so it is ready even for a caller that runs during static
// initialisation.
static Model& M()
{
    static Model model;
    return model;
}

Window* Find(HWND h)
{
    auto it = M().windows.find(reinterpret_cast<UINT_PTR>(h));
    return it == M().windows.end() ? nullptr : &it->second;
}

static HWND NewWindow(Kind kind, HWND parent)
{
    UINT_PTR handle = M().nextHandle;
    M().nextHandle += 4;
    Window& w = M().windows[handle];
    w.kind = kind;
    w.parent = parent;
    return reinterpret_cast<HWND>(handle);
}

// Searches in template order, so when several controls share an id only the first still existing
// one is found.
Window* Item(HWND dialog, int id, HWND* handle)
{
    Window* d = Find(dialog);
    if (d == nullptr || d->kind != Kind::Dialog)
        return nullptr;
    for (HWND h : d->controls) {
        Window* c = Find(h);
        if (c != nullptr && c->control.id == id) {
            if (handle != nullptr)
                *handle = h;
            return c;
        }
    }
    return nullptr;
}

LRESULT CallProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* d = Find(dialog);
    if (d == nullptr || d->kind != Kind::Dialog || d->procedure == nullptr)
        return 0;
    // Nothing of d is read once the procedure runs, since the procedure may destroy its own
    // dialog.
    DLGPROC procedure = d->procedure;
    return procedure(dialog, message, wParam, lParam);   // may create or remove windows
}

// A control's notification to its dialog.
static void Notify(HWND control, WORD code)
{
    Window* c = Find(control);
    if (c == nullptr || c->kind != Kind::Control)
        return;
    HWND dialog = c->parent;
    int id = c->control.id;
    // The id goes in the low word and the code in the high one: control 1001 (0x3E9) with
    // EN_CHANGE (0x0300) arrives as 0x030003E9.
    CallProcedure(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

static bool IsEdit(const Window* w)
{
    return w != nullptr && w->kind == Kind::Control && w->control.classOrdinal == ClassEdit;
}

static bool IsButton(const Window* w)
{
    return w != nullptr && w->kind == Kind::Control && w->control.classOrdinal == ClassButton;
}

bool HoldsCheck(const Window* w)
{
    if (!IsButton(w))
        return false;
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole. Push buttons and group boxes fall to the default.
    switch (w->control.style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

static void MoveFocus(HWND to)
{
    HWND from = M().focus;
    if (from == to)
        return;
    // The focus is changed before either notification, so a procedure handling EN_KILLFOCUS
    // already sees the new holder.
    M().focus = to;
    if (IsEdit(Find(from)))
        Notify(from, EN_KILLFOCUS);
    // The EN_KILLFOCUS handler may have moved the focus elsewhere or destroyed the control;
    // EN_SETFOCUS is then left out.
    if (M().focus == to && IsEdit(Find(to)))
        Notify(to, EN_SETFOCUS);
}

// Whether the user could act on the control: it must be visible and not disabled by its own style.
// The state of its dialog is not looked at.
static bool Takes(const Window* c)
{
    return c != nullptr && (c->control.style & WS_VISIBLE) != 0 && (c->control.style & WS_DISABLED) == 0;
}

void SetText(HWND control, const char* text)
{
    Window* c = Find(control);
    if (c == nullptr)
        return;
    c->control.text = text != nullptr ? text : "";
    if (IsEdit(c)) {
        // Both calls pass the handle, not c: if the EN_UPDATE handler destroys the control, the
        // second Notify finds nothing and returns.
        Notify(control, EN_UPDATE);
        Notify(control, EN_CHANGE);
    }
}

static bool IsComboBox(const Window* w)
{
    return w != nullptr && w->kind == Kind::Control && w->control.classOrdinal == ClassComboBox;
}

bool ComboBoxMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!IsComboBox(w))
        return false;
    ModelControl& c = w->control;
    const size_t count = c.items.size();
    // wParam is unsigned, so an index of -1 becomes a huge number and fails this one test.
    const bool valid = wParam < count;
    switch (message) {
    case CB_ADDSTRING:
        c.items.push_back(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        // items and itemData grow together, so one index serves both. The result is the count
        // before the addition, which is the new item's index: 0 for the first.
        c.itemData.push_back(0);
        *result = static_cast<LRESULT>(count);
        return true;
    case CB_GETCOUNT:
        *result = static_cast<LRESULT>(count);
        return true;
    case CB_SETCURSEL:
        // An index past the list chooses nothing, and says so.
        c.selected = valid ? static_cast<int>(wParam) : CB_ERR;
        // The shown text follows the choice. No CBN_SELCHANGE is sent here; that is kept for the
        // user's own choice in ModelChoose.
        c.text = valid ? c.items[wParam] : "";
        *result = valid ? static_cast<LRESULT>(wParam) : CB_ERR;
        return true;
    case CB_GETCURSEL:
        *result = c.selected;
        return true;
    case CB_GETLBTEXTLEN:
        *result = valid ? static_cast<LRESULT>(c.items[wParam].size()) : CB_ERR;
        return true;
    case CB_GETLBTEXT:
        // As on Windows, the caller's buffer holds the whole item and its NUL.
        if (valid && lParam != 0)
            memcpy(reinterpret_cast<char*>(lParam), c.items[wParam].c_str(), c.items[wParam].size() + 1);
        *result = valid ? static_cast<LRESULT>(c.items[wParam].size()) : CB_ERR;
        return true;
    case CB_SETITEMDATA:
        if (valid)
            c.itemData[wParam] = lParam;
        *result = valid ? 0 : CB_ERR;
        return true;
    case CB_GETITEMDATA:
        *result = valid ? c.itemData[wParam] : CB_ERR;
        return true;
    default:
        return false;
    }
}

}  // namespace window_model

using namespace window_model;

HWND ModelCreateWindow()
{
    return NewWindow(Kind::Plain, nullptr);
}

// The reference points into the window itself, so it must not be used after that window is
// destroyed. An unknown handle gives a shared empty list.
const std::vector<ModelMessage>& ModelMessagesTo(HWND window)
{
    static const std::vector<ModelMessage> none;
    Window* w = Find(window);
    return w != nullptr ? w->messages : none;
}

HWND ModelCreateDialog(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM initParam)
{
    if (module != ModelModuleInstance() || name == nullptr)
        return nullptr;
    const unsigned char* data = nullptr;
    size_t size = 0;
    ModelDialogInfo info;
    std::vector<ModelControl> items;
    // The whole template is read before a window is made, so a malformed one leaves nothing
    // behind.
    if (!FindDialogTemplate(name, &data, &size) || !ParseDialogTemplate(data, size, &info, &items))
        return nullptr;
    // A child window needs a parent, as on Windows.
    if ((info.style & WS_CHILD) != 0 && Find(parent) == nullptr)
        return nullptr;

    HWND dialog = NewWindow(Kind::Dialog, parent);
    Find(dialog)->procedure = procedure;
    Find(dialog)->info = info;
    // All controls exist before the procedure first runs, so it can already reach them by id in
    // WM_SETFONT and WM_INITDIALOG.
    for (ModelControl& item : items) {
        item.style |= WS_CHILD;
        HWND control = NewWindow(Kind::Control, dialog);
        item.window = control;
        Find(control)->control = item;
        Find(dialog)->controls.push_back(control);
    }

    if (info.style & DS_SETFONT)
        CallProcedure(dialog, WM_SETFONT, 0, 0);
    HWND first = nullptr;
    for (HWND h : Find(dialog)->controls) {
        const Window* c = Find(h);
        if (Takes(c) && (c->control.style & WS_TABSTOP) != 0) {
            first = h;
            break;
        }
    }
    // A nonzero answer to WM_INITDIALOG asks for the focus to go to the first control that takes
    // it; zero leaves the focus as the procedure set it. The handles are looked up again because
    // the procedure may have destroyed the dialog, and then null is returned below.
    if (CallProcedure(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) != 0 &&
        Find(dialog) != nullptr && Find(first) != nullptr)
        MoveFocus(first);
    return Find(dialog) != nullptr ? dialog : nullptr;
}

BOOL ModelDestroyWindow(HWND window)
{
    Window* w = Find(window);
    if (w == nullptr)
        return FALSE;
    if (w->kind == Kind::Dialog) {
        // Sent while the controls still exist, so the procedure can read them one last time.
        CallProcedure(window, WM_DESTROY, 0, 0);
        w = Find(window);
        if (w == nullptr)
            return TRUE;
        std::vector<HWND> controls = w->controls;
        for (HWND c : controls) {
            // The focus is dropped without EN_KILLFOCUS, as the control is about to go.
            if (M().focus == c)
                M().focus = nullptr;
            M().windows.erase(reinterpret_cast<UINT_PTR>(c));
        }
    }
    // Dialogs whose parent goes go with it.
    std::vector<HWND> children;
    // The handles are gathered first because each recursive call erases from the map being walked
    // here.
    for (const auto& entry : M().windows)
        if (entry.second.parent == window && entry.second.kind == Kind::Dialog)
            children.push_back(reinterpret_cast<HWND>(entry.first));
    for (HWND child : children)
        ModelDestroyWindow(child);
    if (M().focus == window)
        M().focus = nullptr;
    M().windows.erase(reinterpret_cast<UINT_PTR>(window));
    return TRUE;
}

bool ModelIsWindow(HWND window)
{
    return Find(window) != nullptr;
}

HWND ModelDialogItem(HWND dialog, int id)
{
    HWND h = nullptr;
    return Item(dialog, id, &h) != nullptr ? h : nullptr;
}

std::vector<ModelControl> ModelControls(HWND dialog)
{
    std::vector<ModelControl> all;
    Window* d = Find(dialog);
    if (d == nullptr || d->kind != Kind::Dialog)
        return all;
    // A control destroyed on its own stays in this list of handles but not in the map, so it is
    // skipped. The result is a copy that later changes do not reach.
    for (HWND h : d->controls)
        if (const Window* c = Find(h))
            all.push_back(c->control);
    return all;
}

bool ModelDialogDescription(HWND dialog, ModelDialogInfo* info)
{
    Window* d = Find(dialog);
    if (d == nullptr || d->kind != Kind::Dialog)
        return false;
    *info = d->info;
    return true;
}

HWND ModelFocus()
{
    return M().focus;
}

bool ModelSetFocus(HWND dialog, int id)
{
    HWND h = nullptr;
    Window* c = Item(dialog, id, &h);
    if (!Takes(c))
        return false;
    MoveFocus(h);
    return true;
}

// Replaces the whole text rather than inserting into it. False means nothing was changed; the
// EN_SETFOCUS of a newly focused edit comes before its EN_UPDATE and EN_CHANGE.
bool ModelType(HWND dialog, int id, const char* text)
{
    HWND h = nullptr;
    Window* c = Item(dialog, id, &h);
    if (!IsEdit(c) || !Takes(c))
        return false;
    MoveFocus(h);
    SetText(h, text);
    return true;
}

bool ModelChoose(HWND dialog, int id, int index)
{
    HWND h = nullptr;
    Window* c = Item(dialog, id, &h);
    if (!IsComboBox(c) || !Takes(c) || index < 0 || static_cast<size_t>(index) >= c->control.items.size())
        return false;
    MoveFocus(h);
    // Moving the focus may have run EN_KILLFOCUS in a procedure that destroyed this control, so
    // the old pointer is not used again.
    c = Find(h);
    if (c == nullptr)
        return true;
    c->control.selected = index;
    c->control.text = c->control.items[static_cast<size_t>(index)];
    // Sent even when index was already the chosen one.
    Notify(h, CBN_SELCHANGE);
    return true;
}

bool ModelClick(HWND dialog, int id)
{
    HWND h = nullptr;
    Window* c = Item(dialog, id, &h);
    // A group box is of the button class too, but it takes no click.
    if (!IsButton(c) || !Takes(c) || (c->control.style & BS_TYPEMASK) == BS_GROUPBOX)
        return false;
    MoveFocus(h);
    c = Find(h);
    if (c == nullptr)
        return true;
    switch (c->control.style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
        c->control.checked = c->control.checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        // Steps through 0, 1, 2 and back to 0.
        c->control.checked = (c->control.checked + 1) % 3;
        break;
    default:
        break;
    }
    // Sent after the state has changed, so the handler reads the new check state.
    Notify(h, BN_CLICKED);
    return true;
}
