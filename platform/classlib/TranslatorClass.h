#pragma once

// A translator of window texts. Windows register with it; a text with no
// translation added comes back unchanged. Texts are Windows-1252 and are
// matched exactly, trailing blanks ignored.

#include "ClassLib.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

class CL_API TranslatorClass {
public:
    TranslatorClass();
    virtual ~TranslatorClass();
    // Init starts with no translations; Kill forgets them.
    void Init();
    void Kill();
    bool isInitialised() const;

    void AddTranslation(std::string_view text, std::string_view translated);
    std::string Translate(std::string_view text) const;
    std::size_t translationCount() const;

private:
    mutable std::mutex m_mutex;
    bool m_initialised = false;
    std::map<std::string, std::string, std::less<>> m_table;
};
