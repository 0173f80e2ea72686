#include "editor/WordWrap.h"

#include <vector>

namespace trelka::plugin
{
namespace
{
struct Piece
{
    juce::String text;
    bool afterSpace = true; // false for the later pieces of a word cut after a "/"
};

// The words, and a word longer than a line in pieces that each end after a "/" where one falls
// within the line.
std::vector<Piece> piecesOf (const juce::String& text, int widest)
{
    std::vector<Piece> pieces;
    for (auto word : juce::StringArray::fromTokens (text, " ", ""))
    {
        if (word.isEmpty())
            continue;
        auto afterSpace = true;
        while (word.length() > widest)
        {
            const auto slash = word.substring (0, widest).lastIndexOfChar ('/');
            const auto cut = slash > 0 ? slash + 1 : widest;
            pieces.push_back ({ word.substring (0, cut), afterSpace });
            word = word.substring (cut);
            afterSpace = false;
        }
        pieces.push_back ({ word, afterSpace });
    }
    return pieces;
}
} // namespace

juce::StringArray wrapAtWords (const juce::String& text, int widest)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& piece : piecesOf (text, widest))
    {
        const auto joined = line.isEmpty() ? piece.text : line + (piece.afterSpace ? " " : "") + piece.text;
        if (line.isNotEmpty() && joined.length() > widest)
        {
            lines.add (line);
            line = piece.text;
        }
        else
            line = joined;
    }
    if (line.isNotEmpty())
        lines.add (line);
    return lines;
}
} // namespace trelka::plugin
