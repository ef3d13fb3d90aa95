#include "project_configuration.h"

#include "base/str.h"
#include "base/y_error.h"
#include "depfile.h"
#include "os/registry.h"
#include "parse/xml_load_file.h"
#include "platform/file.h"
#include "platform/input_file.h"
#include "platform/registry_file.h"
#include "system/static_pools.h"
#include "util/fastxml.h"
#include "util/log.h"

#include <cstring>

char Project_folder[PROJECT_FOLDER_SIZE];
char Depot_root[DEPOT_ROOT_SIZE];

namespace
{

// The lines these reports have always carried; the assert log and the dialog show them.
constexpr int FOLDER_REPORT_LINE = 289;
constexpr int PROJECT_REPORT_LINE = 308;
constexpr int DEPOT_REPORT_LINE = 315;

void report(int line, const char* format, const char* argument)
{
    if (y_error_report("molvar", line, format, argument))
    {
        y_error_break();
    }
}

// A registry value or a joined path that does not fit where it is kept is refused, rather than
// cut into a path that names another file.
bool fits(const char* text, size_t size, const char* what)
{
    if (std::strlen(text) < size)
    {
        return true;
    }
    Y_ERROR("molvar", "%s '%s' exceeds %zu characters", what, text, size - 1);
    return false;
}

bool registry_file_usable()
{
    const char* problem = platform::registry_file_problem();
    if (problem[0] == '\0')
    {
        return true;
    }
    ylog_error(false, ylog_default_channel(), "Registry file '%s' %s.", platform::registry_file_path(),
               problem);
    return false;
}

// A configuration file that is missing means no depot root; one that is there but is no regular
// file of a size the pool "data" can hold is refused, as one that does not parse is, so a depot
// root is never lost without a word.
bool configuration_file_usable(const char* path, bool* present)
{
    *present = false;
    char system_name[CONFIG_FILE_SIZE];
    str_copy(system_name, path, sizeof system_name);
    for (char* c = system_name; *c != '\0'; ++c)
    {
        *c = *c == '\\' ? '/' : *c;
    }
    uint64_t size = 0;
    platform::input_problem problem = platform::input_problem::none;
    int fd = platform::input_file_open(system_name, CONFIG_FILE_MAX_SIZE, &size, &problem);
    if (fd >= 0)
    {
        platform::file_close(fd);
        *present = true;
        return true;
    }
    if (problem == platform::input_problem::missing)
    {
        return true;
    }
    ylog_error(false, ylog_default_channel(), "Project configuration file '%s' %s.", path,
               platform::input_problem_text(problem));
    return false;
}

} // namespace

bool read_project_configuration()
{
    registry_set_root("Korvane", "Mirexa");
    char config_file[1024];
    char folder[1024];
    if (registry_read_string(nullptr, "Config_file", config_file) != 0 ||
        registry_read_string(nullptr, "Working_dir", folder) != 0 || config_file[0] == '\0' ||
        folder[0] == '\0')
    {
        // No file or no key means no project; a file that is there but no registry is an error.
        return registry_file_usable();
    }
    if (!fits(config_file, CONFIG_FILE_SIZE, "The registry value Config_file") ||
        !fits(folder, PROJECT_FOLDER_SIZE, "The registry value Working_dir"))
    {
        return false;
    }
    str_copy(Project_folder, folder, sizeof Project_folder);
    if (!platform::change_directory(Project_folder))
    {
        report(FOLDER_REPORT_LINE, "Failed to set path to project folder '%s'.", Project_folder);
    }
    char joined[1024];
    str_format(joined, sizeof joined, "%s%s", Project_folder, config_file);
    if (!fits(joined, CONFIG_FILE_SIZE, "The configuration path"))
    {
        return false;
    }
    bool present = false;
    if (!configuration_file_usable(joined, &present))
    {
        return false;
    }
    if (!present)
    {
        return true; // no configuration: no depot root
    }
    const xml_element* root = xml_load_file(joined, &data_pool);
    if (root == nullptr)
    {
        // The file is there, so a depot root may be in it: running on without one would write
        // the target without its checkout, and say nothing.
        ylog_error(false, ylog_default_channel(), "Could not parse project configuration file '%s'.", joined);
        ylog_error(false, ylog_default_channel(), "%s", Xml_error_text);
        return false;
    }
    depfile_add_input(joined);
    const xml_element* project = xml_find_child(root, "project");
    if (project == nullptr)
    {
        report(PROJECT_REPORT_LINE, "mirexa config file '%s' is not configured correctly: project", joined);
        return false;
    }
    const char* depot = xml_get_text(xml_find_child(project, "depot"), nullptr);
    if (depot == nullptr || depot[0] == '\0')
    {
        report(DEPOT_REPORT_LINE, "mirexa config file '%s' is not configured correctly: depot", joined);
        return false;
    }
    if (!fits(depot, DEPOT_ROOT_SIZE, "The depot root"))
    {
        return false;
    }
    str_copy(Depot_root, depot, sizeof Depot_root);
    return true;
}
