/*
 * Checks how a plug-in's name and vendor are read from the moduleinfo.json inside a bundle folder.
 * Each case builds a temporary bundle, fills two strings with marker text, calls readModuleInfo on
 * the folder and compares the returned flag and the strings with what is expected. The markers
 * tell a string that was overwritten, even with nothing, from one that was left alone. The cases
 * go from which file and field win, through bundles without a usable file and relaxed JSON, to
 * damaged or oversized input held to a time and memory bound.
 */
#include "processor/ModuleInfo.h"

#include "tests/BoundedRun.h"
#include "tests/TemporaryTree.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::readModuleInfo;

// A bundle folder made by hand, with the given module files.
struct Bundle : trelka::test::TemporaryTree
{
    // The default empty list gives a bundle with no module file, for tests of that case or tests
    // that write the file themselves.
    Bundle (std::initializer_list<Entry> files = {}) : TemporaryTree (files, ".vst3") {}
    juce::File get() const { return root(); }
};

// The order matters when a bundle has both files: this one wins if it parses to a JSON object,
// otherwise the one directly under Contents is read.
constexpr const char* inResources = "Contents/Resources/moduleinfo.json";
constexpr const char* inContents = "Contents/moduleinfo.json";

TEST (ModuleInfo, NamesAndVendorsFromTheFileThatCounts)
{
    struct Case
    {
        const char* label;
        Bundle bundle;
        // The name and vendor below are compared even when this is false, since a file without a
        // name can still set the vendor.
        bool found;
        const char* name;
        const char* vendor;
    };
    // The controller class stands first so that taking simply the first entry would fail: the
    // category has to decide. The second audio class shows that the first of its kind wins.
    const char* classes = R"("Classes": [
        { "Category": "Component Controller Class", "Name": "Controller", "Vendor": "Ctl Vendor" },
        { "Category": "Audio Module Class", "Name": "Class Name", "Vendor": "Class Vendor" },
        { "Category": "Audio Module Class", "Name": "Second", "Vendor": "Second Vendor" } ])";
    // The head is pasted straight before the classes, so it has to end with its own comma.
    const auto withClasses = [&] (const char* head) { return juce::String ("{ ") + head + classes + " }"; };
    const auto topLevel = withClasses (R"("Name": "Top", "Factory Info": { "Vendor": "Factory" }, )");
    const auto nameless = withClasses (R"("Name": "", )");
    const auto factoryVendor = withClasses (R"("Factory Info": { "Vendor": "Factory" }, )");

    // Name and vendor are settled separately. With only a factory vendor at the top, the name
    // comes from the first audio class, "Class Name", while the vendor stays "Factory".
    const Case cases[] = {
        { "top level wins over the class", Bundle { { inResources, topLevel.toRawUTF8() } }, true, "Top", "Factory" },
        { "empty top-level name takes the first audio class", Bundle { { inResources, nameless.toRawUTF8() } }, true,
          "Class Name", "Class Vendor" },
        { "factory vendor is not replaced", Bundle { { inResources, factoryVendor.toRawUTF8() } }, true, "Class Name",
          "Factory" },
        { "Resources before Contents",
          Bundle { { inResources, R"({ "Name": "Res" })" }, { inContents, R"({ "Name": "Con" })" } }, true, "Res", "" },
        { "malformed Resources falls back to Contents",
          Bundle { { inResources, R"({ "Name": "Res", )" }, { inContents, R"({ "Name": "Con" })" } }, true, "Con",
          "" },
        { "a JSON array is no object",
          Bundle { { inResources, R"([ { "Name": "Res" } ])" }, { inContents, R"({ "Name": "Con" })" } }, true,
          "Con", "" },
        { "only Contents", Bundle { { inContents, R"({ "Name": "Con" })" } }, true, "Con", "" },
        { "no name anywhere",
          Bundle { { inResources, R"({ "Factory Info": { "Vendor": "Factory" }, "Classes": [] })" } }, false, "",
          "Factory" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A case that expects an empty string passes only if the call cleared this marker: with
        // "Res" as the only member, the vendor must go from "unchanged" to "".
        juce::String name = "unchanged", vendor = "unchanged";
        EXPECT_EQ (readModuleInfo (c.bundle.get(), name, vendor), c.found);
        EXPECT_EQ (name.toStdString(), c.name);
        EXPECT_EQ (vendor.toStdString(), c.vendor);
    }
}

