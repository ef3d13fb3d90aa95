/*
 * Finds table pairs in the text of a build file without touching the file system. Physical lines
 * are first joined into logical ones; each of those is filtered, freed of Ninja's escapes, split
 * into words and scanned for the two options. The escapes must go before the split, because Ninja
 * undoes them before a shell sees the command. Pairs come out in the order of the text, and
 * repeated ones are kept.
 */
#include "ninja_edges.h"

#include <filesystem>

namespace lsp
{

namespace
{

// Ninja's escapes: "$" followed by a blank, ":" or "$" stands for that byte; "$\n" continues a
// line (the continuation was joined before this is called).
std::string undo_ninja_escapes(std::string_view line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] == '$' && i + 1 < line.size() &&
            (line[i + 1] == ' ' || line[i + 1] == ':' || line[i + 1] == '$'))
        {
            // Both bytes are taken in one step, so "$$:" becomes "$:" and its second "$" does not
            // start another escape. Other uses, such as "$in", stay as they stand.
            out.push_back(line[++i]);
        }
        else
        {
            out.push_back(line[i]);
        }
    }
    return out;
}

// `in_word` is kept apart from `word` so that an empty quoted argument still counts as a word.
// Quotes do not end a word: a'b c'd gives the single word "ab cd".
std::vector<std::string> shell_words(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        char c = line[i];
        if (c == ' ' || c == '\t')
        {
            if (in_word)
            {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
            continue;
        }
        in_word = true;
        if (c == '\'')
        {
            size_t end = line.find('\'', i + 1);
            // A quote that is never closed runs to the end of the line.
            end = end == std::string_view::npos ? line.size() : end;
            word.append(line.substr(i + 1, end - i - 1));
            i = end;
        }
        else if (c == '"')
        {
            for (++i; i < line.size() && line[i] != '"'; ++i)
            {
                // The byte after the backslash is taken as it is, so an escaped quote does not end
                // the quoted part.
                if (line[i] == '\\' && i + 1 < line.size())
                {
                    ++i;
                }
                word.push_back(line[i]);
            }
        }
        else if (c == '\\' && i + 1 < line.size())
        {
            word.push_back(line[++i]);
        }
        else
        {
            word.push_back(c);
        }
    }
    if (in_word)
    {
        words.push_back(word);
    }
    return words;
}

// Works on the text of the path alone, so the file need not exist. "../a.xtbl" from "/b/out" gives
// "/b/a.xtbl"; an absolute path ignores the folder.
std::string absolute_from(const std::string& folder, const std::string& path)
{
    std::filesystem::path p(path);
    if (p.is_relative())
    {
        p = std::filesystem::path(folder) / p;
    }
    return p.lexically_normal().generic_string();
}

void pairs_of_line(std::string_view line, const std::string& build_folder, std::vector<table_pair>& pairs)
{
    // A cheap search that spares most of the work on lines without both options. It sees the
    // joined line, so the options may stand on different physical lines.
    if (line.find("-cust_table") == std::string_view::npos ||
        line.find("-variant_table") == std::string_view::npos)
    {
        return;
    }
    std::vector<std::string> words = shell_words(undo_ninja_escapes(line));
    std::string folder = build_folder;
    std::string customization;
    std::string variants;
    // Stopping one word early lets the branches read words[i + 1]. An option without a value at
    // the end of the line is thus ignored.
    for (size_t i = 0; i + 1 < words.size(); ++i)
    {
        if (words[i] == "cd")
        {
            // Paths are resolved as they are met, so this affects only the options after it. The
            // folder outlasts "&&": in "cd /b && molvar -cust_table c.xtbl" the table is
            // "/b/c.xtbl".
            folder = absolute_from(build_folder, words[i + 1]);
        }
        else if (words[i] == "-cust_table")
        {
            customization = absolute_from(folder, words[i + 1]);
        }
        else if (words[i] == "-variant_table")
        {
            variants = absolute_from(folder, words[i + 1]);
        }
        else if (words[i] == "&&" || words[i] == ";")
        {
            // One command of the line ends: a pair must be named by one molvar command.
            if (!customization.empty() && !variants.empty())
            {
                pairs.push_back({customization, variants});
            }
            customization.clear();
            variants.clear();
        }
    }
    // The last command has no separator behind it, so its pair is added here.
    if (!customization.empty() && !variants.empty())
    {
        pairs.push_back({customization, variants});
    }
}

} // namespace

std::vector<table_pair> ninja_table_pairs(std::string_view build_text, const std::string& build_folder)
{
    std::vector<table_pair> pairs;
    std::string line;
    size_t at = 0;
    while (at < build_text.size())
    {
        size_t end = build_text.find('\n', at);
        end = end == std::string_view::npos ? build_text.size() : end;
        std::string_view piece = build_text.substr(at, end - at);
        at = end + 1;
        if (!piece.empty() && piece.back() == '\r')
        {
            piece.remove_suffix(1);
        }
        // A line such as "echo $$" ends in an escaped dollar, not in a continuation, and is not
        // joined with the next.
        if (!piece.empty() && piece.back() == '$' && (piece.size() < 2 || piece[piece.size() - 2] != '$'))
        {
            line.append(piece.substr(0, piece.size() - 1)); // "$" at the end continues the line
            continue;
        }
        line.append(piece);
        pairs_of_line(line, build_folder, pairs);
        line.clear();
    }
    // Handles text whose last line ends in a continuation. Otherwise `line` is empty here and the
    // option search returns at once.
    pairs_of_line(line, build_folder, pairs);
    return pairs;
}

} // namespace lsp
