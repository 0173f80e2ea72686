// Stands in for the scanner program where the real one cannot be made to do something: it
// answers by the name of the bundle it is given (without folder and extension).
//   Good          writes two readable plug-ins of the bundle (one with a lower-case tag) among
//                 other elements and plug-ins that are not the bundle's
//   Foreign       writes only plug-ins that are not the bundle's, and ends with 0
//   Deep          writes a good document with one element nested 17 levels deep, and ends with 0
//   NoPluginChild writes a document without "PLUGIN" and ends with 0
//   NoFile        writes nothing and ends with 0
//   Malformed     writes a broken document and ends with 0
//   Looping       writes a processing instruction where an attribute belongs, and ends with 0
//   CutCharacter  writes a document that ends inside a UTF-8 character, and ends with 0
//   Exit-N        writes a good document and ends with N
//   Signal-N      ends by signal N
//   Hang          waits forever
//   Fifo          makes its output a FIFO that nobody ever writes, and ends with 0: whoever opens
//                 it to read waits for ever

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// @BUNDLE@ stands for the bundle's path as given.
const char* goodDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<PLUGINS>
  <PLUGIN name="Alpha" descriptiveName="" format="VST3" category="Fx" manufacturer="Tests"
          version="1.0" file="@BUNDLE@" uniqueId="1f" isInstrument="0"
          fileTime="0" infoUpdateTime="0" numInputs="2" numOutputs="2" isShell="0"
          hasARAExtension="0" uid="11"/>
  <NOTE text="not a plug-in"/>
  <PLUGIN name="Other bundle" format="VST3" manufacturer="Tests" file="/plugins/Other.vst3" uniqueId="21"/>
  <PLUGIN name="Other format" format="AudioUnit" manufacturer="Tests" file="@BUNDLE@" uniqueId="22"/>
  <plugin name="Beta" format="VST3" manufacturer="Tests" file="@BUNDLE@"
          uniqueId="20" uid="12" isInstrument="1"/>
</PLUGINS>
)";

const char* foreignDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<PLUGINS>
  <PLUGIN name="Other bundle" format="VST3" manufacturer="Tests" file="@BUNDLE@/../Other.vst3" uniqueId="21"/>
  <PLUGIN name="Relative" format="VST3" manufacturer="Tests" file="Good.vst3" uniqueId="23"/>
  <PLUGIN name="Other format" format="VST" manufacturer="Tests" file="@BUNDLE@" uniqueId="22"/>
</PLUGINS>
)";

std::string withBundle (std::string text, const std::string& bundle)
{
    const std::string marker = "@BUNDLE@";
    for (auto at = text.find (marker); at != std::string::npos; at = text.find (marker, at + bundle.size()))
        text.replace (at, marker.size(), bundle);
    return text;
}

std::string deepDocument (const std::string& bundle)
{
    std::string text = withBundle (goodDocument, bundle);
    std::string nested;
    for (int level = 2; level <= 17; ++level)
        nested = "<L>" + nested + "</L>";
    return text.insert (text.find ("</PLUGINS>"), nested);
}

bool write (const char* path, const std::string& text)
{
    FILE* out = std::fopen (path, "w");
    if (out == nullptr)
        return false;
    std::fputs (text.c_str(), out);
    return std::fclose (out) == 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
        return 4;

    const std::string bundle = argv[1];
    std::string name = bundle.substr (bundle.find_last_of ('/') + 1);
    name = name.substr (0, name.find ('.'));

    if (name == "Good")
        return write (argv[2], withBundle (goodDocument, bundle)) ? 0 : 4;

    if (name == "Foreign")
        return write (argv[2], withBundle (foreignDocument, bundle)) ? 0 : 4;

    if (name == "Deep")
        return write (argv[2], deepDocument (bundle)) ? 0 : 4;

    if (name == "NoPluginChild")
        return write (argv[2], "<?xml version=\"1.0\"?>\n<PLUGINS><NOTE/></PLUGINS>\n") ? 0 : 4;

    if (name == "NoFile")
        return 0;

    if (name == "Malformed")
        return write (argv[2], "<?xml version=\"1.0\"?>\n<PLUGINS><PLUGIN name=\"Cut") ? 0 : 4;

    // JUCE's XML parser looped for ever on the first and read past the end of the second.
    if (name == "Looping")
        return write (argv[2], "<PLUGINS><B=<?x?>>") ? 0 : 4;

    if (name == "CutCharacter")
        return write (argv[2], "<PLUGINS><PLUGIN name=\"\xc3") ? 0 : 4;

    if (name.rfind ("Exit-", 0) == 0)
        return write (argv[2], withBundle (goodDocument, bundle)) ? std::atoi (name.c_str() + 5) : 99;

    if (name.rfind ("Signal-", 0) == 0)
    {
        const rlimit noCore { 0, 0 };
        setrlimit (RLIMIT_CORE, &noCore);
        std::raise (std::atoi (name.c_str() + 7));
    }

    if (name == "Hang")
        for (;;)
            pause();

    if (name == "Fifo")
        return mkfifo (argv[2], 0600) == 0 ? 0 : 99;

    return 99;
}
