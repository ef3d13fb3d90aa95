// The process groups of the children this process runs, for a signal handler to reach them.
//
// Each child started through process_start leads a group of its own, outside the tool's group,
// so the signals a terminal sends the tool (Ctrl-C, a closed terminal) never reach it: without
// this list an interrupted tool would leave its clients running on their own. A child is listed
// from its start until it is reaped (its id cannot be reused before that), and every operation
// here is safe inside a signal handler.
#pragma once

namespace platform::posix
{

// Lists a child's group (its id); a full list leaves it out (it then ends only with its bound).
void running_group_add(int process);

// Takes a child out of the list once it is reaped or given up.
void running_group_remove(int process);

// Sends `signal_number` to every listed group.
void running_groups_signal(int signal_number);

} // namespace platform::posix
