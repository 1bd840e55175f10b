// The compiled template file of the plug-in (the resource compiler's .res
// output, built into the program) as the dialog model reads it: its dialog
// resources and their DLGTEMPLATEEX.
#include "win32/resources.h"

#include <cstring>

// The bytes of the compiled .res file, generated at build time.
extern const unsigned char ModuleResources[];
extern const size_t ModuleResourcesSize;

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

}  // namespace

HINSTANCE ModelModuleInstance()
{
    return reinterpret_cast<HINSTANCE>(const_cast<unsigned char*>(ModuleResources));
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
bool ParseDialogTemplate(const unsigned char* data, size_t size, ModelDialogInfo* info, std::vector<ModelControl>* items)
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
