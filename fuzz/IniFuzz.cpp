// The INI reader and writer on any file and any entry.
//
// Starting from any file, each Update that reports success must read back:
// a fresh INIClass on the file finds the value saved (trailing blanks
// dropped), and every other entry of the file reads as it did before. An
// Update that reports failure leaves the file's bytes as they were.

#include "FuzzSupport.h"

#include "classlib/INIClass.h"
#include "runtime/Cp1252.h"
#include "runtime/FixedString.h"

#include <ini.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace {

std::string g_file;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's texts as the class documents them: UTF-8 when they are, else
// Windows-1252 bytes already.
std::string documented(const char* fileText)
{
    const std::string utf8(fileText);
    return rt::toUtf8(rt::fromUtf8(utf8)) == utf8 ? rt::fromUtf8(utf8) : utf8;
}

// Every (section, entry) the file names, as the class would be asked for it.
std::vector<std::pair<std::string, std::string>> namesIn(const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> names;
    ini_parse_string(
        bytes.c_str(),
        [](void* user, const char* section, const char* name, const char*) {
            static_cast<decltype(names)*>(user)->emplace_back(documented(section), documented(name));
            return 1;
        },
        &names);
    return names;
}

bool sameName(std::string_view a, std::string_view b)
{
    INIClass::CaseLess less;
    return !less(a, b) && !less(b, a);
}

std::string story(const std::string& before, const std::string& s, const std::string& e, const std::string& v)
{
    return "file " + fuzz::shown(before) + "\nUpdate(" + fuzz::shown(s) + ", " + fuzz::shown(e) + ", " + fuzz::shown(v)
        + ")";
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // tmpfs where there is one: the writer syncs every save.
    std::string folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                   : std::filesystem::temp_directory_path().string();
    folder += "/qurvo-fuzz-ini-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    g_file = folder + "/fuzz.ini";
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(g_file).parent_path(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    writeAll(g_file, input.text(400));
    for (int update = 0; update < 3 && !input.empty(); ++update) {
        const std::string section = input.text(40);
        const std::string entry = input.text(40);
        const std::string value = input.text(220);
        const std::string before = readAll(g_file);

        INIClass old;
        old.Init(g_file, 0, 0);
        const auto names = namesIn(before);
        std::vector<std::string> oldValues;
        for (const auto& [s, e] : names)
            oldValues.push_back(old.TryFetch(s, e));

        INIClass writer;
        writer.Init(g_file, 0, 0);
        const bool saved = writer.Update(section, entry, value);
        const std::string told = story(before, section, entry, value);
        if (!saved) {
            FUZZ_CHECK(readAll(g_file) == before, told + " failed but changed the file");
            continue;
        }

        INIClass reader;
        reader.Init(g_file, 0, 0);
        const std::string expected(rt::CLIP(value));
        FUZZ_CHECK(writer.TryFetch(section, entry) == expected, told);
        FUZZ_CHECK(reader.TryFetch(section, entry) == expected,
            told + " saved, and the file reads back " + fuzz::shown(reader.TryFetch(section, entry)) + "\nfile after "
                + fuzz::shown(readAll(g_file)));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto& [s, e] = names[i];
            if (sameName(rt::CLIP(s), rt::CLIP(section)) && sameName(rt::CLIP(e), rt::CLIP(entry)))
                continue;
            FUZZ_CHECK(reader.TryFetch(s, e) == oldValues[i],
                told + " changed [" + fuzz::shown(s) + "] " + fuzz::shown(e) + " from " + fuzz::shown(oldValues[i])
                    + " to " + fuzz::shown(reader.TryFetch(s, e)) + "\nfile after " + fuzz::shown(readAll(g_file)));
        }
    }
    return 0;
}
