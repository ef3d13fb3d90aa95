#include "crunch.h"

#include "base/str.h"
#include "cfile/cfile.h"
#include "crunch_diagnostics.h"
#include "customization_reader.h"
#include "data_image.h"
#include "depfile.h"
#include "memory/ylib_allocators.h"
#include "platform/file.h"
#include "platform/system_error.h"
#include "project_configuration.h"
#include "source_control/source_control.h"
#include "system/static_pools.h"
#include "system/ylib_system.h"
#include "target_writer.h"
#include "util/fastxml.h"
#include "util/log.h"
#include "util/log_viewers.h"
#include "variant_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* Output_folder = DEFAULT_OUTPUT_FOLDER;
const char* Depfile_path = nullptr;

const char* platform_suffix(int32_t platform)
{
    static const char* const suffixes[] = {"pc", "ps2", "ps3", "xbox", "xbox2"};
    return (platform >= 0 && platform < 5) ? suffixes[platform] : nullptr;
}

namespace
{

bool limit_error(const char* what, const char* text, size_t size)
{
    ylog_error(false, ylog_default_channel(), "%s '%s' exceeds %zu characters.", what, text, size - 1);
    return false;
}

// The base name without its extension, then "." and the extension. A vehicle name that ends in
// a separator has an empty base name and still gives a file name: just the dot and the extension.
bool target_file_name(char* file_name, size_t size, const char* base, const char* extension)
{
    if (base[0] == '\0')
    {
        return str_format(file_name, size, ".%s", extension) >= 0;
    }
    return path_set_extension(file_name, size, base, extension);
}

// How the checkout went: the target was opened already, for edit, or added.
enum class checkout
{
    failed,
    opened,
    edited,
    added,
};

// The client ran but its run broke (stopped at the bound, status unreadable): the next step
// would break the same way, so none is tried.
bool run_broke()
{
    return P4_failure_text[0] != '\0';
}

checkout check_out(const char* depot_path)
{
    if (p4_is_opened(depot_path, false))
    {
        return checkout::opened;
    }
    if (run_broke())
    {
        return checkout::failed;
    }
    if (p4_edit(depot_path, false, true))
    {
        return checkout::edited;
    }
    if (run_broke())
    {
        return checkout::failed;
    }
    return p4_add(depot_path, 0, false) ? checkout::added : checkout::failed;
}

// The depot path of a file this crunch added that did not exist before; empty otherwise.
char Added_depot_path[DEPOT_PATH_SIZE];

// No pending add of a file that was never written is left behind.
void revert_new_add()
{
    if (Added_depot_path[0] == '\0')
    {
        return;
    }
    if (!p4_revert(Added_depot_path))
    {
        ylog_error(false, ylog_default_channel(), "Could not revert the add of '%s' in source control.",
                   Added_depot_path);
    }
    Added_depot_path[0] = '\0';
}

// Checks the target out when a depot root is configured; true when there is none.
bool check_out_target(const char* target_path)
{
    Added_depot_path[0] = '\0';
    if (Depot_root[0] == '\0')
    {
        return true;
    }
    char depot_path[DEPOT_PATH_SIZE];
    if (!build_depot_path(Depot_root, target_path, depot_path, sizeof depot_path))
    {
        return false;
    }
    if (!p4_timeout_setting_is_usable())
    {
        // The bound still holds, but not the one the user meant: say so beside the output.
        std::fprintf(stderr,
                     "molvar: warning: YLIB_P4_TIMEOUT '%s' is no number of seconds above 0; "
                     "%g seconds apply\n",
                     std::getenv("YLIB_P4_TIMEOUT"), P4_DEFAULT_TIMEOUT_SECONDS);
    }
    platform::file_attributes attributes;
    bool existed = platform::file_get_attributes(target_path, &attributes);
    checkout done = check_out(depot_path);
    if (done == checkout::failed)
    {
        if (run_broke())
        {
            ylog_error(false, ylog_default_channel(), "%s", P4_failure_text);
        }
        ylog_error(false, ylog_default_channel(), "Could not check out the file '%s' from source control!",
                   depot_path);
        return false;
    }
    if (done == checkout::added && !existed)
    {
        str_copy(Added_depot_path, depot_path, sizeof Added_depot_path);
    }
    return true;
}

} // namespace

