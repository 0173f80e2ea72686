// Stands in for the scanner program where the real one cannot be made to do something: it
// answers by the name of the bundle it is given (without folder and extension).
//   Good          writes two readable plug-ins (one with a lower-case tag) among other elements
//   NoPluginChild writes a document without "PLUGIN" and ends with 0
//   NoFile        writes nothing and ends with 0
//   Malformed     writes a broken document and ends with 0
//   Looping       writes a processing instruction where an attribute belongs, and ends with 0
//   CutCharacter  writes a document that ends inside a UTF-8 character, and ends with 0
//   Exit-N        writes a good document and ends with N
//   Signal-N      ends by signal N
//   Hang          waits forever

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const char* goodDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<PLUGINS>
  <PLUGIN name="Alpha" descriptiveName="" format="VST3" category="Fx" manufacturer="Tests"
          version="1.0" file="/plugins/Alpha.vst3" uniqueId="1f" isInstrument="0"
          fileTime="0" infoUpdateTime="0" numInputs="2" numOutputs="2" isShell="0"
          hasARAExtension="0" uid="11"/>
  <NOTE text="not a plug-in"/>
  <plugin name="Beta" format="VST3" manufacturer="Tests" file="/plugins/Alpha.vst3"
          uniqueId="20" uid="12" isInstrument="1"/>
</PLUGINS>
)";

bool write (const char* path, const char* text)
{
    FILE* out = std::fopen (path, "w");
    if (out == nullptr)
        return false;
    std::fputs (text, out);
    return std::fclose (out) == 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
        return 4;

    std::string name = argv[1];
    name = name.substr (name.find_last_of ('/') + 1);
    name = name.substr (0, name.find ('.'));

    if (name == "Good")
        return write (argv[2], goodDocument) ? 0 : 4;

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
        return write (argv[2], goodDocument) ? std::atoi (name.c_str() + 5) : 99;

    if (name.rfind ("Signal-", 0) == 0)
    {
        const rlimit noCore { 0, 0 };
        setrlimit (RLIMIT_CORE, &noCore);
        std::raise (std::atoi (name.c_str() + 7));
    }

    if (name == "Hang")
        for (;;)
            pause();

    return 99;
}
