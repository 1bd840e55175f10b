// Shows the options page of K_Quorbel.dll as the messenger does, for a
// picture of it (scripts/options-picture.sh): the DLL beside this program
// loaded and started against the stand-in host, a few settings stored first,
// the host's options dialog opened from the DLL's own resource, translated by
// a language pack when one is given. Windows only.
//
// Usage: quorbel_options_picture.exe [--langpack FILE] [--until FILE] [NAME=VALUE]...
//   NAME=VALUE   a setting of the plug-in stored before it starts: a number
//                from 0 to 255 as a byte, anything else as a text
//   --until      keeps the page up until FILE exists (at most 60 s)
// Prints "page LEFT TOP WIDTH HEIGHT" (the page on the screen) when the page
// is up, then waits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

#include "devhost/codepage.h"
#include "devhost/host.h"
#include "devhost/langpack.h"
#include "devhost/options_dialog.h"
#include "host/names.h"

namespace {

typedef int (*LoadFunction)(PLUGINLINK*);
typedef int (*UnloadFunction)();

constexpr DWORD LongestWaitMs = 60000;

int Fail(const std::string& message)
{
    fprintf(stderr, "quorbel_options_picture: %s\n", message.c_str());
    return 1;
}

std::string BesideThisProgram(const char* name)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    char* slash = strrchr(path, '\\');
    if (slash != nullptr)
        slash[1] = '\0';
    return std::string(path) + name;
}

void StoreSetting(devhost::Host& host, const std::string& name, const std::string& value)
{
    char* end = nullptr;
    long n = strtol(value.c_str(), &end, 10);
    if (!value.empty() && *end == '\0' && n >= 0 && n <= 255)
        host.SetByte(nullptr, ModuleName, name.c_str(), static_cast<BYTE>(n));
    else
        host.SetText(nullptr, ModuleName, name.c_str(), value);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string langpackPath, until;
    std::vector<std::pair<std::string, std::string>> settings;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--langpack" || a == "--until") && i + 1 < argc)
            (a == "--langpack" ? langpackPath : until) = argv[++i];
        else if (a.find('=') != std::string::npos && a[0] != '-')
            settings.emplace_back(a.substr(0, a.find('=')), a.substr(a.find('=') + 1));
        else
            return Fail("unknown argument " + a);
    }

    devhost::Host& host = devhost::Host::Get();
    host.Reset();
    for (const auto& s : settings)
        StoreSetting(host, s.first, s.second);
    if (!langpackPath.empty()) {
        devhost::Langpack pack;
        std::vector<std::string> warnings;
        std::string error;
        if (!devhost::ReadLangpack(langpackPath, static_cast<int>(GetACP()), &pack, &warnings, &error))
            return Fail(error);
        for (const std::string& w : warnings)
            fprintf(stderr, "%s\n", w.c_str());
        host.translations = pack.translations;
    }

    std::string dllPath = BesideThisProgram("K_Quorbel.dll");
    HMODULE dll = LoadLibraryA(dllPath.c_str());
    if (dll == nullptr)
        return Fail("cannot load " + dllPath);
    auto load = reinterpret_cast<LoadFunction>(reinterpret_cast<void*>(GetProcAddress(dll, "Load")));
    auto unload = reinterpret_cast<UnloadFunction>(reinterpret_cast<void*>(GetProcAddress(dll, "Unload")));
    if (load == nullptr || unload == nullptr)
        return Fail(dllPath + " does not export Load and Unload");
    load(host.Link());

    int status = 0;
    {
        devhost::OptionsDialog dialog;
        if (!dialog.Open()) {
            status = Fail(dialog.Problem());
        } else {
            // The messenger puts the page into its frame; the page's own
            // DS_CENTER would centre it on the screen instead.
            HWND page = dialog.Page();
            RECT r;
            GetWindowRect(page, &r);
            // No control of the page shows the focus, as before the user's first key.
            SetFocus(dialog.Window());
            RECT frame = {0, 0, r.right - r.left, r.bottom - r.top};
            AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog.Window(), GWL_STYLE)), FALSE,
                               static_cast<DWORD>(GetWindowLongA(dialog.Window(), GWL_EXSTYLE)));
            SetWindowPos(dialog.Window(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                         SWP_NOZORDER);
            SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            GetWindowRect(page, &r);
            // No control of the page shows the focus, as before the user's first key.
            SetFocus(dialog.Window());
            printf("page %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            fflush(stdout);
            DWORD start = GetTickCount();
            while (GetTickCount() - start < LongestWaitMs &&
                   (until.empty() || GetFileAttributesA(until.c_str()) == INVALID_FILE_ATTRIBUTES)) {
                MSG m;
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
                Sleep(50);
            }
            dialog.Close();
        }
    }
    unload();
    FreeLibrary(dll);
    return status;
}
