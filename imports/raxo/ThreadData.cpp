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
// Set by the thread-start hook: the copy is made on the thread's first use,
// with the handler that was the default when the thread started, so that a
// thread that never touches the data module does not pay for its 351
// objects before its first line.
thread_local bool t_attached = false;
thread_local ErrorClass* t_startErrors = nullptr;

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

// The thread-end hook destroys a copy made for an attached thread; on a
// thread the runtime did not start, the first use makes the copy and the
// thread's exit destroys it.
ThreadData& data()
{
    if (t_attached && !t_data.exists())
        return t_data.construct(t_startErrors);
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
    t_data.destroy();
    t_startErrors = g_defaultErrors.load();
    t_attached = true;
}

void destroyThreadData()
{
    t_data.destroy();
    t_attached = false;
}

void setDefaultErrors(ErrorClass* errors) { g_defaultErrors.store(errors); }

ErrorClass* registeredErrors() { return g_defaultErrors.load(); }

FileManager* Access(std::string_view label)
{
    auto& index = labelIndex();
    auto it = index.find(rt::CLIP(label));
    return it == index.end() ? nullptr : data().access[it->second].get();
}

}

uint8_t& GlobalRequest() { return raxo::data().globalRequest; }

uint8_t& GlobalResponse() { return raxo::data().globalResponse; }

uint8_t& VCRRequest() { return raxo::data().vcrRequest; }

RelationManager& Relate::VCO() { return raxo::data().vco; }
