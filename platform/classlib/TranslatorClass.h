#pragma once

// A translator of window texts. Windows register with it; with no
// translations loaded it gives every text back unchanged.

#include "ClassLib.h"

#include <map>
#include <string>
#include <string_view>

class CL_API TranslatorClass {
public:
    TranslatorClass();
    virtual ~TranslatorClass();
    void Init();
    void Kill();
    bool isInitialised() const { return m_initialised; }

    void AddTranslation(std::string_view text, std::string_view translated);
    std::string Translate(std::string_view text) const;

private:
    bool m_initialised = false;
    std::map<std::string, std::string, std::less<>> m_table;
};
