// The name checksums of a table, kept from the checks for the reader that needs the same ones
// next: the checks run on the tree before the reader does, and both take crc_str_lower of every
// slot and component name the customization table defines and of every slot and component a
// variant names, which would otherwise be computed twice. Entries name the text by its address
// in the loaded document and stand in address order (the order of the document); the reader
// asks in the same order, so a lookup is a step of a cursor. An address the list does not hold
// is computed as before, so an answer never depends on what the list holds.
#pragma once

#include <cstdint>
#include <vector>

struct text_checksum
{
    const char* text;
    uint32_t crc; // crc_str_lower(text, 0)
};

// Forgets the list: every load of a table does, before its texts can be asked for, since a new
// document may lie at the addresses of the last one.
void name_checksums_clear();

// Keeps the checksums of the document just loaded, in address order.
void name_checksums_keep(std::vector<text_checksum> checksums);

// crc_str_lower(text, 0), taken from the list when it holds that address.
uint32_t name_checksum(const char* text);
