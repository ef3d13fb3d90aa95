// The Yes/No/Cancel question of the error dialog.
//
// There is no window here: the caption and the text go to stderr. With a terminal on both stdin
// and stderr the user answers y, n or c; otherwise the answer is No, so a build never hangs.
// YLIB_ERROR_ANSWER ("yes"/"y", "no"/"n", "cancel"/"c", any case) presets the answer.
#pragma once

namespace platform
{

enum class message_box_answer
{
    yes,
    no,
    cancel,
};

message_box_answer message_box_yes_no_cancel(const char* caption, const char* text);

} // namespace platform
