#pragma once

// A temporary folder for a whole run of a benchmark program: made on first
// use, removed with everything in it when the program ends; empty when none
// could be made.

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace bench {

inline const std::filesystem::path& scratchFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder()
        {
            std::error_code ec;
            std::filesystem::path base = std::filesystem::temp_directory_path(ec);
            std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "qurvo-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()))
                path = pattern;
        }
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

}
