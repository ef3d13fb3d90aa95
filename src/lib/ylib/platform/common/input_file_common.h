// Between the shared part of the input rule and each system's: only the implementations of
// input_file.h include this.
#pragma once

#include "platform/input_file.h"

namespace platform::input_detail
{

// What a caller that reads errno learns of a refusal found after the open succeeded.
int error_for(input_problem problem);

} // namespace platform::input_detail