TEST (ModuleInfo, WithoutAUsableFileNothingChanges)
{
    // No file at all, two files that are both unusable, and a sound file at the bundle's root,
    // where it must not be looked for.
    const Bundle cases[] = {
        Bundle {},
        Bundle { { inResources, "{ broken" }, { inContents, "" } },
        Bundle { { "moduleinfo.json", R"({ "Name": "Wrong place" })" } },
    };
    for (const auto& bundle : cases)
    {
        juce::String name = "kept", vendor = "kept too";
        EXPECT_FALSE (readModuleInfo (bundle.get(), name, vendor));
        EXPECT_EQ (name.toStdString(), "kept");
        EXPECT_EQ (vendor.toStdString(), "kept too");
    }
    juce::String name, vendor;
    // A bundle folder that does not exist is answered with false, like one without a file.
    EXPECT_FALSE (readModuleInfo (juce::File ("/nonexistent/Plug.vst3"), name, vendor));
}
} // namespace

namespace
{
// The VST3 SDK writes every moduleinfo.json with a comma after the last member and may comment
// it: that relaxed JSON is read, while what is inside strings stays as it is and anything else
// that is not JSON is still refused.
TEST (ModuleInfo, TheSdksRelaxedJsonIsRead)
{
    const struct
    {
        const char* label;
        const char* json;
        bool found;
        const char* name;
        const char* vendor;
    } cases[] = {
        { "trailing commas, as the SDK writes them",
          "{\n  \"Name\": \"Delay\",\n  \"Factory Info\": {\n    \"Vendor\": \"Maker\",\n  },\n  \"Classes\": [ ],\n}\n",
          true, "Delay", "Maker" },
        { "a comma before a closing bracket", R"({ "Name": "Delay", "Classes": [ { "Category": "Audio Module Class", "Vendor": "V", }, ], })",
          true, "Delay", "V" },
        { "line and block comments", "// made by the SDK\n{ /* the name */ \"Name\": \"Delay\", // here\n }", true, "Delay", "" },
        { "a comment between a comma and the brace", "{ \"Name\": \"Delay\", /* none */ }", true, "Delay", "" },
        { "commas, slashes and braces inside strings", R"({ "Name": "A, /* b */ // c }", "Factory Info": { "Vendor": "\"q\", }" } })",
          true, "A, /* b */ // c }", "\"q\", }" },
        { "two commas are no relaxation", R"({ "Name": "Delay",, })", false, "kept", "kept" },
        { "a comment never closed", R"({ "Name": "Delay" /* })", false, "kept", "kept" },
    };
    // A refused file must leave both markers, whereas an accepted one without a vendor must empty
    // the second.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const Bundle bundle { { inResources, c.json } };
        juce::String name = "kept", vendor = "kept";
        EXPECT_EQ (readModuleInfo (bundle.get(), name, vendor), c.found);
        EXPECT_EQ (name.toStdString(), c.name);
        EXPECT_EQ (vendor.toStdString(), c.vendor);
    }
}

// Files a bundle from anywhere may carry: JUCE's JSON reader overflowed an integer on the first
// and recursed once per level of the second.
TEST (ModuleInfo, HostileFilesGiveTheSoundValueQuickly)
{
    // The brackets balance, so this is valid JSON and the name before them must still be found:
    // only the depth is extreme.
    const auto deep = "{ \"Name\": \"Deep\", \"x\": " + std::string (200000, '[') + std::string (200000, ']') + " }";
    // The padding alone is 1048576 bytes, so the members around it take the file past a megabyte.
    const auto large = "{ \"Name\": \"Large\", \"pad\": \"" + std::string (1024 * 1024, ' ') + "\" }";
    const struct
    {
        const char* label;
        std::string json;
        bool found;
        const char* name;
    } cases[] = {
        { "a huge integer", R"({ "Name": "Big", "Version": 123456789012345678901234567890 })", true, "Big" },
        { "200000 levels of arrays", deep, true, "Deep" },
        { "a name cut inside a character", "{ \"Name\": \"\xc3\" }", false, "kept" },
        { "more than a megabyte", large, false, "kept" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const Bundle bundle;
        const auto file = bundle.get().getChildFile (inResources);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Written as raw bytes with their length, so that the lone \xc3 reaches the reader exactly
        // as it stands.
        ASSERT_TRUE (file.replaceWithData (c.json.data(), c.json.size()));

        juce::String name = "kept", vendor;
        bool found = false;
        // The measuring call returns the seconds, so the reader's own result is carried out
        // through the captured variable.
        const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory,
                                                                [&] { found = readModuleInfo (bundle.get(), name, vendor); });
        EXPECT_LT (seconds, 5.0);
        EXPECT_EQ (found, c.found);
        EXPECT_EQ (name.toStdString(), c.name);
    }
}
} // namespace
