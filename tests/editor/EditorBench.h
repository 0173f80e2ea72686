#pragma once

// What the editor's tests share: a real processor prepared as the standalone program prepares
// it, with the bench's editor as its editor, and a message loop to pump while workers run.

#include "processor/TrelkaProcessor.h"
#include "tests/TemporaryHome.h"
#include "editor/TrelkaEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace trelka::test
{
// Pumps the message loop until the predicate holds or the limit passes; whether it held.
template <typename Predicate>
bool pumpUntil (Predicate&& ready, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);
    while (! ready())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

inline void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

inline juce::PluginDescription reference (const juce::String& spec)
{
    juce::PluginDescription description;
    description.pluginFormatName = "Reference";
    description.fileOrIdentifier = "builtin:" + spec;
    return description;
}

// A processor prepared at 48000 Hz and 512 samples, whose editor is the bench's own.
class EditorBench : public testing::Test
{
protected:
    EditorBench()
    {
        plugin::TrelkaProcessor::setEditorFactory ([] (plugin::TrelkaProcessor& p) -> juce::AudioProcessorEditor*
                                                   { return new plugin::TrelkaEditor (p); });
        processor = std::make_unique<plugin::TrelkaProcessor>();
        processor->prepareToPlay (48000.0, 512);
    }

    ~EditorBench() override
    {
        editor.reset();
        processor.reset();
    }

    // Opens the editor as a host would, after the processor's geometry was saved as given.
    plugin::TrelkaEditor& openEditor (int sizeIndex = 1, float scale = 1.0f)
    {
        processor->setEditorGeometry (sizeIndex, processor->getEditorScale());
        processor->setEditorGeometry (processor->getEditorSizeIndex(), scale);
        editor.reset (dynamic_cast<plugin::TrelkaEditor*> (processor->createEditor()));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    plugin::MainView& view() { return *editor->getMainView(); }

    void load (int slot, const juce::String& spec)
    {
        juce::String error;
        ASSERT_TRUE (processor->loadSlot (slot, reference (spec), {}, error, plugin::TrelkaProcessor::keepWhatWasLoaded))
            << error;
    }

    // A SETTINGS value as written, without a gesture (what a host or a restore does).
    void setSettingValue (const char* id, float value)
    {
        auto* parameter = processor->getSettingsTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float settingValue (const char* id)
    {
        auto* parameter = processor->getSettingsTree().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    TemporaryHome home;
    std::shared_ptr<ui::PellunFonts::FontSet> fonts = ui::fontSet();
    std::unique_ptr<plugin::TrelkaProcessor> processor;
    std::unique_ptr<plugin::TrelkaEditor> editor;
};
} // namespace trelka::test
