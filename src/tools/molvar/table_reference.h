// The reference page of both tables (the man page molvar-tables(5)) and the XML Schema of the
// table files, both written from the table description (table_format.h), so that neither is
// ever edited by hand. The copies in the source tree (man/molvar-tables.5, schema/xtbl.xsd) are
// refreshed by the build target "table-docs", and a test fails when they are out of date.
#pragma once

#include <string>

// The troff source of molvar-tables(5): every element of both tables, its kind, range, default
// and what it becomes in the target, with a small example of every list.
std::string table_reference_page();

// An XML Schema (1.0) of both tables: a document root "root" holding "Table", which holds
// either table's entry element. Element names as the description spells them (the tool itself
// ignores their case), children in any order, numbers and yes/no words as the readers take them,
// attributes allowed and ignored, as the parser ignores them.
std::string table_schema();
