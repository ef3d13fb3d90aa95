// ypack: makes packfiles and lists what they hold.
//
//   ypack create [-z] [-b] [-C dir] out.pack files...
//       -z      store every entry compressed with zlib
//       -b      big-endian numbers, for the big-endian platforms ("ps3", "xbox2")
//       -C dir  read the files from dir; their names in the pack stay as given
//   ypack list out.pack
#include "pack_writer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const char Usage[] = "usage: ypack create [-z] [-b] [-C dir] out.pack files...\n"
                     "       ypack list out.pack\n";

int create(int argc, char** argv)
{
    pack_options options{false, false};
    std::string folder;
    int i = 2;
    for (; i < argc && argv[i][0] == '-'; ++i)
    {
        if (std::strcmp(argv[i], "-z") == 0)
        {
            options.compress = true;
        }
        else if (std::strcmp(argv[i], "-b") == 0)
        {
            options.big_endian = true;
        }
        else if (std::strcmp(argv[i], "-C") == 0 && i + 1 < argc)
        {
            folder = argv[++i];
            folder.push_back('/');
        }
        else
        {
            std::fprintf(stderr, "ypack: unknown option %s\n%s", argv[i], Usage);
            return 1;
        }
    }
    if (argc - i < 2)
    {
        std::fputs(Usage, stderr);
        return 1;
    }
    const char* out = argv[i++];
    std::vector<pack_input> inputs;
    for (; i < argc; ++i)
    {
        inputs.push_back({argv[i], folder + argv[i]});
    }
    std::string error;
    if (!pack_write(out, inputs, options, &error))
    {
        std::fprintf(stderr, "ypack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "create") == 0)
    {
        return create(argc, argv);
    }
    if (argc == 3 && std::strcmp(argv[1], "list") == 0)
    {
        std::string error;
        if (!pack_list(argv[2], stdout, &error))
        {
            std::fprintf(stderr, "ypack: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::fputs(Usage, stderr);
    return 1;
}
