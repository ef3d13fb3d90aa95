/*
 * Checks loading an XML file into a tree of nodes inside a memory pool. xml_load_file uses the
 * pool it is given, or else the global Xml_node_pool that the fixture sets to nodes, and after a
 * load, failed or not, the global must be back at its former value. The text is kept in the same
 * pool and node names point into it, so a document lives no longer than its pool's contents. A
 * failure returns null and leaves its reason in Xml_error_text. Loads share parser state, so the
 * last tests check the lock around them.
 */
#include "parse/xml_load_file.h"
#include "parse_fixture.h"
#include "util/fastxml.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

class xml_load_file_test : public parse_test
{
protected:
    void SetUp() override
    {
        parse_test::SetUp();
        // Saved so TearDown can put it back; nodes is a member and dies with the test.
        previous_node_pool = Xml_node_pool;
        xml_set_node_pool(&nodes);
    }
    void TearDown() override
    {
        xml_set_node_pool(previous_node_pool);
        parse_test::TearDown();
    }

    y_allocator* previous_node_pool = nullptr;
    alignas(16) unsigned char node_block[8192];
    mempool nodes{node_block, sizeof(node_block), "nodes", 4, 0};
};

struct failure_case
{
    const char* name;
    const char* message;
};

TEST_F(xml_load_file_test, failures_say_what_is_wrong_with_the_file)
{
    scratch_dir::write("empty.xtbl", "");
    // A folder exists under this name but cannot be read as a file, which leads to the "locked"
    // message.
    std::filesystem::create_directory("locked.xtbl");
    scratch_dir::write("unclosed.xtbl", "<root><a>1</a>");
    const failure_case cases[] = {
        {"missing.xtbl", "File \"missing.xtbl\" does not exist."},
        {"locked.xtbl", "File \"locked.xtbl\" exists, but appears to be locked."},
        {"empty.xtbl", "File empty.xtbl is 0 bytes!"},
        {"unclosed.xtbl", "Unclosed tag in XML file! (unclosed.xtbl)"},
    };
    for (const failure_case& c : cases)
    {
        // Cleared so that a message left by the previous case cannot pass for this one.
        Xml_error_text[0] = '\0';
        EXPECT_EQ(xml_load_file(c.name), nullptr) << c.name;
        EXPECT_STREQ(Xml_error_text, c.message);
        EXPECT_EQ(Xml_node_pool, &nodes) << "the node pool is put back: " << c.name;
    }
}

TEST_F(xml_load_file_test, a_file_that_ends_without_a_line_end_parses)
{
    scratch_dir::write("table.xtbl", "<root><Table><Name>sedan</Name></Table></root>");
    const xml_element* root = xml_load_file("table.xtbl");
    ASSERT_NE(root, nullptr) << Xml_error_text;
    EXPECT_STREQ(xml_get_text(xml_find_child(xml_find_child(root, "Table"), "Name"), nullptr), "sedan");
    EXPECT_TRUE(nodes.private_contains(root));
}

TEST_F(xml_load_file_test, a_given_pool_holds_the_document_for_that_load_only)
{
    scratch_dir::write("config.xml", "<root><project><depot>//depot</depot></project></root>");
    alignas(16) unsigned char other_block[4096];
    mempool other(other_block, sizeof(other_block), "other", 4, 0);
    const xml_element* root = xml_load_file("config.xml", &other);
    ASSERT_NE(root, nullptr) << Xml_error_text;
    EXPECT_TRUE(other.private_contains(root));
    // Nothing was taken from the fixture's pool, so both text and nodes went to other.
    EXPECT_EQ(nodes.private_get_space_used(), 0u);
    EXPECT_EQ(Xml_node_pool, &nodes);

    // The text alone has 54 characters, more than these 32 bytes.
    alignas(16) unsigned char tiny_block[32];
    mempool tiny(tiny_block, sizeof(tiny_block), "tiny", 4, 0);
    EXPECT_EQ(xml_load_file("config.xml", &tiny), nullptr);
    EXPECT_STREQ(Xml_error_text, "Mempool \"tiny\" not large enough!");
    EXPECT_EQ(Xml_node_pool, &nodes);
    ASSERT_EQ(Reports.size(), 1u) << "the pool reports its exhaustion itself";
}

