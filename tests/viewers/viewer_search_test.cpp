// A listener that finds nobody listening starts its viewer from wherever the search finds it:
// the search path, each folder of its list (given Windows-style, relative to the working folder),
// or the install location in the registry. Each case places the viewer in one place only.
#include "viewer_fixture.h"

#include "util/log_viewers.h"

#include <memory>

namespace
{

using namespace viewer_test;

// The kind decides four things in the test: the viewer's file name, the listener class, the line
// it announces and the character that ends each message.
enum class kind
{
    windows,
    mirexa,
    zor,
};

// One row is one test. In each row exactly one of place, path_entry and install_location is
// non-empty, so a viewer that starts can only have come from that place.
struct search_case
{
    const char* name;
    kind listener;
    const char* place;            // where the viewer goes, relative to the working folder; "" for none
    const char* path_entry;       // a folder put first on PATH, relative to the root; "" for none
    const char* install_location; // InstallLocation in the registry, relative to the root
    const char* started_as;       // the viewer's path as the listener runs it ("<root>/" stands for the root)
};

// The working folder is <root>/a/b/c/d/e/f, so "../../../src/lib/ylib/tools" means
// <root>/a/b/c/src/lib/ylib/tools, and the six ".." of ZorFolder4 end exactly at the root.
// started_as keeps the ".." parts, because the listener is expected to run the path as its list
// spells it, with forward slashes and not resolved.
const search_case CASES[] = {
    {"WindowsOnPath", kind::windows, "", "bin", "", "<root>/bin/ylib_log_ui"},
    {"WindowsFolder1", kind::windows, "src/lib/ylib/tools", "", "", "src/lib/ylib/tools/ylib_log_ui"},
    {"WindowsFolder2", kind::windows, "../../../src/lib/ylib/tools", "", "",
     "../../../src/lib/ylib/tools/ylib_log_ui"},
    {"WindowsFolder3", kind::windows, "src/zor/main/src/lib/ylib", "", "",
     "src/zor/main/src/lib/ylib/ylib_log_ui"},
    {"WindowsFolder4", kind::windows, "../../../main/src/lib/ylib/tools", "", "",
     "../../../main/src/lib/ylib/tools/ylib_log_ui"},
    {"WindowsFolder5", kind::windows, "ylib/tools", "", "", "ylib/tools/ylib_log_ui"},
    {"WindowsFolder6", kind::windows, "../../../../../main/src/lib/ylib/tools", "", "",
     "../../../../../main/src/lib/ylib/tools/ylib_log_ui"},
    {"WindowsFolder7", kind::windows, "../../../../main/src/lib/ylib/tools", "", "",
     "../../../../main/src/lib/ylib/tools/ylib_log_ui"},
    {"WindowsFolder9", kind::windows, "../../main/src/lib/ylib/tools", "", "",
     "../../main/src/lib/ylib/tools/ylib_log_ui"},
    {"MirexaOnPath", kind::mirexa, "", "bin", "", "<root>/bin/mirexaui"},
    {"ZorOnPath", kind::zor, "", "bin", "", "<root>/bin/ZOR_OutputWindow.py"},
    {"ZorWorkingFolder", kind::zor, ".", "", "", "./ZOR_OutputWindow.py"},
    {"ZorFolder2", kind::zor, "python/zor/scripts", "", "", "python/zor/scripts/ZOR_OutputWindow.py"},
    {"ZorFolder3", kind::zor, "../../../../output/win32/tools/python/zor/scripts", "", "",
     "../../../../output/win32/tools/python/zor/scripts/ZOR_OutputWindow.py"},
    {"ZorFolder4", kind::zor, "../../../../../../output/win32/tools/python/zor/scripts", "", "",
     "../../../../../../output/win32/tools/python/zor/scripts/ZOR_OutputWindow.py"},
    {"ZorFolder5", kind::zor, "../zor/publish/win32/tools/Python/zor/scripts", "", "",
     "../zor/publish/win32/tools/Python/zor/scripts/ZOR_OutputWindow.py"},
    {"ZorInstallLocation", kind::zor, "", "", "install/", "<root>/install/Scripts/ZOR/ZOR_OutputWindow.py"},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of search_case. Without it a failure would show the struct as raw bytes.
void PrintTo(const search_case& c, std::ostream* out)
{
    *out << c.name;
}

// viewer_folder is already a ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class viewer_search : public viewer_folder, public ::testing::WithParamInterface<search_case>
{
protected:
    // The root gets a new name in each run, so the table holds a marker for it.
    // "<root>/bin/mirexaui" becomes the mkdtemp folder followed by "/bin/mirexaui"; text without
    // the marker, such as "ylib/tools/ylib_log_ui", comes back unchanged.
    std::string with_root(const std::string& text) const
    {
        std::string out = text;
        size_t at = out.find("<root>");
        if (at != std::string::npos)
        {
            // 6 is the length of "<root>". Only the first marker is replaced, and no row has more
            // than one.
            out.replace(at, 6, root_.string());
        }
        return out;
    }

    // Writes a registry export with the one value the search needs and points YLIB_REGISTRY_FILE
    // at it, in place of the missing none.reg that SetUp names. The location goes in unescaped,
    // which works for paths without quotes or backslashes.
    void write_registry(const std::string& install_location) const
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the variable names it.
        std::ofstream(root_ / "install.reg")
            << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
               "{3f61c2d4-7a95-4e08-b2d7-91c5e04a6b38}_v]\n"
               "\"InstallLocation\"=\""
            << install_location << "\"\n";
        ::setenv("YLIB_REGISTRY_FILE", (root_ / "install.reg").c_str(), 1);
    }
};

TEST_P(viewer_search, StartsTheViewerFoundThereAndReachesIt)
{
    const search_case& c = GetParam();
    const char* program = c.listener == kind::windows  ? "ylib_log_ui"
                          : c.listener == kind::mirexa ? "mirexaui"
                                                       : "ZOR_OutputWindow.py";
    if (c.place[0] != '\0')
    {
        place_viewer(work_ / c.place / program);
    }
    if (c.path_entry[0] != '\0')
    {
        place_viewer(root_ / c.path_entry / program);
        ::setenv("PATH", ((root_ / c.path_entry).string() + ":/usr/bin:/bin").c_str(), 1);
    }
    if (c.install_location[0] != '\0')
    {
        // The registry gets only the install folder; the listener has to add Scripts/ZOR itself.
        place_viewer(root_ / c.install_location / "Scripts" / "ZOR" / program);
        write_registry((root_ / c.install_location).string());
    }

    // Nobody listens here yet, so the first connection attempt fails and the listener has to start
    // a viewer. The same number must then turn up after "--port".
    uint16_t port = free_port();
    std::unique_ptr<ylog_socket_listener> listener;
    const char* announced = nullptr;
    switch (c.listener)
    {
    case kind::windows:
        listener = std::make_unique<ylog_windows_listener>(port);
        announced = "Failed to connect, spawning mirexaui\n";
        break;
    case kind::mirexa:
        ::setenv("DISPLAY", ":0", 1); // mirexa starts its viewer only for a person
        listener = std::make_unique<ylog_mirexa_listener>(port);
        announced = "Failed to connect, spawning mirexaui\n";
        break;
    case kind::zor:
        listener = std::make_unique<ylog_zor_listener>(port);
        announced = "Failed to connect to ZOR UI.  Trying to spawn UI client.\n";
        break;
    }
    // Only the send is captured, so the announcement has to come from this call, and an exact
    // match means nothing else was printed.
    testing::internal::CaptureStdout();
    send_info(*listener, "hello");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), announced);
    EXPECT_TRUE(listener->connected());
    listener.reset();

    const char* end = c.listener == kind::zor ? "\a" : "\n";
    // The first line is Python's repr of sys.argv. For WindowsFolder5 on port 40123 the record is
    // "['ylib/tools/ylib_log_ui', '--port', '40123']", then "SPAMhello" and "BYE!", each on its
    // own line.
    std::string expected = "['" + with_root(c.started_as) + "', '--port', '" + std::to_string(port) + "']\n" +
                           "SPAMhello" + end + "BYE!" + end;
    EXPECT_EQ(recorded(), expected);
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(EveryPlace, viewer_search, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<search_case>& param_info)
                         { return param_info.param.name; });

} // namespace
