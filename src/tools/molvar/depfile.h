// The depfile of a crunch: a Make/Ninja rule naming the target and every file the crunch read,
// so a build re-crunches a vehicle exactly when one of its inputs changed.
//
//     out/coupe.cvtf_pc: /abs/tables/coupe_customization.xtbl (backslash, line end)
//       /abs/tables/coupe_variants.xtbl (backslash, line end)
//       /abs/project/config.xml
//
// Inputs are recorded as they are read, each resolved against the current directory of that
// moment (the project configuration may change it), so relative names stay right; they are
// written absolute. The target is written relative to the folder the tool was started in when
// it lies inside it, since that is how the build that started the tool names its output (Ninja
// insists on the same spelling), and absolute otherwise. A relative depfile path also counts
// from the start folder.
#pragma once

#include "platform/replacement_file.h"

// Remembers the start folder, forgets every recorded input and the target, and starts recording
// inputs. Called before the project configuration may change the current directory, and only by
// a run that writes a depfile.
void depfile_reset();

// Records a file the crunch read; a name given twice is listed once. Nothing before the first
// depfile_reset: resolving a name costs a look at the current directory.
void depfile_add_input(const char* name);

// Records the target file.
void depfile_set_target(const char* name);

// Writes the rule into a new file for the path and makes it whole without putting it in place
// (platform/replacement_file.h: prepare), so the caller renames it together with its target.
// Paths are written with "/" separators; blanks, '#' and '\' are escaped with a backslash and '$'
// doubled, as Make and Ninja read them. False when no target was recorded or the file cannot be
// written (a folder, a name too long, no room); then error holds the system's error number (0 when
// no system call failed) and nothing was left on disk.
bool depfile_prepare(const char* path, platform::replacement_file* file, int* error);
