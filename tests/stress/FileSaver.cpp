// A program that saves into one of the files that several frames share, as
// a frame does, for the file stress tests:
//
//     stress_file_saver catalogue|settings FOLDER WRITER COUNT
//
// "catalogue" saves the translations of texts "W<WRITER>-<i>" into the
// user's English catalogue under FOLDER/user, as the translator's tool
// (Alt+F11, "Guardar") does; "settings" saves the entries "e<i>" of section
// "w<WRITER>" into FOLDER/settings.ini, as the frame saves its settings.
// Prints each i once its save has returned; exits 0 when every save
// succeeded, 1 at the first that did not.

#include "classlib/INIClass.h"
#include "classlib/TranslatorClass.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s catalogue|settings FOLDER WRITER COUNT\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const std::string folder = argv[2];
    const std::string writer = argv[3];
    const long count = std::atol(argv[4]);
    INIClass ini;
    if (kind == "settings")
        ini.Init(folder + "/settings.ini", 0, 0);
    else
        TranslatorClass::ChooseLanguage({ "en", folder + "/system", folder + "/user" });
    for (long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (kind == "settings") {
            if (!ini.Update("w" + writer, "e" + n, "v" + n)) {
                std::fprintf(stderr, "entry %ld not saved\n", i);
                return 1;
            }
        } else if (auto saved = TranslatorClass::SaveTranslation("", "W" + writer + "-" + n, "T" + n); !saved) {
            std::fprintf(stderr, "translation %ld not saved: %s\n", i, saved.error().message.c_str());
            return 1;
        }
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
    return 0;
}
