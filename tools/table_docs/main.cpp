// Writes the reference page and the schema of the tables from the table description:
//
//     molvar_table_docs <source root>     writes man/molvar-tables.5 and schema/xtbl.xsd there
//
// The build target "table-docs" runs it; a test fails while the copies are out of date.
#include "table_reference.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s <source root>\n", argc > 0 ? argv[0] : "molvar_table_docs");
        return 2;
    }
    const std::string root = argv[1];
    for (const auto& [path, text] : {std::pair{root + "/man/molvar-tables.5", table_reference_page()},
                                     std::pair{root + "/schema/xtbl.xsd", table_schema()}})
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
        if (!out.flush())
        {
            std::fprintf(stderr, "molvar_table_docs: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
