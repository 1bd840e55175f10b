// libFuzzer target: changes made to the messenger's profile file, read back.
// The first byte picks the file: the rest of the input when it is a profile
// the reader takes, else a new profile; the rest are the changes (new
// contacts, settings of every type, sizes and names), made on a profile
// read with its settings or without them, as the store reads it. The changed file must
// read back with every contact and every setting as last written, and the
// header's counts true.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "devhost/profile/dat_editor.h"
#include "devhost/profile/dat_format.h"

namespace dat = devhost::profile::dat;

namespace {

const dat::Setting* Find(const dat::Profile& p, uint32_t at, const std::string& module, const std::string& name)
{
    const dat::Contact* contact = at == p.user.at ? &p.user : nullptr;
    for (const dat::Contact& c : p.contacts)
        if (c.at == at)
            contact = &c;
    if (contact == nullptr)
        return nullptr;
    for (const dat::Block& b : contact->blocks)
        if (b.module == module) {
            for (const dat::Setting& s : b.settings)
                if (s.name == name)
                    return &s;
            return nullptr;
        }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    size_t fileSize = in.ConsumeIntegralInRange<size_t>(0, in.remaining_bytes());
    std::string file = in.ConsumeBytesAsString(fileSize);
    dat::Profile profile;
    dat::Fault fault;
    std::string error;
    // Read with its blocks, or without them as the store reads it, for the editor to read when it needs them.
    const dat::SettingSink none = [](const dat::Contact&, const dat::Block&, const dat::Setting&) {};
    const bool withBlocks = !in.ConsumeBool();
    auto read = [&](const std::string& bytes) {
        const dat::View view{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
        // A store that writes checks the whole profile first, its history included.
        return withBlocks ? dat::ReadProfile(view, &profile, &fault)
                          : dat::CheckProfile(view, &profile, &fault) && dat::WalkProfile(view, &profile, &fault, none);
    };
    if (!read(file)) {
        file = dat::NewProfileBytes();
        if (!read(file))
            abort();
    }
    std::vector<uint32_t> contacts{profile.user.at};
    for (const dat::Contact& c : profile.contacts)
        contacts.push_back(c.at);
    // Every setting as it reads before the changes: the first of its name counts.
    dat::Profile whole;
    std::map<std::tuple<uint32_t, std::string, std::string>, std::pair<uint8_t, std::string>> before;
    if (dat::ReadProfile({reinterpret_cast<const unsigned char*>(file.data()), file.size()}, &whole, &fault)) {
        whole.contacts.insert(whole.contacts.begin(), whole.user);
        for (const dat::Contact& c : whole.contacts)
            for (const dat::Block& b : c.blocks)
                for (const dat::Setting& s : b.settings)
                    if (Find(whole, c.at, b.module, s.name) == &s)
                        before.emplace(std::make_tuple(c.at, b.module, s.name), std::make_pair(s.type, s.value));
    }
    const uint32_t countBefore = profile.header.contactCount;
    dat::Editor editor({reinterpret_cast<const unsigned char*>(file.data()), file.size()}, std::move(profile));

    static const char* const modules[] = {"CList", "ICQ", "Protocol", "K_Quorbel", "CListGroups", "QTest", "M"};
    static const char* const names[] = {"MyHandle", "Group", "UIN", "p", "0", "1", "Nick", "x"};
    std::map<std::tuple<uint32_t, std::string, std::string>, std::pair<uint8_t, std::string>> written;
    uint32_t added = 0;
    while (in.remaining_bytes() > 0 && written.size() < 200) {
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
            if (added >= 64)
                continue;
            contacts.push_back(editor.AddContact());
            ++added;
            continue;
        }
        uint32_t at = contacts[in.ConsumeIntegralInRange<size_t>(0, contacts.size() - 1)];
        std::string module = in.ConsumeBool() ? modules[in.ConsumeIntegralInRange<size_t>(0, 6)]
                                              : in.ConsumeRandomLengthString(8);
        std::string name = names[in.ConsumeIntegralInRange<size_t>(0, 7)];
        static const uint8_t types[] = {dat::TypeByte, dat::TypeWord, dat::TypeDword, dat::TypeAnsi,
                                        dat::TypeUtf8, dat::TypeBlob, 8, 0x90};
        uint8_t type = types[in.ConsumeIntegralInRange<size_t>(0, 7)];
        std::string value = type < dat::VariableLength ? dat::FixedValue(type, in.ConsumeIntegral<uint32_t>())
                                                       : in.ConsumeRandomLengthString(600);
        bool valid = !module.empty();
        if (editor.WriteSetting(at, module, name, type, value, &error) != valid)
            abort();
        if (valid)
            written[{at, module, name}] = {type, value};
    }

    std::string out = editor.Materialize();
    dat::Profile back;
    if (!dat::ReadProfile({reinterpret_cast<const unsigned char*>(out.data()), out.size()}, &back, &fault))
        abort();
    if (back.header.contactCount != countBefore + added || (out.size() % dat::FileStep != 0 && out.size() != file.size()))
        abort();
    for (const auto& w : before) {
        if (written.count(w.first) != 0)
            continue;
        const dat::Setting* s = Find(back, std::get<0>(w.first), std::get<1>(w.first), std::get<2>(w.first));
        if (s == nullptr || s->type != w.second.first || s->value != w.second.second)
            abort();   // a setting no change concerned changed
    }
    for (const auto& w : written) {
        const dat::Setting* s = Find(back, std::get<0>(w.first), std::get<1>(w.first), std::get<2>(w.first));
        if (s == nullptr || s->type != w.second.first || s->value != w.second.second)
            abort();
    }
    return 0;
}