TEST_F(xml_load_file_test, the_text_starts_on_a_page_when_the_pool_has_the_room)
{
    const std::string text = "<root><a>1</a></root>";
    scratch_dir::write("page.xtbl", text);
    alignas(4096) static unsigned char roomy_block[3 * 4096];
    mempool roomy(roomy_block, sizeof(roomy_block), "roomy", 4, 0);
    // Moves the pool off its page boundary, so the text can start on a page just by skipping to
    // offset 4096.
    roomy.private_alloc(10, 1);
    const xml_element* root = xml_load_file("page.xtbl", &roomy);
    ASSERT_NE(root, nullptr) << Xml_error_text;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(root->name - 1) % 4096, 0u) << "the name points just past '<'";

    // Room for the text and its nodes, but not for the skip to a page: it loads all the same.
    alignas(4096) static unsigned char tight_block[2048];
    // The next page boundary lies at offset 4096, beyond these 2048 bytes. The 10 bytes taken are
    // rounded up to a multiple of 4, which puts the text at offset 12.
    mempool tight(tight_block, sizeof(tight_block), "tight", 4, 0);
    tight.private_alloc(10, 1);
    root = xml_load_file("page.xtbl", &tight);
    ASSERT_NE(root, nullptr) << Xml_error_text;
    EXPECT_EQ(root->name - 1, reinterpret_cast<char*>(tight_block) + 12) << "the next 4-aligned byte";

    // Room for the skip and the text but not for the nodes after them: the page is not taken,
    // so the load succeeds exactly as it would without the skip.
    alignas(4096) static unsigned char skip_block[2 * 4096];
    // The text has 21 characters, so the pool holds 4125 bytes. After a skip to 4096 the text
    // would leave 8 bytes, too few for the nodes; the text therefore starts at offset 4, right
    // after the single byte taken and its padding.
    mempool skip(skip_block, 4096 + text.size() + 8, "skip", 4, 0);
    skip.private_alloc(1, 1);
    root = xml_load_file("page.xtbl", &skip);
    ASSERT_NE(root, nullptr) << Xml_error_text;
    EXPECT_EQ(root->name - 1, reinterpret_cast<char*>(skip_block) + 4);
}

TEST_F(xml_load_file_test, the_lock_is_free_after_a_failed_load)
{
    EXPECT_EQ(xml_load_file("missing.xtbl"), nullptr);
    scratch_dir::write("later.xtbl", "<root><a/></root>");
    const xml_element* root = nullptr;
    // A lock that its holder may take again would let a second load on the same thread through, so
    // this one runs on another thread.
    std::thread other([&] { root = xml_load_file("later.xtbl"); });
    other.join();
    EXPECT_NE(root, nullptr) << Xml_error_text;
}

// The parser's state is process-wide, so loads on several threads must take turns: each thread's
// documents come out whole, in its own pool, however the loads interleave.
TEST_F(xml_load_file_test, loads_on_several_threads_at_once_each_get_their_whole_document)
{
    constexpr int THREADS = 4;
    constexpr int LOADS = 40;
    for (int t = 0; t < THREADS; ++t)
    {
        std::string body;
        for (int i = 0; i < 50; ++i)
        {
            // The text of a slot lies on both sides of the empty b element and is joined on
            // reading: slot 7 gives "text7".
            body += "<Slot><Name>thread" + std::to_string(t) + "</Name><!-- c -->text<b/>" +
                    std::to_string(i) + "</Slot>\n";
        }
        scratch_dir::write("t" + std::to_string(t) + ".xtbl", "<root><Table>" + body + "</Table></root>");
    }
    int whole[THREADS] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        // t is copied because the loop goes on changing it; each thread writes its own element of
        // whole, so no lock is needed.
        threads.emplace_back(
            [t, &whole]
            {
                std::vector<unsigned char> own_block(64 * 1024);
                mempool own(own_block.data(), own_block.size(), "own", 4, 0);
                std::string name = "t" + std::to_string(t) + ".xtbl";
                std::string expected = "thread" + std::to_string(t);
                for (int n = 0; n < LOADS; ++n)
                {
                    // Drops the previous round's document, to which no pointer is kept.
                    own.private_clear(nullptr, 0);
                    const xml_element* table = xml_find_child(xml_load_file(name.c_str(), &own), "Table");
                    int slots = 0;
                    bool names_right = true;
                    for (const xml_element* slot = xml_find_child(table, "Slot"); slot != nullptr;
                         slot = xml_find_next(table, slot, "Slot"))
                    {
                        names_right =
                            names_right && expected == xml_get_text(xml_find_child(slot, "Name"), "");
                        names_right = names_right &&
                                      std::string("text") + std::to_string(slots) == xml_get_text(slot, "");
                        ++slots;
                    }
                    whole[t] += (slots == 50 && names_right && own.private_contains(table)) ? 1 : 0;
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t)
    {
        EXPECT_EQ(whole[t], LOADS) << "thread " << t;
    }
    EXPECT_EQ(Xml_node_pool, &nodes);
}

} // namespace
