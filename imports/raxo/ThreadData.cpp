#include "ThreadData.h"

#include "Raxo.h"

#include "runtime/FixedString.h"
#include "runtime/PerThread.h"

#include <atomic>
#include <unordered_map>

namespace raxo {

namespace {

thread_local rt::PerThread<ThreadData> t_data;
std::atomic<ErrorClass*> g_defaultErrors { nullptr };

const std::unordered_map<std::string_view, std::size_t>& labelIndex()
{
    static const auto index = [] {
        std::unordered_map<std::string_view, std::size_t> map;
        auto labels = accessLabels();
        for (std::size_t i = 0; i < labels.size(); ++i)
            map.emplace(labels[i], i);
        return map;
    }();
    return index;
}

std::unique_ptr<FileManager>& vcoSlot(std::vector<std::unique_ptr<FileManager>>& access)
{
    return access[labelIndex().at("VCO")];
}

std::vector<std::unique_ptr<FileManager>> makeAccess(ErrorClass* errors)
{
    std::vector<std::unique_ptr<FileManager>> access;
    access.reserve(accessLabels().size());
    for (auto label : accessLabels())
        access.push_back(std::make_unique<FileManager>(label, errors));
    return access;
}

// On a thread the runtime did not start, the first use makes the copy.
ThreadData& data()
{
    return t_data.get();
}

}

ThreadData::ThreadData()
    : ThreadData(g_defaultErrors.load())
{
}

ThreadData::ThreadData(ErrorClass* errors)
    : access(makeAccess(errors))
    , vco(*vcoSlot(access))
{
}

void constructThreadData()
{
    t_data.construct(g_defaultErrors.load());
}

void destroyThreadData()
{
    t_data.destroy();
}

void setDefaultErrors(ErrorClass* errors)
{
    g_defaultErrors.store(errors);
}

ErrorClass* registeredErrors()
{
    return g_defaultErrors.load();
}

FileManager* Access(std::string_view label)
{
    auto& index = labelIndex();
    auto it = index.find(rt::CLIP(label));
    return it == index.end() ? nullptr : data().access[it->second].get();
}

}

uint8_t& GlobalRequest()
{
    return raxo::data().globalRequest;
}

uint8_t& GlobalResponse()
{
    return raxo::data().globalResponse;
}

uint8_t& VCRRequest()
{
    return raxo::data().vcrRequest;
}

RelationManager& Relate::VCO()
{
    return raxo::data().vco;
}
