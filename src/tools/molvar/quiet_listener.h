// Standard output without the progress of a run: what "-quiet" registers in place of the
// library's standard-output listener. Warnings and errors print exactly as there.
#pragma once

#include "util/log_listeners.h"

class quiet_stdio_listener : public ylog_stdio_listener
{
public:
    void info(bool, const char*, const char*, va_list) override {}
    void status(const char*) override {}
    void tick() override {}
};
