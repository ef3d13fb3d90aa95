// What molvar says about a command line it cannot run as given, on standard error: a note on
// each skipped argument that looks like an option spelt another way, and the usage errors.
//
//     molvar: warning: ignoring unknown argument '--vehicle'
//     molvar: note: options take one dash: '-vehicle'
//     molvar: warning: ignoring unknown argument '-vehicle=coupe'
//     molvar: note: an option and its value are two arguments: '-vehicle coupe'
//     molvar: required options -cust_table and -variant_table are missing
//     molvar: option '-depfile' needs a value
//
// The usage line itself stays on standard output, where the pipeline has always read it.
#pragma once

#include "command_line.h"

// The note for one skipped argument, when it is a known option with two dashes or with its
// value after "="; nothing otherwise.
void note_misspelt_option(const char* argument);

// True when the line cannot be run: a required option is missing, or a value option came last
// without its value. Says which on standard error first.
bool report_usage_problems(const command_line& line);
