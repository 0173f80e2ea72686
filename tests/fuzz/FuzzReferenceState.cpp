// The references' own state ("REFERENCE"), restored into one instance of each reference as a
// saved state or a host hands it over, then saved again.
#include "references/BuiltinReferences.h"
#include "references/ReferenceSpec.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>
#include <vector>

namespace
{
std::vector<std::unique_ptr<trelka::ReferenceProcessor>>& references()
{
    static auto made = [] {
        std::vector<std::unique_ptr<trelka::ReferenceProcessor>> list;
        juce::String error;
        for (const auto& [spec, text] : trelka::builtinReferences())
            list.push_back (trelka::parseReferenceSpec (spec, error));
        list.push_back (trelka::parseReferenceSpec ("fault:block", error));
        return list;
    }();
    return made;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto wrapped = trelka::fuzz::wrapInBinaryXml (data, size);
    for (auto& reference : references())
    {
        reference->setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
        reference->setStateInformation (data, static_cast<int> (size));
        juce::MemoryBlock saved;
        reference->getStateInformation (saved);
    }
    return 0;
}
