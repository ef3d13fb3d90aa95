// The checks of a table pair held in memory: the example vehicle with one mistake each, and the
// exact lines each mistake reports.
#include "table_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

// Opened as binary so that no platform translates the line ends from which lines and columns are
// counted. A file that does not open gives an empty text, and the first `changed` on it fails with
// the piece it looked for.
std::string example(const char* name)
{
    std::ifstream in(std::string(YLIB_TEST_SOURCE_ROOT) + "/examples/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string& customization_text()
{
    // Read on the first call and kept for the whole run. Callers get a reference to the shared
    // text, so a test makes its own changed copy and leaves this one as it is.
    static const std::string text = example("coupe_customization.xtbl");
    return text;
}

const std::string& variants_text()
{
    static const std::string text = example("coupe_variants.xtbl");
    return text;
}

// The text with the first occurrence of `from` replaced by `to` (which must be there).
std::string changed(const std::string& text, const std::string& from, const std::string& to)
{
    // Only the first occurrence counts, so the piece has to be long enough to pick the intended
    // place: `<Price>2500</Price>` finds the first price of 2500, while `<Price>` alone would take
    // whichever price comes first.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A function that returns a value cannot use ASSERT_NE, so a missing piece is recorded as a
    // failure and the text goes back unchanged.
    if (at == std::string::npos)
    {
        return text;
    }
    return text.substr(0, at) + to + text.substr(at + from.size());
}

std::string all_text(const table_check_result& result)
{
    // Customization findings come first and variant findings second; an expected text with lines
    // from both tables would have to keep that order.
    return render_text(result.customization) + render_text(result.variants);
}

table_check_result check_pair(const std::string& customization, const std::string& variants)
{
    // Both texts are passed in memory. The names given here are the ones the expected lines and
    // notes begin with.
    return check_tables({"coupe_customization.xtbl", customization}, {"coupe_variants.xtbl", variants});
}

TEST(table_check, the_example_vehicle_has_no_findings)
{
    // Tests that expect exact lines after one change rely on this: their texts hold only while the
    // unchanged pair reports nothing.
    table_check_result result = check_pair(customization_text(), variants_text());
    EXPECT_EQ(all_text(result), "");
}

struct mistake
{
    bool in_variants;
    const char* from; // a piece of text, or with rename an element name
    const char* to;
    // An empty string is a full row too: the change has to be accepted without a finding.
    const char* expected; // every line the pair reports
    bool rename = false;  // the first element named `from` is renamed, open and close tag
};

// The first element named `from` renamed `to`.
std::string renamed(const std::string& text, const std::string& from, const std::string& to)
{
    // The angle brackets keep the name from matching inside a longer one. The first open tag and
    // the first close tag belong together only for an element that does not contain another of its
    // name, and an open tag with attributes is not found.
    std::string open = changed(text, "<" + from + ">", "<" + to + ">");
    return changed(open, "</" + from + ">", "</" + to + ">");
}

std::string with_mistake(const std::string& text, const mistake& m)
{
    return m.rename ? renamed(text, m.from, m.to) : changed(text, m.from, m.to);
}

// Lines and columns are those of the example files, counted from 1, so an edit that moves text in
// an example moves these numbers too. An unknown element is told at its open tag and a bad value
// at the value: `<Price>` begins at column 15 and has 7 characters, so its text is told at 22. The
// stored values can be worked out: 0100 is octal, 1 * 64 = 64, and 315 in a field of 8 bits leaves
// 315 - 256 = 59.
const mistake MISTAKES[] = {
    {false, "<Price>2500</Price>", "<Prise>2500</Prise>",
     "coupe_customization.xtbl:41:15: warning: element 'Prise' is not read in 'Component'; did you mean "
     "'Price'? [-Wunknown-element]\n"},
    {false, "<Price>2500</Price>", "<Nice>2500</Nice>",
     "coupe_customization.xtbl:41:15: warning: element 'Nice' is not read in 'Component'; did you mean "
     "'Name' or 'Price'? [-Wunknown-element]\n"},
    {false, "<Price>2500</Price>", "<Price>1500abc</Price>",
     "coupe_customization.xtbl:41:22: warning: Price '1500abc' is stored as 1500 (reading stops at 'a') "
     "[-Wnumber-format]\n"},
    {false, "<Price>2500</Price>", "<Price>1,500</Price>",
     "coupe_customization.xtbl:41:22: warning: Price '1,500' is stored as 1 (reading stops at ',') "
     "[-Wnumber-format]\n"},
    {false, "<Price>2500</Price>", "<Price>1500.50</Price>",
     "coupe_customization.xtbl:41:22: warning: Price '1500.50' is stored as 1500 (reading stops at '.') "
     "[-Wnumber-format]\n"},
    {false, "<Price>2500</Price>", "<Price>0100</Price>",
     "coupe_customization.xtbl:41:22: warning: Price '0100' is stored as 64 (octal) [-Wnumber-format]\n"},
    {false, "<Price>2500</Price>", "<Price>08</Price>",
     "coupe_customization.xtbl:41:22: warning: Price '08' is stored as 0 (octal; reading stops at '8') "
     "[-Wnumber-format]\n"},
    {true, "<Weight>3</Weight>", "<Weight>five</Weight>",
     "coupe_variants.xtbl:9:19: warning: Weight 'five' is stored as 0 (not a number) [-Wnumber-format]\n"},
    {true, "<Front_Width>205</Front_Width>", "<Front_Width>315</Front_Width>",
     "coupe_variants.xtbl:59:28: warning: Front_Width '315' is stored as 59: the field is 8 bits "
     "[-Wvalue-range]\n"},
    {true, "<File_Id>7</File_Id>", "<File_Id>70000</File_Id>",
     "coupe_variants.xtbl:15:20: warning: File_Id '70000' is stored as 0xFFFE: the field holds at most "
     "0xFFFF [-Wvalue-range]\n"},
    // The first id the field does not hold.
    {true, "<File_Id>7</File_Id>", "<File_Id>65536</File_Id>",
     "coupe_variants.xtbl:15:20: warning: File_Id '65536' is stored as 0xFFFE: the field holds at most "
     "0xFFFF [-Wvalue-range]\n"},
    {true, "<File_Id>7</File_Id>", "<File_Id>-1</File_Id>",
     "coupe_variants.xtbl:15:20: warning: File_Id '-1' is stored as 0xFFFE (a minus sign wraps around) "
     "[-Wnumber-format]\n"},
    {false, "<Red>255</Red>", "<Red>300</Red>",
     "coupe_customization.xtbl:99:31: warning: Red '300' is stored as 255: held at 255 [-Wvalue-range]\n"},
    {false, "<Buyable>yes</Buyable>", "<Buyable>on</Buyable>",
     "coupe_customization.xtbl:27:24: warning: Buyable 'on' is neither 'yes' nor 'no': it reads as no "
     "[-Wyes-no]\n"},
    // "1" and "TRUE" are a yes where the reader takes yes, true or 1 in any case.
    {false, "<Demo_Derby_Component>yes</Demo_Derby_Component>",
     "<Demo_Derby_Component>1</Demo_Derby_Component>", ""},
    {false, "<None_Component>true</None_Component>", "<None_Component>TRUE</None_Component>", ""},
    {true, "<Has_Peg>1</Has_Peg>", "<Has_Peg>yes</Has_Peg>",
     "coupe_variants.xtbl:69:20: warning: Has_Peg 'yes' is neither '1' nor '0': it reads as no [-Wyes-no]\n"},
    {true, "<Slot>engine</Slot>", "<Slot>motor</Slot>",
     "coupe_variants.xtbl:78:46: error: no slot 'motor' in the customization table; the nearest slots are "
     "'plate', 'wheels' and 'decals' [-Wunresolved-reference]\n"},
    {true, "<Component>street_tune</Component>", "<Component>street_tuned</Component>",
     "coupe_variants.xtbl:78:70: error: no component 'street_tuned' in slot 'engine'; did you mean "
     "'street_tune'? [-Wunresolved-reference]\ncoupe_customization.xtbl:116:17: note: slot 'engine' is "
     "here\n"},
    {true, "<Type>PIMPED</Type>", "<Type>Pimpd</Type>",
     "coupe_variants.xtbl:68:17: warning: Type 'Pimpd' is not one of rich, poor, riced, pimped or normal: it "
     "reads as normal; did you mean 'pimped'? [-Wunknown-type]\n"},
    // Names are near one another in any case: as written, PIMPD is six edits from pimped.
    {true, "<Type>PIMPED</Type>", "<Type>PIMPD</Type>",
     "coupe_variants.xtbl:68:17: warning: Type 'PIMPD' is not one of rich, poor, riced, pimped or normal: it "
     "reads as normal; did you mean 'pimped'? [-Wunknown-type]\n"},
    {true, "<Color_Slot>Primary</Color_Slot>", "<Color_Slot>primary</Color_Slot>",
     "coupe_variants.xtbl:45:86: warning: no color 'primary' in component 'paint' (color names keep their "
     "case): the choice takes its first color; did you mean 'Primary'? "
     "[-Wunresolved-reference]\ncoupe_customization.xtbl:204:21: note: component 'paint' is here\n"},
    {true, "Component_Chances", "Component_Chanse",
     "coupe_variants.xtbl:18:15: warning: element 'Component_Chanse' is not read in 'Component_Group'; did "
     "you mean 'Component_Chances'? [-Wunknown-element]\n",
     true},
    {false, "<Name>no_rims</Name>", "<Name>sport_rims</Name>",
     "coupe_customization.xtbl:71:21: warning: a second component of this slot named 'sport_rims': lookups "
     "by name find the first [-Wduplicate-name]\ncoupe_customization.xtbl:58:21: note: the first component "
     "of this slot 'sport_rims' is here\n"},
    {false, "<Component>Primary</Component>", "<Component>Primry</Component>",
     "coupe_customization.xtbl:244:74: error: borrowed color: no color 'Primry' in a slot 'body_color' "
     "before this one; did you mean 'Primary'? [-Wunresolved-reference]\n"},
    {false, "<Component>sport_rims</Component></Required_Element>",
     "<Component>sport_rim</Component></Required_Element>",
     "coupe_customization.xtbl:33:69: error: required component: no component 'sport_rim' in slot 'wheels'; "
     "did you mean 'sport_rims'? [-Wunresolved-reference]\ncoupe_customization.xtbl:54:17: note: slot "
     "'wheels' is here\n"},
    {false, "Properties", "Propertie",
     "coupe_customization.xtbl:23:13: error: 'Component' has no 'Properties': the read fails "
     "[-Wmissing-element]\ncoupe_customization.xtbl:28:15: warning: element 'Propertie' is not read in "
     "'Component'; did you mean 'Properties'? [-Wunknown-element]\n",
     true},
    {false, "Table", "Tabel",
     "coupe_customization.xtbl:3:1: error: the table has no 'Table' element: the read fails "
     "[-Wmissing-element]\ncoupe_customization.xtbl:4:3: warning: element 'Tabel' is not read: the table is "
     "read from its 'Table' element; did you mean 'Table'? [-Wunknown-element]\n",
     true},
    {false, "<Demo_Derby_Component>yes</Demo_Derby_Component>", "", ""},
    {false, "<Name>no_rims</Name>", "",
     "coupe_customization.xtbl:70:13: warning: 'Component' has no 'Name' [-Wmissing-element]\n"},
    {false, "<Price>2500</Price>", "<Price>2500</Price><Price>99</Price>",
     "coupe_customization.xtbl:41:34: warning: a second 'Price' in 'Component' is not read: only the first "
     "is [-Wunknown-element]\ncoupe_customization.xtbl:41:15: note: the first 'Price' is here\n"},
    {true, "<Component_Chances>", "<Component_Chances",
     "coupe_variants.xtbl:24:1: error: Malformed XML close tag ('Component_Chance') (doesn't match "
     "\"Component_Chances\")! [-Wsyntax]\n"},
    {false, "<Flag>torque</Flag>", "<Flag>turbo</Flag>",
     "coupe_customization.xtbl:127:27: warning: Flag 'turbo' is not one of Gives NOS, Hydraulics, Torque, "
     "Tire Durability, Reinforced Frame, Reinforced Bumper, Adjustable Suspension or Kneecappers: it reads "
     "as no flag [-Wunknown-type]\n"},
    {true, "<Name>coupe_street</Name>", "<Name>coupe_stock</Name>",
     "coupe_variants.xtbl:65:17: warning: a second variant named 'coupe_stock': lookups by name find the "
     "first [-Wduplicate-name]\ncoupe_variants.xtbl:8:17: note: the first variant 'coupe_stock' is here\n"},
};

// The text with `count` copies of `piece` put in front of the first `before`.
std::string with_copies(const std::string& text, const std::string& before, const std::string& piece,
                        size_t count)
{
    std::string copies;
    for (size_t i = 0; i < count; ++i)
    {
        copies += piece;
    }
    // `before` is put back behind the copies, so the element it closes stays whole, and a count of
    // 0 leaves the text as it was.
    return changed(text, before, copies + before);
}

size_t occurrences(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    {
        ++n;
    }
    return n;
}

// The limits the readers enforce are told one past the limit, and not at it.
TEST(table_check, count_limits_are_told_one_past_the_limit_only)
{
    // The copies share one name and may raise findings of other classes; the test therefore counts
    // the limit's lines and does not compare the whole output.
    const std::string slot = "<Slot><Name>extra</Name><Components></Components></Slot>\n";
    const std::string required =
        "<Required_Element><Slot>wheels</Slot><Component>sport_rims</Component></Required_Element>";
    const std::string element =
        "<Component_Element><Slot>wheels</Slot><Component>sport_rims</Component></Component_Element>";
    const struct
    {
        bool in_variants;
        // The first place where this text stands decides which list grows. The chance row takes in
        // the close tag of the chance, line break and indentation included, so it stops matching
        // if the example is indented differently.
        const char* before;
        std::string piece;
        // Written as the limit less what the example already holds: with 9 slots in it, 256 - 9 =
        // 247 copies reach 256 and one more makes 257. A slot added to the example changes the
        // second number.
        size_t at_limit; // copies that bring the example to the limit
        const char* told;
    } limits[] = {
        {false, "</Component_Slots>", slot, 256 - 9,
         "error: more than 256 slots: the read fails [-Wcount-limit]"},
        {false, "</Required_list>", required, 64 - 1,
         "error: more than 64 required components in the table: the read fails [-Wcount-limit]"},
        {true, "</Components>\n                </Component_Chance>", element, 255 - 2,
         "error: the chance names 256 components, more than 255: the read fails [-Wcount-limit]"},
        {false, "body_paint, body_trim</Material_List>", "m, ", 128 - 2,
         "error: 'Material_List' holds 129 items, more than 128: the read fails [-Wcount-limit]"},
        {false, "</Palettes>", "<Palette><Name>p</Name><Price>0</Price></Palette>", 255 - 2,
         "error: more than 255 'Palette' in 'Palettes': the read fails [-Wcount-limit]"},
    };
    for (const auto& limit : limits)
    {
        // `extra` is the number of copies over the limit and also the number of findings expected,
        // 0 at the limit and 1 beyond it.
        for (size_t extra : {size_t{0}, size_t{1}})
        {
            const std::string& base = limit.in_variants ? variants_text() : customization_text();
            std::string text = with_copies(base, limit.before, limit.piece, limit.at_limit + extra);
            std::string found = all_text(limit.in_variants ? check_pair(customization_text(), text)
                                                           : check_pair(text, variants_text()));
            // Counting the class catches a second limit told by the same change; the next check
            // counts the exact words.
            EXPECT_EQ(occurrences(found, "[-Wcount-limit]"), extra) << limit.told << "\n" << found;
            EXPECT_EQ(occurrences(found, limit.told), extra) << found;
        }
    }
}

// A third of one name is told against the first, as the second is.
TEST(table_check, a_name_taken_three_times_is_told_twice_against_the_first)
{
    std::string variants = changed(variants_text(), "<Name>coupe_street</Name>", "<Name>coupe_stock</Name>");
    variants = changed(variants, "<Name>coupe_police</Name>", "<Name>coupe_stock</Name>");
    EXPECT_EQ(
        all_text(check_pair(customization_text(), variants)),
        "coupe_variants.xtbl:65:17: warning: a second variant named 'coupe_stock': lookups by name find the "
        "first [-Wduplicate-name]\ncoupe_variants.xtbl:8:17: note: the first variant 'coupe_stock' is here\n"
        "coupe_variants.xtbl:111:17: warning: a second variant named 'coupe_stock': lookups by name find the "
        "first [-Wduplicate-name]\ncoupe_variants.xtbl:8:17: note: the first variant 'coupe_stock' is "
        "here\n");
}

TEST(table_check, each_mistake_reports_its_lines)
{
    for (const mistake& m : MISTAKES)
    {
        // Only one table of the pair is changed, but the lines of both are compared, so a
        // customization change that upsets the references of the variant table shows up too.
        std::string customization =
            m.in_variants ? customization_text() : with_mistake(customization_text(), m);
        std::string variants = m.in_variants ? with_mistake(variants_text(), m) : variants_text();
        // `m.to` is printed on failure because all rows fail at the same source line.
        EXPECT_EQ(all_text(check_pair(customization, variants)), m.expected) << m.to;
    }
}

// Each edit of the first finding's fix as "LINE:COL-LINE:COL=TEXT ", or "no fix".
std::string fix_edits(const std::vector<diagnostic>& findings)
{
    // Only the first finding is looked at, so a case has to raise the one it means first. The test
    // for an empty list comes before `findings[0]` is touched.
    if (findings.empty() || !findings[0].fix)
    {
        return "no fix";
    }
    std::string out;
    for (const diagnostic_edit& e : findings[0].fix->edits)
    {
        // Each edit ends in a blank, the last one included, which is why the expected strings end
        // in one.
        out += std::to_string(e.begin.line) + ":" + std::to_string(e.begin.column) + "-" +
               std::to_string(e.end.line) + ":" + std::to_string(e.end.column) + "=" + e.replacement + " ";
    }
    return out;
}

// A misspelt element is renamed in both of its tags, wherever the close tag lies.
TEST(table_check, a_misspelt_element_is_fixed_in_its_open_and_close_tag)
{
    const std::string required = renamed(customization_text(), "Required_list", "Required_lst");
    // End columns are one past the last character: in `<Prise>` at column 15 the name covers 16 to
    // 20 and the edit is 16-21. Behind it come `>`, the 4 digits and `</`, so the close name
    // begins at 21 + 1 + 4 + 2 = 28. The self-closed `<Prise/>` has no close tag and gets one
    // edit.
    const struct
    {
        std::string customization;
        const char* edits;
    } cases[] = {
        {changed(customization_text(), "<Price>2500</Price>", "<Prise>2500</Prise>"),
         "41:16-41:21=Price 41:28-41:33=Price "},
        {changed(customization_text(), "<Price>2500</Price>", "<Prise/>"), "41:16-41:21=Price "},
        {changed(customization_text(), "<Price>2500</Price>", "<Prise x='1' />"), "41:16-41:21=Price "},
        {changed(customization_text(), "<Price>2500</Price>", "<Prise></Prise>"),
         "41:16-41:21=Price 41:24-41:29=Price "},
        // The parser takes a close name of another case and blanks around it.
        {changed(customization_text(), "<Price>2500</Price>", "< Prise >2500</ prise\t>"),
         "41:17-41:22=Price 41:31-41:36=Price "},
        // Children across lines, then a comment that names the close tag, then text.
        {required, "32:20-32:32=Required_list 34:21-34:33=Required_list "},
        {changed(required, "</Required_lst>", "<!-- </Required_lst> --> x\n  </Required_lst\n>"),
         "32:20-32:32=Required_list 35:5-35:17=Required_list "},
        // Nothing near: the finding offers no fix.
        {changed(customization_text(), "<Price>2500</Price>", "<Zzzzzz>2500</Zzzzzz>"), "no fix"},
        // Two names as near ('Name' and 'Price', two edits each): which one was meant is unknown.
        {changed(customization_text(), "<Price>2500</Price>", "<Nice>2500</Nice>"), "no fix"},
    };
    for (const auto& c : cases)
    {
        table_check_result result = check_pair(c.customization, variants_text());
        EXPECT_EQ(fix_edits(result.customization), c.edits) << all_text(result);
    }
}

} // namespace

namespace
{

// The externalized components and the components of one chance count together against the
// reader's 255: the second chance of the example names one of each.
std::string chance_naming(int components)
{
    // The chance already names one component of each kind, so counting starts at 2: 255 adds 253
    // copies and 256 adds 254.
    std::string more;
    for (int i = 2; i < components; ++i)
    {
        more += "<Externalized_Component><Component>coupe_spoiler</Component></Externalized_Component>";
    }
    const char* first =
        "<Externalized_Component><Component>coupe_spoiler</Component></Externalized_Component>";
    // The first such element is kept and the copies follow it, all naming the same component. The
    // test below expects no findings at 255, so a repeat within a chance is allowed.
    return changed(variants_text(), first, first + more);
}

TEST(table_check, a_chance_of_more_than_255_components_fails_the_read)
{
    EXPECT_EQ(all_text(check_pair(customization_text(), chance_naming(255))), "");
    // The whole output is compared, so at 256 the count has to be told once, with no other line
    // following from it.
    EXPECT_EQ(all_text(check_pair(customization_text(), chance_naming(256))),
              "coupe_variants.xtbl:26:17: error: the chance names 256 components, more than 255: the read "
              "fails [-Wcount-limit]\n");
}

TEST(table_check, two_names_of_one_checksum_are_told)
{
    // Two variant names whose lower-case checksums are both 0xFC619D0A.
    std::string variants =
        changed(changed(variants_text(), "<Name>coupe_stock</Name>", "<Name>slot_kadtati</Name>"),
                "<Name>coupe_street</Name>", "<Name>slot_hosdwbv</Name>");
    // The texts differ, so this is not the duplicate-name finding. The warning stands at the
    // second name and the note at the first, and the checksum printed is the one they share.
    EXPECT_EQ(
        all_text(check_pair(customization_text(), variants)),
        "coupe_variants.xtbl:65:17: warning: the variant names 'slot_kadtati' and 'slot_hosdwbv' have the "
        "same checksum 0xFC619D0A: the game cannot tell them apart [-Wchecksum-collision]\n"
        "coupe_variants.xtbl:8:17: note: 'slot_kadtati' is here\n");
}

} // namespace

namespace
{

TEST(table_check, gives_the_symbols_and_references_an_editor_needs)
{
    table_check_result pair = check_pair(customization_text(), variants_text());
    // Kind, name, parent and line all have to match; the column is left out. The name alone would
    // not do, because elements of different kinds may carry the same one.
    auto has_symbol = [](const std::vector<table_symbol>& symbols, symbol_kind kind, const char* name,
                         const char* parent, uint32_t line)
    {
        for (const table_symbol& s : symbols)
        {
            if (s.kind == kind && s.name == name && s.parent == parent && s.begin.line == line)
            {
                return true;
            }
        }
        return false;
    };
    // The parent is the next name up: `metallic` lies in color `Primary`, `Primary` in component
    // `paint` and `street_tune` in slot `engine`, while a slot or a variant has an empty parent.
    EXPECT_TRUE(has_symbol(pair.customization_symbols, symbol_kind::slot, "engine", "", 116));
    EXPECT_TRUE(has_symbol(pair.customization_symbols, symbol_kind::component, "street_tune", "engine", 119));
    EXPECT_TRUE(has_symbol(pair.customization_symbols, symbol_kind::color_slot, "Primary", "paint", 210));
    EXPECT_TRUE(has_symbol(pair.customization_symbols, symbol_kind::palette, "metallic", "Primary", 215));
    EXPECT_TRUE(has_symbol(pair.variant_symbols, symbol_kind::variant, "coupe_street", "", 65));
    // One reference is checked exactly, the one at 78:70, where the table of mistakes also expects
    // the unresolved `street_tuned`. The flag is gathered over all references and read after the
    // loop, so an empty list fails as well.
    bool engine_resolved = false;
    for (const table_reference& r : pair.references)
    {
        EXPECT_TRUE(r.resolved) << r.name;
        engine_resolved |= r.kind == symbol_kind::component && r.name == "street_tune" &&
                           r.parent == "engine" && r.begin.line == 78 && r.begin.column == 70 &&
                           r.table == table_kind::variants;
    }
    EXPECT_TRUE(engine_resolved);

    // A variant table alone: its references stay unresolved and are no findings; a second call
    // in the same process gives the same answer.
    for (int call = 0; call < 2; ++call)
    {
        // The empty first argument stands for a customization table that is not there.
        table_check_result alone = check_tables({}, {"v.xtbl", variants_text()});
        EXPECT_TRUE(alone.customization.empty());
        EXPECT_EQ(render_text(alone.variants), "");
        // An empty list would let the loop below pass without a check, so the test stops here.
        ASSERT_FALSE(alone.references.empty());
        for (const table_reference& r : alone.references)
        {
            EXPECT_FALSE(r.resolved) << r.name;
        }
    }
}

} // namespace
