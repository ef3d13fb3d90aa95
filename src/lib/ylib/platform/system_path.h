// The system's spelling of a data path.
//
// Paths arrive in the Windows style of the data ("data\\tables\\car.xtbl"); the system wants
// slashes. The conversion is made for the system call only: texts shown to users keep what they
// were given.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>

namespace platform
{

// Backslashes become slashes. ok() is false for a null name or one that does not fit, so a cut
// name can never open a different file.
class system_path
{
public:
    explicit system_path(const char* path)
    {
        size_t length = path != nullptr ? std::strlen(path) : 0;
        valid_ = path != nullptr && length < sizeof(text_);
        if (!valid_)
        {
            text_[0] = '\0';
            return;
        }
        for (size_t i = 0; i <= length; ++i)
        {
            text_[i] = path[i] == '\\' ? '/' : path[i];
        }
    }
    bool ok() const { return valid_; }
    bool empty() const { return text_[0] == '\0'; }
    const char* c_str() const { return text_; }

private:
    char text_[PATH_MAX];
    bool valid_;
};

} // namespace platform
