// Parses a small table with ylib's XML parser and prints how many elements it holds and a
// checksum over their names and texts in document order.
#include "base/crc.h"
#include "memory/mempool.h"
#include "util/fastxml.h"
#include "ylib_version.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

struct tree_summary
{
    uint32_t elements = 0;
    uint32_t checksum = 0;
};

void summarize(const xml_element* element, tree_summary& summary)
{
    for (; element != nullptr; element = element->next)
    {
        ++summary.elements;
        summary.checksum = crc_str_n(element->name, summary.checksum, CRC_NO_LIMIT);
        if (element->text != nullptr) // a null text would restart the checksum at 0
        {
            summary.checksum = crc_str_n(element->text, summary.checksum, CRC_NO_LIMIT);
        }
        summarize(element->first_child, summary);
    }
}

} // namespace

int main()
{
    char document[] = "<root><Table>\n"
                      "  <Vehicle><Name>coupe</Name><Weight>2.5</Weight></Vehicle>\n"
                      "  <!-- skipped -->\n"
                      "  <Vehicle><Name>hauler</Name></Vehicle>\n"
                      "</Table></root>\n";
    std::vector<char> node_block(1 << 14);
    mempool nodes(node_block.data(), node_block.size(), "consumer nodes", 8);
    const xml_element* root = xml_parse(document, sizeof document - 1, &nodes, "consumer.xtbl");
    if (root == nullptr)
    {
        std::fprintf(stderr, "xml_checksum: %s\n", Xml_error_text);
        return 1;
    }
    tree_summary summary;
    summarize(root, summary);
    std::printf("ylib %s: %u elements, checksum %08x\n", YLIB_VERSION, summary.elements, summary.checksum);
    return 0;
}
