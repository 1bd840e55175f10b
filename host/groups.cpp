// The host's group list as it is stored.
#include "host/groups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/link.h"
#include "host/names.h"

namespace {

// The flags of a new entry; the messenger's contact list shows such a group closed.
constexpr char NewGroupFlags = 0x01;
constexpr size_t EntryNameSize = 16;   // decimal text of an entry number

}  // namespace

int ReadGroupEntry(int number, DBVARIANT* value)
{
    char entry[EntryNameSize];
    snprintf(entry, sizeof entry, "%d", number);
    *value = DBVARIANT{};
    if (ConvertingNames())
        value->type = DatabaseNameType();
    return ReadSetting(nullptr, GroupsModule, entry, value);
}

const char* GroupEntryName(const DBVARIANT& value, char* converted)
{
    if (ConvertingNames()) {
        if (!DatabaseNameOf(value, converted, NameBufferSize) || converted[0] == '\0')
            return nullptr;
        return converted + 1;
    }
    if (value.type != DbvtText || value.text == nullptr || value.text[0] == '\0')
        return nullptr;
    return value.text + 1;
}

bool WriteGroupEntry(int number, const char* name)
{
    size_t length = strlen(name);
    char* value = static_cast<char*>(malloc(length + 2));
    if (value == nullptr)
        return false;
    value[0] = NewGroupFlags;
    memcpy(value + 1, name, length + 1);
    char entry[EntryNameSize];
    snprintf(entry, sizeof entry, "%d", number);
    DBVARIANT v = {};
    v.type = DatabaseNameType();
    v.text = value;
    WriteSetting(nullptr, GroupsModule, entry, v);
    free(value);
    return true;
}
