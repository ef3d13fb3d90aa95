// file: URIs and the paths they name. Only the "file" scheme names a table on disk; any other
// URI (an unsaved buffer, "untitled:") has no path and is checked from its text alone.
#pragma once

#include <string>
#include <string_view>

namespace lsp
{

// The path of a file: URI with its percent escapes decoded ("file:///a/b%20c" -> "/a/b c",
// "file:///C:/x" -> "C:/x"); empty for any other URI.
std::string path_of_uri(std::string_view uri);

// The file: URI of an absolute path, with every byte outside the unreserved set and "/" escaped.
std::string uri_of_path(std::string_view path);

} // namespace lsp
