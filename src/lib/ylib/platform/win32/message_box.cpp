#include "platform/message_box.h"

#include "platform/win32/win32_handle.h"

#include <cstdlib>
#include <cstring>

namespace platform
{
namespace
{

void write_error(const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

bool parse_answer(const char* text, message_box_answer* answer)
{
    if (_stricmp(text, "y") == 0 || _stricmp(text, "yes") == 0)
    {
        *answer = message_box_answer::yes;
    }
    else if (_stricmp(text, "n") == 0 || _stricmp(text, "no") == 0)
    {
        *answer = message_box_answer::no;
    }
    else if (_stricmp(text, "c") == 0 || _stricmp(text, "cancel") == 0)
    {
        *answer = message_box_answer::cancel;
    }
    else
    {
        return false;
    }
    return true;
}

bool is_console(DWORD which)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

} // namespace

message_box_answer message_box_yes_no_cancel(const char* caption, const char* text)
{
    // The text goes to standard error too, so a build log keeps what the box said.
    write_error(caption);
    write_error("\n");
    write_error(text);
    message_box_answer answer = message_box_answer::no;
    const char* preset = std::getenv("YLIB_ERROR_ANSWER");
    if (preset != nullptr && parse_answer(preset, &answer))
    {
        return answer;
    }
    // Someone is there only when the tool runs in a console window on both ends; a build's
    // tool (its streams sent to files or pipes) gets No at once and never waits for a click.
    if (!is_console(STD_INPUT_HANDLE) || !is_console(STD_ERROR_HANDLE))
    {
        return message_box_answer::no;
    }
    switch (
        MessageBoxA(nullptr, text, caption, MB_YESNOCANCEL | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND))
    {
    case IDYES:
        return message_box_answer::yes;
    case IDCANCEL:
        return message_box_answer::cancel;
    default:
        return message_box_answer::no;
    }
}

} // namespace platform
