// Dialogs and their controls off Windows, created from the compiled
// template file of the plug-in (the resource compiler's .res output, built
// into the program), and the dialog calls the plug-in makes.
#include "win32/dialogs.h"

#include <cstring>
#include <map>

// The bytes of the compiled .res file, generated at build time.
extern const unsigned char ModuleResources[];
extern const size_t ModuleResourcesSize;

#define WM_DESTROY 0x0002

namespace {

constexpr WORD ResourceTypeDialog = 5;

// Reads the little-endian fields of a resource file or a template; every read
// past the end marks the reader failed and gives zeros.
class Reader {
public:
    Reader(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool ok() const { return ok_; }
    size_t position() const { return position_; }
    void Seek(size_t position)
    {
        if (position > size_)
            ok_ = false;
        else
            position_ = position;
    }
    // Aligns to 4 bytes counted from base.
    void Align(size_t base) { Seek(base + ((position_ - base + 3) & ~static_cast<size_t>(3))); }
    void Skip(size_t count)
    {
        if (count > size_ - position_)
            ok_ = false;
        else
            position_ += count;
    }

    WORD Word()
    {
        if (size_ - position_ < 2) {
            ok_ = false;
            return 0;
        }
        WORD w = static_cast<WORD>(bytes_[position_] | (bytes_[position_ + 1] << 8));
        position_ += 2;
        return w;
    }
    DWORD Dword()
    {
        DWORD low = Word();
        DWORD high = Word();
        return low | (high << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte()
    {
        if (size_ - position_ < 1) {
            ok_ = false;
            return 0;
        }
        return bytes_[position_++];
    }

    // A NUL-terminated UTF-16 text, as 8-bit text: characters past 0xFF
    // become '?', since the model has no code page.
    std::string Text()
    {
        std::string text;
        for (;;) {
            WORD c = Word();
            if (!ok_ || c == 0)
                return text;
            text.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
        }
    }
    // An ordinal (0xFFFF and a number) or a text; an empty text is "none".
    void TextOrOrdinal(WORD* ordinal, std::string* text)
    {
        *ordinal = 0;
        text->clear();
        size_t start = position_;
        WORD first = Word();
        if (first == 0xFFFF) {
            *ordinal = Word();
            return;
        }
        Seek(start);
        *text = Text();
    }

private:
    const unsigned char* bytes_;
    size_t size_;
    size_t position_ = 0;
    bool ok_ = true;
};

bool SameName(const std::string& stored, const char* wanted)
{
    size_t n = strlen(wanted);
    if (stored.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char a = stored[i], b = wanted[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// Finds the dialog template name in the resource file: name is an integer
// id, "#" and a decimal id, or a name compared without regard to case.
bool FindDialogTemplate(LPCSTR name, const unsigned char** data, size_t* size)
{
    UINT_PTR value = reinterpret_cast<UINT_PTR>(name);
    bool byNumber = (value >> 16) == 0;
    WORD number = static_cast<WORD>(value);
    if (!byNumber && name[0] == '#') {
        unsigned long parsed = 0;
        const char* p = name + 1;
        if (*p == '\0')
            return false;
        for (; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9' || parsed > 0xFFFF)
                return false;
            parsed = parsed * 10 + static_cast<unsigned long>(*p - '0');
        }
        if (parsed > 0xFFFF)
            return false;
        byNumber = true;
        number = static_cast<WORD>(parsed);
    }

    Reader r(ModuleResources, ModuleResourcesSize);
    size_t entry = 0;
    while (entry + 8 <= ModuleResourcesSize) {
        r.Seek(entry);
        DWORD dataSize = r.Dword();
        DWORD headerSize = r.Dword();
        WORD typeOrdinal, nameOrdinal;
        std::string typeText, nameText;
        r.TextOrOrdinal(&typeOrdinal, &typeText);
        r.TextOrOrdinal(&nameOrdinal, &nameText);
        if (!r.ok() || headerSize < 8 || r.position() - entry > headerSize ||
            headerSize > ModuleResourcesSize - entry || dataSize > ModuleResourcesSize - entry - headerSize)
            return false;
        bool match = typeOrdinal == ResourceTypeDialog &&
                     (byNumber ? nameOrdinal == number && number != 0
                               : nameOrdinal == 0 && SameName(nameText, name));
        if (match) {
            *data = ModuleResources + entry + headerSize;
            *size = dataSize;
            return true;
        }
        entry += headerSize + dataSize;
        entry = (entry + 3) & ~static_cast<size_t>(3);
    }
    return false;
}

// Reads a DLGTEMPLATEEX and its items. The older DLGTEMPLATE form is not
// read: the plug-in's template is in the extended form.
bool ParseTemplate(const unsigned char* data, size_t size, ModelDialogInfo* info, std::vector<ModelControl>* items)
{
    Reader r(data, size);
    WORD version = r.Word();
    WORD signature = r.Word();
    if (!r.ok() || version != 1 || signature != 0xFFFF)
        return false;
    *info = ModelDialogInfo{};
    info->extended = true;
    info->helpId = r.Dword();
    info->exStyle = r.Dword();
    info->style = r.Dword();
    WORD count = r.Word();
    info->x = r.Short();
    info->y = r.Short();
    info->cx = r.Short();
    info->cy = r.Short();
    WORD ordinal;
    std::string text;
    r.TextOrOrdinal(&ordinal, &text);
    info->hasMenu = ordinal != 0 || !text.empty();
    r.TextOrOrdinal(&ordinal, &text);
    info->hasClass = ordinal != 0 || !text.empty();
    info->caption = r.Text();
    if (info->style & DS_SETFONT) {
        info->pointSize = r.Word();
        info->weight = r.Word();
        info->italic = r.Byte();
        info->charset = r.Byte();
        info->font = r.Text();
    }
    if (!r.ok())
        return false;

    items->clear();
    for (WORD i = 0; i < count; ++i) {
        r.Align(0);
        ModelControl c{};
        c.helpId = r.Dword();
        c.exStyle = r.Dword();
        c.style = r.Dword();
        c.x = r.Short();
        c.y = r.Short();
        c.cx = r.Short();
        c.cy = r.Short();
        c.id = static_cast<int>(r.Dword());
        r.TextOrOrdinal(&c.classOrdinal, &c.className);
        WORD titleOrdinal;
        r.TextOrOrdinal(&titleOrdinal, &c.text);   // an ordinal title (an icon's id) shows no text
        WORD extra = r.Word();
        r.Skip(extra);
        if (!r.ok())
            return false;
        items->push_back(c);
    }
    return true;
}

enum class Kind { Plain, Dialog, Control };

struct Window {
    Kind kind = Kind::Plain;
    HWND parent = nullptr;
    std::vector<ModelMessage> messages;  // plain windows and controls
    // A dialog.
    DLGPROC procedure = nullptr;
    ModelDialogInfo info{};
    std::vector<HWND> controls;
    // A control.
    ModelControl control{};
};

struct Model {
    std::map<UINT_PTR, Window> windows;
    UINT_PTR nextHandle = 0x10010;
    HWND focus = nullptr;
};

Model& M()
{
    static Model model;
    return model;
}

Window* Find(HWND h)
{
    auto it = M().windows.find(reinterpret_cast<UINT_PTR>(h));
    return it == M().windows.end() ? nullptr : &it->second;
}

HWND NewWindow(Kind kind, HWND parent)
{
    UINT_PTR handle = M().nextHandle;
    M().nextHandle += 4;
    Window& w = M().windows[handle];
    w.kind = kind;
    w.parent = parent;
    return reinterpret_cast<HWND>(handle);
}

// The control id of the dialog, or null.
Window* Item(HWND dialog, int id, HWND* handle = nullptr)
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
    DLGPROC procedure = d->procedure;
    return procedure(dialog, message, wParam, lParam);   // may create or remove windows
}

// A control's notification to its dialog.
void Notify(HWND control, WORD code)
{
    Window* c = Find(control);
    if (c == nullptr || c->kind != Kind::Control)
        return;
    HWND dialog = c->parent;
    int id = c->control.id;
    CallProcedure(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

bool IsEdit(const Window* w)
{
    return w != nullptr && w->kind == Kind::Control && w->control.classOrdinal == ClassEdit;
}

bool IsButton(const Window* w)
{
    return w != nullptr && w->kind == Kind::Control && w->control.classOrdinal == ClassButton;
}

// Buttons that hold a check state.
bool HoldsCheck(const Window* w)
{
    if (!IsButton(w))
        return false;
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

void MoveFocus(HWND to)
{
    HWND from = M().focus;
    if (from == to)
        return;
    M().focus = to;
    if (IsEdit(Find(from)))
        Notify(from, EN_KILLFOCUS);
    if (M().focus == to && IsEdit(Find(to)))
        Notify(to, EN_SETFOCUS);
}

bool Takes(const Window* c)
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
        Notify(control, EN_UPDATE);
        Notify(control, EN_CHANGE);
    }
}

}  // namespace

HINSTANCE ModelModuleInstance()
{
    return reinterpret_cast<HINSTANCE>(const_cast<unsigned char*>(ModuleResources));
}

HWND ModelCreateWindow()
{
    return NewWindow(Kind::Plain, nullptr);
}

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
    if (!FindDialogTemplate(name, &data, &size) || !ParseTemplate(data, size, &info, &items))
        return nullptr;
    // A child window needs a parent, as on Windows.
    if ((info.style & WS_CHILD) != 0 && Find(parent) == nullptr)
        return nullptr;

    HWND dialog = NewWindow(Kind::Dialog, parent);
    Find(dialog)->procedure = procedure;
    Find(dialog)->info = info;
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
        CallProcedure(window, WM_DESTROY, 0, 0);
        w = Find(window);
        if (w == nullptr)
            return TRUE;
        std::vector<HWND> controls = w->controls;
        for (HWND c : controls) {
            if (M().focus == c)
                M().focus = nullptr;
            M().windows.erase(reinterpret_cast<UINT_PTR>(c));
        }
    }
    // Dialogs whose parent goes go with it.
    std::vector<HWND> children;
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

bool ModelClick(HWND dialog, int id)
{
    HWND h = nullptr;
    Window* c = Item(dialog, id, &h);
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
        c->control.checked = (c->control.checked + 1) % 3;
        break;
    default:
        break;
    }
    Notify(h, BN_CLICKED);
    return true;
}

// The Windows calls of the plug-in.

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size)
{
    if (text == nullptr || size <= 0)
        return 0;
    Window* c = Item(dialog, id);
    if (c == nullptr) {
        text[0] = '\0';
        return 0;
    }
    size_t n = c->control.text.size();
    if (n > static_cast<size_t>(size) - 1)
        n = static_cast<size_t>(size) - 1;
    memcpy(text, c->control.text.data(), n);
    text[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND h = nullptr;
    if (Item(dialog, id, &h) == nullptr)
        return FALSE;
    SetText(h, text);
    return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    Window* c = Item(dialog, id);
    if (c == nullptr)
        return FALSE;
    if (HoldsCheck(c))
        c->control.checked = check;
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    Window* c = Item(dialog, id);
    return HoldsCheck(c) ? c->control.checked : BST_UNCHECKED;
}

HWND GetParent(HWND window)
{
    Window* w = Find(window);
    return w != nullptr ? w->parent : nullptr;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(window);
    if (w == nullptr)
        return 0;
    if (w->kind == Kind::Dialog)
        return CallProcedure(window, message, wParam, lParam);
    w->messages.push_back(ModelMessage{message, wParam, lParam});
    return 0;
}
