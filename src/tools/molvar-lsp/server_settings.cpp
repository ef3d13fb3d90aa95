/*
 * Merges a client's JSON into settings that already hold values: a missing or mistyped key leaves
 * its field alone, while a given list replaces the former one. Relative paths are resolved during
 * the read, so the workspace folders must be in the settings before read_settings is called.
 */
#include "server_settings.h"

#include <filesystem>

namespace lsp
{

namespace
{

// With "/w" as the first folder, "build/../cars/a.xtbl" becomes "/w/cars/a.xtbl". Without a
// workspace folder a relative path stays relative and is only normalized.
std::string from_workspace(const server_settings& settings, const std::string& path)
{
    std::filesystem::path p(path);
    if (p.is_relative() && !settings.pairing.workspace_folders.empty())
    {
        p = std::filesystem::path(settings.pairing.workspace_folders.front()) / p;
    }
    return p.lexically_normal().generic_string();
}

// Items that are not strings are passed over; the others keep their order.
std::vector<std::string> strings_of(const json& array)
{
    std::vector<std::string> strings;
    for (const json& item : array)
    {
        if (item.is_string())
        {
            strings.push_back(item.get<std::string>());
        }
    }
    return strings;
}

} // namespace

void read_settings(const json& given, server_settings& settings)
{
    // When "molvar" is present, keys beside it are not read.
    const json& own = given.is_object() && given.contains("molvar") ? given["molvar"] : given;
    if (!own.is_object())
    {
        return;
    }
    if (auto debounce = own.find("debounce"); debounce != own.end() && debounce->is_number())
    {
        double ms = debounce->get<double>();
        // A value outside the range keeps the former setting and is not clamped. The test comes
        // before the cast, which drops the fraction: 250.9 becomes 250.
        if (ms >= 0 && ms <= 10000)
        {
            settings.debounce = std::chrono::milliseconds(static_cast<int64_t>(ms));
        }
    }
    if (auto files = own.find("buildFiles"); files != own.end() && files->is_array())
    {
        // Cleared even when the new array is empty, which is how a client takes back its earlier
        // files.
        settings.pairing.build_files.clear();
        for (const std::string& file : strings_of(*files))
        {
            settings.pairing.build_files.push_back(from_workspace(settings, file));
        }
    }
    if (auto pairs = own.find("pairs"); pairs != own.end() && pairs->is_array())
    {
        settings.pairing.pairs.clear();
        for (const json& pair : *pairs)
        {
            std::string customization = string_at(pair, "customization");
            std::string variants = string_at(pair, "variants");
            // An entry that lacks either side is dropped, and the other entries still count.
            if (!customization.empty() && !variants.empty())
            {
                settings.pairing.pairs.push_back(
                    {from_workspace(settings, customization), from_workspace(settings, variants)});
            }
        }
    }
    if (auto classes = own.find("disabledClasses"); classes != own.end() && classes->is_array())
    {
        std::vector<std::string> names = strings_of(*classes);
        // The set merges repeated names. They are stored without a check that such a class exists.
        settings.disabled_classes = std::set<std::string>(names.begin(), names.end());
    }
}

} // namespace lsp