namespace
{

// Which part of a target path did not fit; null when it was built.
const char* compose_target_path(const char* vehicle, int32_t platform, char* path, size_t path_size,
                                const char** text, size_t* limit)
{
    static thread_local char base[BASE_NAME_SIZE];
    static thread_local char file_name[TARGET_NAME_SIZE];
    char extension[EXTENSION_SIZE];
    const char* suffix = platform_suffix(platform);
    if (suffix == nullptr || str_format(extension, sizeof extension, "%s_%s", "cvtf", suffix) < 0)
    {
        *text = suffix != nullptr ? suffix : "?";
        *limit = sizeof extension;
        return "The extension for platform";
    }
    path_file_name(base, sizeof base, vehicle); // after the last backslash or slash, 255 characters
    if (!target_file_name(file_name, sizeof file_name, base, extension))
    {
        *text = base;
        *limit = TARGET_NAME_SIZE;
        return "The target file name for";
    }
    if (str_format(path, path_size, "%s%s", Output_folder, file_name) < 0)
    {
        *text = file_name;
        *limit = path_size;
        return "The target path for";
    }
    return nullptr;
}

// A -working_dir value is the target path's prefix as it stands: without a separator at its end
// the folder's last name runs into the file name.
void check_working_dir(const char* vehicle, int32_t platform)
{
    size_t length = std::strlen(Output_folder);
    if (length == 0 || Output_folder[length - 1] == '\\' || Output_folder[length - 1] == '/')
    {
        return;
    }
    char path[TARGET_PATH_SIZE];
    const char* text = nullptr;
    size_t limit = 0;
    if (compose_target_path(vehicle, platform, path, sizeof path, &text, &limit) == nullptr)
    {
        diagnose_working_dir(Output_folder, path);
    }
}

} // namespace

bool build_target_path(const char* vehicle, int32_t platform, char* path, size_t path_size)
{
    const char* text = nullptr;
    size_t limit = 0;
    const char* failed = compose_target_path(vehicle, platform, path, path_size, &text, &limit);
    return failed == nullptr || limit_error(failed, text, limit);
}

bool build_depot_path(const char* depot_root, const char* target_path, char* depot_path, size_t size)
{
    if (str_format(depot_path, size, "%s\\%s", depot_root, target_path) < 0)
    {
        return limit_error("The depot path for", target_path, size);
    }
    for (char* c = depot_path; *c != '\0'; ++c)
    {
        if (*c == '\\')
        {
            *c = '/';
        }
    }
    return true;
}

bool initialize_tool()
{
    // The output window sees the library start and the project configuration, not the crunch.
    ylog_listener_scope output_window;
    output_window.set(&ylog_zor());
    if (!ylib_system_init(nullptr, 0, true, nullptr))
    {
        ylog_error(false, ylog_default_channel(), "Could not initialize YLIB.  Unable to crunch.");
        return false;
    }
    ylib_set_temp_mempool(&temp_pool);
    xml_set_node_pool(&temp_pool);
    return read_project_configuration();
}

namespace
{

// The target is whole beside its place; the depfile is made whole too, then both are renamed,
// the depfile first. A failure leaves the previous target as it was.
bool put_target_in_place(const char* target_path, platform::replacement_file* target)
{
    platform::replacement_file depfile;
    if (Depfile_path != nullptr)
    {
        depfile_set_target(target_path);
        int error = 0;
        if (!depfile_prepare(Depfile_path, &depfile, &error) || !depfile.commit())
        {
            error = error != 0 ? error : depfile.error();
            ylog_error(false, ylog_default_channel(), "Error writing depfile '%s'.", Depfile_path);
            if (error != 0)
            {
                // The system's reason on a line of its own, as under the target's messages.
                ylog_error(false, ylog_default_channel(), "%s", platform::system_error_text(error));
            }
            target->abandon();
            return false;
        }
    }
    if (!target->commit())
    {
        report_target_rename_failure(target_path, target->error());
        return false;
    }
    return true;
}

} // namespace

bool crunch_vehicle(const char* vehicle, const char* customization_table, const char* variant_table,
                    int32_t platform)
{
    cf_set_target_platform(platform);
    data_image_reset();
    depfile_add_input(customization_table);
    depfile_add_input(variant_table);
    auto* root = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
    bool read = root != nullptr && read_customization_table(customization_table, root) &&
                read_variant_table(variant_table, root);
    // The findings come out before anything is checked out or written, so that they can stop it.
    check_working_dir(vehicle, platform);
    bool findings_fail = false;
    report_crunch_diagnostics(&findings_fail);
    if (!read || findings_fail)
    {
        ylog_error(false, ylog_default_channel(), "crunch of '%s' failed.", vehicle);
        return false;
    }
    if (crunch_diagnostics_settings().check_only)
    {
        return true; // read and reported; nothing is written
    }
    char target_path[TARGET_PATH_SIZE];
    if (!build_target_path(vehicle, platform, target_path, sizeof target_path))
    {
        return false;
    }
    if (!check_out_target(target_path))
    {
        return false;
    }
    ylog_info(false, ylog_default_channel(), "molvar: Writing out target %s.", target_path);
    platform::replacement_file target;
    if (!write_target_aside(target_path, root, &target) || !put_target_in_place(target_path, &target))
    {
        revert_new_add();
        return false;
    }
    return true;
}
